#include "output/atomic_write.h"

#include "document/file_descriptor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace tessaly {
namespace {

// More links than this in a row are a loop; opening the path then reports it.
constexpr int kMostLinksFollowed = 40;

std::string reasonFor(int error)
{
    std::string reason = std::strerror(error);
    return reason + ".";
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows links one at a time, so that a link whose target does not exist yet leads to the
// path the save creates, just as a live link leads to the file it replaces.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/' && path.find('/') != std::string::npos)
            target = folderOf(path) + "/" + target;
        path = std::move(target);
    }
    return path;
}

// Opens a new file with a name no other file has, beside `near` in `folder`. `mode` is
// narrowed by the umask as for any new file, so the umask is never read or changed.
int createUniqueFile(const std::string& folder, const std::string& near, mode_t mode, std::string& created)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "/." + near + ".";
        for (int i = 0; i < 8; ++i)
            candidate.push_back(kLetters[pick(random)]);
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            created = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAllAt(int fd, std::string_view bytes)
{
    off_t offset = 0;
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// The kernel's name for a file's access ACL. Its value is copied as it is, so the format does not
// matter here.
constexpr const char* kAccessAcl = "system.posix_acl_access";

bool isUnsupported(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

// The access ACL of the file at `path` into `acl`: 0, ENODATA when it has none, or the error.
int readAccessAcl(const std::string& path, std::string& acl)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), kAccessAcl, nullptr, 0);
        if (size < 0)
            return isUnsupported(errno) ? ENODATA : errno;
        acl.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(path.c_str(), kAccessAcl, acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) // ERANGE: the ACL grew in between
            return isUnsupported(errno) ? ENODATA : errno;
    }
    return ERANGE;
}

// Gives the staged file at `fd` what decides who may use the file it replaces: its owner and
// group (in a setgid folder a new file takes the folder's group), its access ACL (a folder's
// default ACL gives a new file one of its own, which the old mode would then open up) and its
// mode. Returns 0, or the error that kept one of them from it.
int giveAccessOf(int fd, const std::string& target, const struct stat& old)
{
    struct stat staged { };
    if (::fstat(fd, &staged) != 0)
        return errno;
    if ((staged.st_uid != old.st_uid || staged.st_gid != old.st_gid)
        && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return errno;
    std::string acl;
    const int readError = readAccessAcl(target, acl);
    if (readError == 0) {
        if (::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) != 0)
            return errno;
    } else if (readError == ENODATA) {
        if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && !isUnsupported(errno))
            return errno;
    } else {
        return readError;
    }
    // Last, as a change of owner clears the set-id bits; with an ACL it sets the ACL's mask.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return errno;
    return 0;
}

// What a save will do to the file at a path.
struct SavePlan {
    std::string target; // the path with its links followed
    std::string error; // why it cannot be saved at all
    bool exists = false;
    struct stat info { };
    // The rename would not keep the file's identity or owner, or cannot be done.
    bool inPlace = false;
};

SavePlan planSave(const std::string& path)
{
    SavePlan plan;
    plan.target = followLinks(path);
    if (::stat(plan.target.c_str(), &plan.info) != 0) {
        if (errno != ENOENT)
            plan.error = reasonFor(errno);
        return plan;
    }
    plan.exists = true;
    if (!S_ISREG(plan.info.st_mode)) {
        plan.error = "It is not a regular file.";
        return plan;
    }
    // The kernel's own rule for opening the file for writing, with the effective ids.
    if (::faccessat(AT_FDCWD, plan.target.c_str(), W_OK, AT_EACCESS) != 0) {
        plan.error = reasonFor(errno);
        return plan;
    }
    const std::string folder = folderOf(plan.target);
    // A group other than the user's own is given to the staged file where the user may give it;
    // where not, stageBeside() falls back to writing in place.
    plan.inPlace = plan.info.st_nlink > 1 || plan.info.st_uid != ::geteuid()
        || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
    return plan;
}

// Makes sure `size` bytes fit into the open file before any of it is overwritten: 0, or the
// error a write would meet. A file system that cannot reserve room is asked how much is free.
int reserveRoom(int fd, std::size_t size)
{
    if (size == 0)
        return 0;
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat info { };
    struct statvfs room { };
    if (::fstat(fd, &info) == 0 && ::fstatvfs(fd, &room) == 0 && static_cast<off_t>(size) > info.st_size
        && static_cast<unsigned long long>(size - static_cast<std::size_t>(info.st_size))
            > static_cast<unsigned long long>(room.f_bavail) * room.f_frsize)
        return ENOSPC;
    return 0;
}

// Writes the complete content into the existing file. Everything that can fail before the
// first byte changes is done first: opening the file and reserving the room it needs.
std::string overwriteInPlace(const std::string& target, std::string_view bytes)
{
    const FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return reasonFor(errno);
    if (const int error = reserveRoom(file.get(), bytes.size()); error != 0)
        return reasonFor(error);
    if (!writeAllAt(file.get(), bytes) || ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0
        || ::fsync(file.get()) != 0)
        return reasonFor(errno);
    return {};
}

// Reads the whole staged content back from the start of `fd`.
bool readAll(int fd, std::string& bytes)
{
    char buffer[1 << 16];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Opens the file beside the target that is to replace it. Returns -1 with errno set when it cannot
// be made, or -1 with `keepsAccess` false where it cannot be given the access of the file it
// replaces (a group the user may not give), which the rename would change.
int stageBeside(const SavePlan& plan, std::string& temporary, bool& keepsAccess)
{
    keepsAccess = true;
    const std::string folder = folderOf(plan.target);
    const std::string name = nameOf(plan.target);
    if (!plan.exists)
        return createUniqueFile(folder, name, 0666, temporary);
    // Private until it has the file's own access.
    const int fd = createUniqueFile(folder, name, 0600, temporary);
    if (fd < 0 || giveAccessOf(fd, plan.target, plan.info) == 0)
        return fd;
    ::close(fd);
    ::unlink(temporary.c_str());
    temporary.clear();
    keepsAccess = false;
    return -1;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path)
{
    SavePlan plan = planSave(path);
    target_ = plan.target;
    error_ = std::move(plan.error);
    if (!error_.empty())
        return;
    inPlace_ = plan.inPlace;
    if (!inPlace_) {
        bool keepsAccess = true;
        fd_ = stageBeside(plan, temporary_, keepsAccess);
        if (fd_ < 0 && keepsAccess) {
            error_ = reasonFor(errno);
            return;
        }
        inPlace_ = !keepsAccess;
    }
    if (inPlace_) {
        // Staged where the user may write; the content is copied into the file on commit.
        fd_ = createUniqueFile(temporaryFolder(), nameOf(target_), 0600, temporary_);
        if (fd_ < 0)
            error_ = reasonFor(errno);
    }
}

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!renamed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

std::string FileReplacement::commit()
{
    if (!error_.empty())
        return error_;
    if (inPlace_) {
        std::string bytes;
        if (!readAll(fd_, bytes))
            return reasonFor(errno);
        return overwriteInPlace(target_, bytes);
    }
    int error = 0;
    if (::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        error = errno;
    if (error != 0)
        return reasonFor(error);
    renamed_ = true;
    return {};
}

std::string writeFileAtomically(const std::string& path, std::string_view bytes)
{
    const SavePlan plan = planSave(path);
    if (!plan.error.empty())
        return plan.error;
    if (plan.inPlace)
        return overwriteInPlace(plan.target, bytes);
    FileReplacement replacement(path);
    if (!replacement.error().empty())
        return replacement.error();
    if (!writeAllAt(replacement.descriptor(), bytes))
        return reasonFor(errno);
    return replacement.commit();
}

} // namespace tessaly

#include "output/atomic_write.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessaly {
namespace {

std::string reasonFor(int error)
{
    std::string reason = std::strerror(error);
    return reason + ".";
}

// A link is followed, so that saving through it replaces the file it points to.
std::string resolveTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

// New files get the usual permissions; an existing file keeps its own.
mode_t modeFor(const std::string& target)
{
    struct stat info { };
    if (::stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path)
    : target_(resolveTarget(path))
{
    struct stat info { };
    if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error_ = "It is not a regular file.";
        return;
    }
    const auto slash = target_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "./" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    fd_ = ::mkstemp(temporary.data());
    if (fd_ < 0) {
        error_ = reasonFor(errno);
        return;
    }
    temporary_ = std::move(temporary);
    if (::fchmod(fd_, modeFor(target_)) != 0)
        error_ = reasonFor(errno);
}

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

std::string FileReplacement::commit()
{
    if (!error_.empty())
        return error_;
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
    committed_ = true;
    return {};
}

std::string writeFileAtomically(const std::string& path, std::string_view bytes)
{
    FileReplacement replacement(path);
    if (!replacement.error().empty())
        return replacement.error();
    if (!writeAll(replacement.descriptor(), bytes))
        return reasonFor(errno);
    return replacement.commit();
}

} // namespace tessaly

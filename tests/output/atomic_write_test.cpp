/*
 * Tests the two ways output replaces a file: writeFileAtomically with the bytes in hand, and a
 * FileReplacement whose descriptor the caller writes before commit. Each test works in a fresh
 * per-process folder under the temp directory. After a save it checks the content, what is left in
 * the folder, and the file's owner, group, mode, inode and ACLs. Both writers return a reason
 * string, empty on success. Some cases run the save in a child acting as an unprivileged user, and
 * cases that need root to set up ownership skip themselves otherwise.
 */
#include "output/atomic_write.h"
#include "support/file_size_limit.h"
#include "support/temporary_files.h"
#include "support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// Every umask call of this program comes here, so a test can see that saving never changes
// the process-wide mask, which other threads creating files at the same moment would get.
namespace {
// Counts umask calls made anywhere in the process; a test zeroes it before a save and reads it
// afterwards.
std::atomic<int> umaskCalls {0};
}
// Replaces the C library's umask for the whole test binary and goes straight to the system call,
// so the mask still changes as asked while each call is counted.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace tessaly {
namespace {

namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the process id, so test binaries running at the same time do
        // not share it.
        folder_ = fs::temp_directory_path() / ("tessaly-atomic-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // Some tests take away the folder's write permission. Adding the owner's rights back first
        // lets remove_all delete the files inside.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    fs::path folder_;
};

// Returns a zeroed stat when the call fails, so a missing file shows as mode 0 and inode 0 rather
// than undefined fields.
struct stat statOf(const fs::path& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info;
}

// The ways a save replaces a file: with bytes in hand, and staged by a writer of its own, as
// the PDF printer does.
struct Writer {
    const char* name;
    std::string (*save)(const std::string& path, std::string_view bytes);
};

// Opens the replacement, writes all the bytes to its descriptor, then commits. The first error
// string found is returned, and a short write returns before commit.
std::string saveStaged(const std::string& path, std::string_view bytes)
{
    FileReplacement replacement(path);
    if (!replacement.error().empty())
        return replacement.error();
    if (::write(replacement.descriptor(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return "short write";
    return replacement.commit();
}

// Tests that loop over this list hold both writers to the same ownership, group and ACL rules.
const Writer kWriters[] = {{"writeFileAtomically", writeFileAtomically}, {"FileReplacement", saveStaged}};

// An ACL as the kernel stores it in the system.posix_acl_* attributes.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Serializes in little-endian order: a 4-byte version, then for each entry a 2-byte tag, 2-byte
// permissions and a 4-byte id. A user-object entry with permissions 6 adds 01 00, 06 00, then four
// FF bytes for kNoId.
std::string aclValue(const std::vector<AclEntry>& entries)
{
    std::string value;
    const auto put = [&value](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    };
    put(2, 4); // the format's version
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return value;
}

// The value of an ACL attribute, or std::nullopt when the file has none.
std::optional<std::string> aclOf(const fs::path& path, const char* attribute)
{
    // A first call with no buffer asks only for the size. A negative result is taken as no ACL,
    // whatever the cause.
    const ssize_t size = ::getxattr(path.c_str(), attribute, nullptr, 0);
    if (size < 0)
        return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    // If the second read fails, the value shrinks to empty instead of keeping a buffer of zeros.
    value.resize(static_cast<std::size_t>(
        std::max<ssize_t>(::getxattr(path.c_str(), attribute, value.data(), value.size()), 0)));
    return value;
}

// A group of the user running the tests other than its own, which it may give its files.
std::optional<gid_t> anotherGroupOfTheRunner()
{
    // getgroups with a size of 0 only returns how many supplementary groups there are. The second
    // call fills them in, and the list is cut to what that call returned, or to nothing on error.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(
        static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    // Returns the first group that differs from the effective group, or nullopt when there is
    // none.
    for (const gid_t group : groups)
        if (group != ::getegid())
            return group;
    return std::nullopt;
}

TEST_F(AtomicWrite, ReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    const fs::path file = folder_ / "list.txt";
    // The old content is longer than the new, so a leftover tail would show when the file is read
    // back.
    std::ofstream(file) << "an old and much longer content";
    EXPECT_EQ(writeFileAtomically(file.string(), "a\r\nb\r\n"), "");
    EXPECT_EQ(testing::readFile(file), "a\r\nb\r\n");
    // A single entry in the folder means no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(AtomicWrite, AWriteThatRunsOutOfRoomLeavesTheOldFileAndGivesAReason)
{
    const fs::path file = folder_ / "list.txt";
    std::ofstream(file) << "kept";
    // A file size limit makes the write fail part way, as a full disk would.
    std::string reason;
    {
        // The limit is lifted when the block ends, before the checks run.
        const testing::FileSizeLimit limit(16);
        reason = writeFileAtomically(file.string(), std::string(4096, 'x'));
    }

    EXPECT_EQ(reason, "File too large.");
    // The old content survives whole and the partly written data is gone.
    EXPECT_EQ(testing::readFile(file), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(AtomicWrite, RefusesFoldersAndMissingFolders)
{
    EXPECT_EQ(writeFileAtomically(folder_.string(), "x"), "It is not a regular file.");
    EXPECT_EQ(
        writeFileAtomically((folder_ / "missing" / "list.txt").string(), "x"), "No such file or directory.");
}

TEST_F(AtomicWrite, WritesThroughALinkAndKeepsPermissions)
{
    const fs::path file = folder_ / "real.txt";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file, folder_ / "link.txt");
    // Saving through the link writes the target, keeps the link a link, and keeps the target's
    // 0640 mode instead of a fresh file's.
    EXPECT_EQ(writeFileAtomically((folder_ / "link.txt").string(), "new"), "");
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
    EXPECT_EQ(testing::readFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicWrite, ALinkWhoseTargetIsMissingCreatesTheTarget)
{
    fs::create_directory(folder_ / "sub");
    // A relative link target is resolved from the link's folder, so "sub/made.txt" must land in
    // folder_/sub.
    fs::create_symlink("sub/made.txt", folder_ / "relative.txt");
    fs::create_symlink(folder_ / "absolute.txt", folder_ / "link.txt");

    EXPECT_EQ(writeFileAtomically((folder_ / "relative.txt").string(), "one"), "");
    EXPECT_EQ(writeFileAtomically((folder_ / "link.txt").string(), "two"), "");

    EXPECT_TRUE(fs::is_symlink(folder_ / "relative.txt"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
    EXPECT_EQ(testing::readFile(folder_ / "sub" / "made.txt"), "one");
    EXPECT_EQ(testing::readFile(folder_ / "absolute.txt"), "two");
}

TEST_F(AtomicWrite, ANewFileGetsTheUmaskWithoutTheMaskBeingTouched)
{
    // The raw system call sets the mask without passing through the counting umask, so only the
    // saver's calls are counted. 0666 with the mask's 027 bits cleared gives the expected 0640.
    const mode_t saved = static_cast<mode_t>(::syscall(SYS_umask, 027));
    umaskCalls = 0;
    const std::string reason = writeFileAtomically((folder_ / "new.txt").string(), "x");
    const int calls = umaskCalls;
    ::syscall(SYS_umask, saved);

    EXPECT_EQ(reason, "");
    EXPECT_EQ(calls, 0) << "the process-wide umask was changed to read it";
    EXPECT_EQ(statOf(folder_ / "new.txt").st_mode & 07777, 0640u);
}

TEST_F(AtomicWrite, AHardLinkedFileKeepsItsIdentityForBothWriters)
{
    const fs::path file = folder_ / "list.txt";
    std::ofstream(file) << "an old and longer content";
    fs::create_hard_link(file, folder_ / "other.txt");
    // An unchanged inode shows the save wrote into the existing file; renaming a new file over it
    // would have cut the hard link.
    const ino_t inode = statOf(file).st_ino;

    EXPECT_EQ(writeFileAtomically(file.string(), "new"), "");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(testing::readFile(folder_ / "other.txt"), "new");

    // A writer that stages its content in a file of its own, as the PDF printer does.
    FileReplacement replacement((folder_ / "other.txt").string());
    ASSERT_EQ(replacement.error(), "");
    ASSERT_EQ(::write(replacement.descriptor(), "pdf", 3), 3);
    EXPECT_EQ(replacement.commit(), "");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(testing::readFile(file), "pdf");
    // Two entries, the two names of one inode, so the staged file did not remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(AtomicWrite, AnInPlaceWriteThatDoesNotFitLeavesTheOldContent)
{
    const fs::path file = folder_ / "list.txt";
    std::ofstream(file) << "kept";
    fs::create_hard_link(file, folder_ / "other.txt");
    std::string reason;
    {
        const testing::FileSizeLimit limit(16);
        // Even when the hard link makes the write go in place, running out of room leaves the old
        // content whole.
        reason = writeFileAtomically(file.string(), std::string(4096, 'x'));
    }
    EXPECT_EQ(reason, "File too large.");
    EXPECT_EQ(testing::readFile(file), "kept");
}

TEST_F(AtomicWrite, RootSavingAnotherUsersFileKeepsOwnerGroupAndMode)
{
    // The file belongs to the test user, so a save run as the runner must restore that owner, the
    // group and the mode.
    const testing::TestUser user = testing::unprivilegedUser();
    if (!user.isOtherThanRunner)
        GTEST_SKIP() << "only root can hand a file to another user";
    const fs::path file = folder_ / "theirs.txt";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    EXPECT_EQ(writeFileAtomically(file.string(), "new"), "");
    const struct stat info = statOf(file);
    EXPECT_EQ(info.st_uid, user.uid);
    EXPECT_EQ(info.st_gid, user.gid);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(testing::readFile(file), "new");
}

// The user's own folder, as a home folder would be.
TEST_F(AtomicWrite, AFileTheUserMayNotWriteIsRefusedAndKept)
{
    const testing::TestUser user = testing::unprivilegedUser();
    // The folder belongs to the test user, who can then create files in it, so the refusal must
    // come from the file's own mode or owner.
    ASSERT_EQ(::chown(folder_.c_str(), user.uid, user.gid), 0);
    const struct {
        const char* name;
        mode_t mode;
        bool ownedByUser;
    } cases[] = {{"read-only.txt", 0444, true}, {"someone-elses.txt", 0644, false}};
    for (const auto& c : cases) {
        if (!c.ownedByUser && !user.isOtherThanRunner)
            continue; // only root can make a file that belongs to another user
        const fs::path file = folder_ / c.name;
        std::ofstream(file) << "old";
        if (c.ownedByUser) {
            ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        const std::optional<std::string> reason
            = testing::runAsUnprivilegedUser([&] { return writeFileAtomically(file.string(), "new"); });
        ASSERT_TRUE(reason.has_value()) << "the child could not act as the user";
        EXPECT_EQ(*reason, "Permission denied.") << c.name;
        EXPECT_EQ(testing::readFile(file), "old") << c.name;
        // The mode must be unchanged as well as the content.
        EXPECT_EQ(statOf(file).st_mode & 07777, c.mode) << c.name;
    }
}

TEST_F(AtomicWrite, AWritableFileInAFolderTheUserMayNotWriteIsSavedInPlace)
{
    const testing::TestUser user = testing::unprivilegedUser();
    const fs::path file = folder_ / "list.txt";
    std::ofstream(file) << "an old and longer content";
    ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
    const ino_t inode = statOf(file).st_ino;
    // Owned by root, or closed to its own user, so no file can be made beside it.
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);

    // No file can be created in the folder, so the save has to write into the existing file. The
    // unchanged inode and owner confirm it did.
    const std::optional<std::string> reason
        = testing::runAsUnprivilegedUser([&] { return writeFileAtomically(file.string(), "new"); });
    ASSERT_TRUE(reason.has_value()) << "the child could not act as the user";
    EXPECT_EQ(*reason, "");
    EXPECT_EQ(testing::readFile(file), "new");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_uid, user.uid);
}

// A list in its owner's own group, mode 640, in a setgid folder of another group: saved again,
// it must not come out in the folder's group, which could then read it.
TEST_F(AtomicWrite, ASetgidFolderDoesNotGiveItsGroupToASavedFile)
{
    const testing::TestUser user = testing::unprivilegedUser();
    // When the test user is not another user, a second group of the runner's is used for the
    // folder; otherwise the folder keeps group 0.
    gid_t folderGroup = 0;
    if (!user.isOtherThanRunner) {
        const std::optional<gid_t> other = anotherGroupOfTheRunner();
        if (!other)
            GTEST_SKIP() << "the user running the tests is in no second group to give the folder";
        folderGroup = *other;
    }
    ASSERT_NE(folderGroup, user.gid);
    ASSERT_EQ(::chown(folder_.c_str(), user.uid, folderGroup), 0);
    // 02770 sets the setgid bit, so files created in the folder would take the folder's group and
    // not their creator's.
    ASSERT_EQ(::chmod(folder_.c_str(), 02770), 0);

    for (const Writer& writer : kWriters) {
        const fs::path file = folder_ / (std::string(writer.name) + ".txt");
        std::ofstream(file) << "old";
        ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

        const std::optional<std::string> reason
            = testing::runAsUnprivilegedUser([&] { return writer.save(file.string(), "new"); });
        ASSERT_TRUE(reason.has_value()) << "the child could not act as the user";
        EXPECT_EQ(*reason, "") << writer.name;
        EXPECT_EQ(testing::readFile(file), "new") << writer.name;
        const struct stat info = statOf(file);
        // Despite the setgid folder, the group stays the owner's own, which the folder's group
        // could otherwise read through.
        EXPECT_EQ(info.st_gid, user.gid) << writer.name;
        EXPECT_EQ(info.st_uid, user.uid) << writer.name;
        EXPECT_EQ(info.st_mode & 07777, 0640u) << writer.name;
    }
    // Only the two saved files remain, so neither writer left a staged file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

// A file in a group its owner is not in cannot be replaced by a file of that group: it is written
// in place, keeping its group, and nothing is left behind.
TEST_F(AtomicWrite, AGroupTheUserMayNotGiveIsKeptByWritingInPlace)
{
    const testing::TestUser user = testing::unprivilegedUser();
    if (!user.isOtherThanRunner)
        GTEST_SKIP() << "only root can give a file a group its owner is not in";
    // A group the test user is not in: 1 when its own group is 0, else 0.
    const gid_t foreignGroup = user.gid == 0 ? 1 : 0;
    ASSERT_EQ(::chown(folder_.c_str(), user.uid, user.gid), 0);
    for (const Writer& writer : kWriters) {
        const fs::path file = folder_ / (std::string(writer.name) + ".txt");
        std::ofstream(file) << "an old and longer content";
        ASSERT_EQ(::chown(file.c_str(), user.uid, foreignGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);

        const std::optional<std::string> reason
            = testing::runAsUnprivilegedUser([&] { return writer.save(file.string(), "new"); });
        ASSERT_TRUE(reason.has_value()) << "the child could not act as the user";
        EXPECT_EQ(*reason, "") << writer.name;
        EXPECT_EQ(testing::readFile(file), "new") << writer.name;
        EXPECT_EQ(statOf(file).st_gid, foreignGroup) << writer.name;
        EXPECT_EQ(statOf(file).st_mode & 07777, 0660u) << writer.name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

// A folder's default ACL gives every new file in it an ACL of its own. A saved file keeps the
// access ACL it had, or gets none when it had none, so the folder's ACL opens up nothing.
TEST_F(AtomicWrite, AFoldersDefaultAclDoesNotOpenASavedFile)
{
    const testing::TestUser reader = testing::unprivilegedUser();
    // The folder's default ACL names the test user when there is a distinct one, otherwise a fixed
    // id.
    const std::uint32_t named = reader.isOtherThanRunner ? reader.uid : 4242;
    const std::string folderDefault = aclValue({{kUserObj, 7, kNoId}, {kUser, 4, named},
        {kGroupObj, 5, kNoId}, {kMask, 5, kNoId}, {kOther, 0, kNoId}});
    // ENOTSUP means the file system has no ACLs and skips the test; any other error fails it.
    if (::setxattr(folder_.c_str(), "system.posix_acl_default", folderDefault.data(), folderDefault.size(), 0)
        != 0) {
        if (errno == ENOTSUP)
            GTEST_SKIP() << "the file system of " << folder_ << " does not support ACLs";
        FAIL() << "cannot give the folder a default ACL: " << std::strerror(errno);
    }
    // This ACL differs from the folder's default in its named user and mask, so a save that took
    // the folder's ACL would show.
    const std::string ownAcl = aclValue({{kUserObj, 6, kNoId}, {kUser, 6, 4343}, {kGroupObj, 4, kNoId},
        {kMask, 6, kNoId}, {kOther, 0, kNoId}});

    for (const Writer& writer : kWriters) {
        const fs::path plain = folder_ / (std::string(writer.name) + "-plain.txt");
        const fs::path withAcl = folder_ / (std::string(writer.name) + "-acl.txt");
        for (const fs::path& file : {plain, withAcl}) {
            std::ofstream(file) << "old";
            // Files made in the folder inherit its default ACL. Removing the access ACL puts both
            // files in a known state before one of them gets its own ACL.
            ASSERT_EQ(::removexattr(file.c_str(), "system.posix_acl_access"), 0) << file;
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        }
        ASSERT_EQ(::setxattr(withAcl.c_str(), "system.posix_acl_access", ownAcl.data(), ownAcl.size(), 0), 0);

        for (const fs::path& file : {plain, withAcl}) {
            EXPECT_EQ(writer.save(file.string(), "new"), "") << file;
            EXPECT_EQ(testing::readFile(file), "new") << file;
        }
        EXPECT_EQ(aclOf(plain, "system.posix_acl_access"), std::nullopt) << writer.name;
        EXPECT_EQ(statOf(plain).st_mode & 07777, 0640u) << writer.name;
        EXPECT_EQ(aclOf(withAcl, "system.posix_acl_access"), ownAcl) << writer.name;
        // With an access ACL, the mode's group bits show the ACL mask of 6, so the mode reads 0660
        // instead of the 0640 set before.
        EXPECT_EQ(statOf(withAcl).st_mode & 07777, 0660u) << writer.name; // the ACL's mask

        if (reader.isOtherThanRunner) {
            // The user the folder's ACL names still cannot read the saved file.
            const std::optional<std::string> opened = testing::runAsUnprivilegedUser([&] {
                // The mode gives others nothing, so only an inherited entry from the folder's ACL
                // could let this user open the file.
                const int fd = ::open(plain.c_str(), O_RDONLY);
                return std::string(fd >= 0 ? "read" : std::strerror(errno));
            });
            EXPECT_EQ(opened, "Permission denied") << writer.name;
        }
    }
}

} // namespace
} // namespace tessaly

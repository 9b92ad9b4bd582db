#include "output/atomic_write.h"
#include "support/file_size_limit.h"
#include "support/temporary_files.h"
#include "support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every umask call of this program comes here, so a test can see that saving never changes
// the process-wide mask, which other threads creating files at the same moment would get.
namespace {
std::atomic<int> umaskCalls {0};
}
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
        folder_ = fs::temp_directory_path() / ("tessaly-atomic-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    fs::path folder_;
};

struct stat statOf(const fs::path& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info;
}

TEST_F(AtomicWrite, ReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    const fs::path file = folder_ / "list.txt";
    std::ofstream(file) << "an old and much longer content";
    EXPECT_EQ(writeFileAtomically(file.string(), "a\r\nb\r\n"), "");
    EXPECT_EQ(testing::readFile(file), "a\r\nb\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(AtomicWrite, AWriteThatRunsOutOfRoomLeavesTheOldFileAndGivesAReason)
{
    const fs::path file = folder_ / "list.txt";
    std::ofstream(file) << "kept";
    // A file size limit makes the write fail part way, as a full disk would.
    std::string reason;
    {
        const testing::FileSizeLimit limit(16);
        reason = writeFileAtomically(file.string(), std::string(4096, 'x'));
    }

    EXPECT_EQ(reason, "File too large.");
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
    EXPECT_EQ(writeFileAtomically((folder_ / "link.txt").string(), "new"), "");
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
    EXPECT_EQ(testing::readFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicWrite, ALinkWhoseTargetIsMissingCreatesTheTarget)
{
    fs::create_directory(folder_ / "sub");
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
        reason = writeFileAtomically(file.string(), std::string(4096, 'x'));
    }
    EXPECT_EQ(reason, "File too large.");
    EXPECT_EQ(testing::readFile(file), "kept");
}

TEST_F(AtomicWrite, RootSavingAnotherUsersFileKeepsOwnerGroupAndMode)
{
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

    const std::optional<std::string> reason
        = testing::runAsUnprivilegedUser([&] { return writeFileAtomically(file.string(), "new"); });
    ASSERT_TRUE(reason.has_value()) << "the child could not act as the user";
    EXPECT_EQ(*reason, "");
    EXPECT_EQ(testing::readFile(file), "new");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_uid, user.uid);
}

} // namespace
} // namespace tessaly

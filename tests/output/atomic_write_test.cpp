#include "output/atomic_write.h"
#include "support/file_size_limit.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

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

} // namespace
} // namespace tessaly

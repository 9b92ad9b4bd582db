/*
 * Tests the list file layer directly: splitting raw bytes into entries, loading a file into a
 * ListPane, which sorts it and caps it at ListPane::kMaxEntries while counting what it left out,
 * and saving a pane with CR LF after each entry. The fixture writes input files into a per-process
 * temporary folder and deletes it afterwards. Loads report failure through ListLoad::error and
 * ok(), and saves return an empty string on success or a reason otherwise.
 */
#include "compare/list_file.h"
#include "compare/list_pane.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// CR, LF and CR LF each end a line, so "a\n\r" ends a and then an empty line, while "a\r\r\n" ends
// a at CR and an empty line at CR LF; a final terminator adds no entry, an unterminated last line
// is kept, and whitespace, NUL and high bytes pass through untouched.
TEST(SplitListLines, EndsLinesAtCrLfAndCrLfPairs)
{
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"b\r\n\r\nA\r\n", {"b", "", "A"}},
        {"b\r\n\r\nA", {"b", "", "A"}},
        // Lone LF ends a line like CR and CR LF: files written on Linux load one entry a line.
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"a\r\r\n", {"a", ""}},
        {"  x \t\r\n x", {"  x \t", " x"}},
        {std::string("\xEF\xBB\xBFp\r\n\xFF\x00q", 9), {"\xEF\xBB\xBFp", std::string("\xFF\x00q", 3)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitListLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

class ListFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tessaly-lists-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path folder_;
};

TEST_F(ListFiles, LoadsSortedAndSavesWithCrLfAfterEveryEntry)
{
    ListPane pane;
    const ListLoad load = loadListFile(write("in.txt", "b\r\n\r\nA"), pane);
    EXPECT_TRUE(load.ok());
    EXPECT_EQ(load.leftOut, 0u);
    EXPECT_EQ(pane.entries(), (Lines {"", "A", "b"}));

    const std::string out = (folder_ / "out.txt").string();
    EXPECT_EQ(saveListFile(out, pane), "");
    EXPECT_EQ(testing::readFile(out), "\r\nA\r\nb\r\n");

    ListPane empty;
    // An empty pane saves as an empty file, not a lone CR LF.
    EXPECT_EQ(saveListFile(out, empty), "");
    EXPECT_EQ(testing::readFile(out), "");
}

// The entries include NUL, spaces only, a tab and invalid UTF-8, and they are already in the
// pane's sorted order, so any change on load or save shows up as a byte difference.
TEST_F(ListFiles, EntriesComeBackByteForByte)
{
    // Already in the pane's order and with the CR LF a save writes, so the saved file must be
    // the very bytes that were read.
    const Lines entries = {std::string("\0zero", 5), "  ", "Caf\xC3\xA9 ", "\x80\xFF\xFE odd\t", "\xFF"};
    std::string bytes;
    for (const std::string& entry : entries)
        bytes += entry + "\r\n";

    ListPane pane;
    ASSERT_TRUE(loadListFile(write("in.txt", bytes), pane).ok());
    EXPECT_EQ(pane.entries(), entries);
    const std::string out = (folder_ / "out.txt").string();
    ASSERT_EQ(saveListFile(out, pane), "");
    EXPECT_EQ(testing::readFile(out), bytes);
}

TEST_F(ListFiles, LongFileFillsThePaneAndCountsTheRest)
{
    std::string bytes;
    for (std::size_t i = 0; i < ListPane::kMaxEntries + 5; ++i)
        bytes += "e" + std::to_string(i) + "\n";
    ListPane pane;
    // The pane already holds one entry, so only kMaxEntries − 1 file lines fit: leftOut is 5 + 1 =
    // 6, and kept sorts after every e entry, so it ends up last.
    pane.add("kept");
    const ListLoad load = loadListFile(write("long.txt", bytes), pane);
    EXPECT_TRUE(load.ok());
    EXPECT_EQ(load.leftOut, 6u);
    EXPECT_EQ(pane.count(), ListPane::kMaxEntries);
    EXPECT_EQ(pane.textAt(pane.count() - 1), "kept");
}

TEST_F(ListFiles, UnreadableSourcesAndUnwritableTargetsGiveAReason)
{
    ListPane pane;
    EXPECT_FALSE(loadListFile((folder_ / "missing.txt").string(), pane).ok());
    EXPECT_EQ(loadListFile(folder_.string(), pane).error, "It is not a regular file.");
    const std::string fifo = (folder_ / "pipe").string();
    // A FIFO is refused as not a regular file, as the folder is; the pane stays empty after all
    // three failed loads.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadListFile(fifo, pane).error, "It is not a regular file.");
    EXPECT_TRUE(pane.empty());

    pane.add("a");
    EXPECT_NE(saveListFile((folder_ / "no-such-folder" / "out.txt").string(), pane), "");
}

} // namespace
} // namespace tessaly

/*
 * Checks the exact bytes of the three list exports and the save flow around them, with
 * ScriptedDialogs standing in for every window. The byte cases pin the CRLF line endings, the text
 * export's credit line and the CSV separator choice. The message cases pin the text, title, icon
 * and buttons of each notice. The SaveExportFile fixture gives each test its own temporary folder.
 * Each test queues a file choice or a cancel, calls saveExportFile, and then inspects the file,
 * the recorded file request and the messages shown.
 */
#include "engine/result_list.h"
#include "output/list_exports.h"
#include "support/scripted_dialogs.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedDialogs;

// Appends the addresses in the order given, so each expected export lists them in that same order.
ResultList listOf(std::initializer_list<std::string_view> addresses)
{
    ResultList list;
    for (std::string_view address : addresses)
        list.append(address);
    return list;
}

TEST(ListExports, BytesOfEveryOutput)
{
    // Lists of two, one and no addresses are enough to show the header, each address line and the
    // empty case of every export.
    const ResultList two = listOf({"a@b.cd", "Ann.Lee@example.org"});
    const ResultList one = listOf({"a@b.cd"});
    const ResultList none;
    struct Case {
        std::string actual;
        std::string expected;
    } cases[] = {
        {textExportBytes(two), "Extracted by Tessaly. \r\na@b.cd\r\nAnn.Lee@example.org\r\n"},
        {textExportBytes(one), "Extracted by Tessaly. \r\na@b.cd\r\n"},
        {textExportBytes(none), "Extracted by Tessaly. \r\n"},
        {csvExportBytes(two, CsvSeparator::Comma), "a@b.cd,\r\nAnn.Lee@example.org,\r\n"},
        {csvExportBytes(two, CsvSeparator::LineBreak), "a@b.cd\r\n\r\nAnn.Lee@example.org\r\n\r\n"},
        {csvExportBytes(none, CsvSeparator::Comma), ""},
        {clipboardText(two), "a@b.cd\r\nAnn.Lee@example.org\r\n"},
        {clipboardText(none), ""},
    };
    // EXPECT_EQ rather than an assertion lets every mismatching case be reported in one run.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(ListExports, NoResultsMessages)
{
    ScriptedDialogs dialogs;
    showNoResultsToExport(dialogs);
    showNoResultsToCopy(dialogs);
    // Each helper adds exactly one message, in call order; the size is asserted first so the
    // indexing below cannot read past the vector.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].prompt, "There are no results to be exported.");
    EXPECT_EQ(dialogs.messages[1].prompt, "There are no results to be copied to the clipboard.");
    for (const Message& message : dialogs.messages) {
        EXPECT_EQ(message.title, "No results");
        EXPECT_EQ(message.icon, MessageIcon::Information);
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
    }
}

// The folder name carries the process id so test processes running at once do not share a folder;
// TearDown removes it with whatever the test wrote.
class SaveExportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tessaly-exports-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    ScriptedDialogs dialogs_;
    FileDialogObject fileDialog_;
};

TEST_F(SaveExportFile, ReplacesTheChosenFileAndSaysWhere)
{
    const fs::path file = folder_ / "list.txt";
    // The old content is longer than the export, so any bytes left after "a\r\n" would show the
    // file was not truncated.
    std::ofstream(file) << "an older and much longer content than the export";
    dialogs_.chooseNext(file.string());
    EXPECT_TRUE(
        saveExportFile(dialogs_, fileDialog_, kTextExportFilter, kTextExportPreselectedFilter, "a\r\n"));
    // The reading must equal "a\r\n" exactly: the chosen file holds the export and nothing else.
    EXPECT_EQ(testing::readFile(file), "a\r\n");

    ASSERT_EQ(dialogs_.fileRequests.size(), 1u);
    const FileDialogRequest& request = dialogs_.fileRequests[0];
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|Text Files(*.txt)|*.txt");
    EXPECT_EQ(request.preselectedFilter, 2);
    EXPECT_TRUE(request.askBeforeReplacing);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    // The full path is the prompt and the bare file name goes in the title.
    EXPECT_EQ(dialogs_.messages[0].prompt, file.string());
    EXPECT_EQ(dialogs_.messages[0].title, "list.txt saved as ..");
    EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::None);
}

TEST_F(SaveExportFile, CancelEndsSilently)
{
    // cancelNext makes the next file request return no choice: the call reports false, shows
    // nothing and writes nothing into the folder.
    dialogs_.cancelNext();
    EXPECT_FALSE(saveExportFile(dialogs_, fileDialog_, kCsvExportFilter, 1, "a,\r\n"));
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SaveExportFile, AFailedWriteIsReportedAndNotCalledSaved)
{
    // The parent folder does not exist, so opening the file for writing fails.
    const fs::path file = folder_ / "missing folder" / "list.csv";
    dialogs_.chooseNext(file.string());
    EXPECT_FALSE(saveExportFile(dialogs_, fileDialog_, kCsvExportFilter, 1, "a,\r\n"));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    const Message& message = dialogs_.messages[0];
    EXPECT_EQ(message.title, "Save failed");
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    // Only the fixed start, CR, the path and CR are compared; whatever reason follows is left
    // unpinned, and the check below only asks that it is not empty.
    const std::string start = "Tessaly could not save\r" + file.string() + "\r";
    EXPECT_EQ(message.prompt.substr(0, start.size()), start);
    EXPECT_GT(message.prompt.size(), start.size()) << "the reason follows the path";
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace tessaly

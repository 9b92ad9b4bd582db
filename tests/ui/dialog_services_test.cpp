/*
 * Checks how the filter string is split into descriptions and patterns, what title a message
 * shows, and how a file dialog object carries the last chosen path into its next dialog. The
 * scripted dialogs answer each file dialog in advance and record every request, so the tests can
 * read back what each dialog was asked to show.
 */
#include "support/scripted_dialogs.h"
#include "ui/services/dialog_services.h"
#include "ui/services/file_filter.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(FileFilter, SplitsDescriptionsAndPatterns)
{
    // Fields alternate between a description and its patterns, separated by '|'. A pattern field
    // may hold several patterns separated by ';', so the third filter gets two patterns, while the
    // comma inside its description stays as text.
    const auto filters = parseFilterString(
        "All Files (*.*)|*.*|Text Files(*.txt)|*.txt|HTML Files (*.htm,*.html)|*.htm;*.html");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].description, "All Files (*.*)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string> {"*.*"});
    EXPECT_EQ(filters[1].description, "Text Files(*.txt)");
    EXPECT_EQ(filters[2].patterns, (std::vector<std::string> {"*.htm", "*.html"}));
}

TEST(FileFilter, EdgeShapes)
{
    EXPECT_TRUE(parseFilterString("").empty());
    const auto single = parseFilterString("Outlook CSV Format(*.csv)|*.csv");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].patterns, std::vector<std::string> {"*.csv"});
    // With an odd number of fields, the last description has no patterns. "Orphan" still becomes a
    // second filter, with an empty pattern list, rather than being dropped.
    const auto dangling = parseFilterString("Text|*.txt|Orphan");
    ASSERT_EQ(dangling.size(), 2u);
    EXPECT_TRUE(dangling[1].patterns.empty());
}

TEST(Message, TitleDefaultsToTheApplicationButMayBeEmpty)
{
    Message message;
    EXPECT_EQ(message.shownTitle(), "Tessaly");
    // A title set to empty is shown empty and is not replaced by the default.
    message.title = "";
    EXPECT_EQ(message.shownTitle(), "");
}

TEST(FileDialogObject, RemembersTheLastChosenPathForTheNextDialog)
{
    testing::ScriptedDialogs dialogs;
    FileDialogObject dialog;
    dialogs.chooseNext("/home/ann/lists/master.txt");
    const auto chosen = dialog.showOpen(dialogs, "Text|*.txt", 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fullPath, "/home/ann/lists/master.txt");
    EXPECT_EQ(chosen->fileName, "master.txt");

    dialogs.cancelNext();
    // The queued cancel makes the save dialog return nothing, but its request is still recorded as
    // the second one.
    EXPECT_FALSE(dialog.showSave(dialogs, "All|*.*|Text|*.txt", 2));
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].initialName, "");
    const FileDialogRequest& save = dialogs.fileRequests[1];
    // The save dialog starts from the full path chosen in the open dialog, and the filter index
    // given by the caller is passed through unchanged.
    EXPECT_EQ(save.initialName, "/home/ann/lists/master.txt");
    EXPECT_EQ(save.kind, FileDialogKind::Save);
    EXPECT_TRUE(save.askBeforeReplacing);
    EXPECT_EQ(save.preselectedFilter, 2);
    // A cancel leaves the remembered path as it was.
    EXPECT_EQ(dialog.lastPath(), "/home/ann/lists/master.txt");
}

} // namespace
} // namespace tessaly

/*
 * Drives the two compare windows the way a user would, by finding child widgets by object name and
 * sending clicks, keystrokes and toolbar presses. Before each action that opens a dialog, the test
 * queues the file choice or message answer in the scripted dialog service. Each test gets a fresh
 * window built over a fake clipboard, settings and printers, plus real files written into a
 * per-process temporary folder. Parameterised tests run once per window kind and branch on isAdd()
 * where the windows differ, while the fixed-kind fixtures cover the compare step itself.
 * Assertions read back labels, list rows, recorded messages, file requests and print jobs.
 */
#include "compare/list_pane.h"
#include "compare/windows/frmcompare_and_add.h"
#include "compare/windows/frmcompare_and_delete.h"
#include "support/scripted_dialogs.h"
#include "support/temporary_files.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::FakeClipboard;
using testing::FakePrinters;
using testing::MemorySettings;
using testing::ScriptedDialogs;
using Lines = std::vector<std::string>;

// Selects which window class open() builds and which expectations the shared tests check.
enum class Kind { Add, Delete };

// Gives each instantiation a readable suffix, so test names end in CompareAndAdd or
// CompareAndDelete rather than a parameter index.
std::string nameOf(const ::testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Add ? "CompareAndAdd" : "CompareAndDelete";
}

// One compare window, shown offscreen, with scripted dialogs and real files in a folder of
// its own.
class WindowTest : public ::testing::Test {
protected:
    // The kind is stored here because SetUp, which runs after construction, passes kind_ to
    // open().
    explicit WindowTest(Kind kind)
        : kind_(kind)
    {
    }

    void SetUp() override
    {
        // The folder name carries the process id, so separate test processes never share files;
        // tests in one process reuse the name because TearDown deletes the folder each time.
        folder_ = fs::temp_directory_path() / ("tessaly-windows-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        open(kind_);
    }
    void TearDown() override
    {
        // The window is destroyed before its folder is removed, so each test starts with neither
        // left over.
        window_.reset();
        fs::remove_all(folder_);
    }

    void open(Kind kind)
    {
        // The window receives the fixture's fakes, which is how the tests script dialogs and
        // inspect printing and opened paths.
        const AppServices services {dialogs_, clipboard_, settings_, printers_};
        if (kind == Kind::Add)
            window_ = std::make_unique<frmcompare_and_add>(services);
        else
            window_ = std::make_unique<frmcompare_and_delete>(services);
        // Showing the window is needed for the isVisible, focus-chain and resize checks to mean
        // anything.
        window_->show();
    }

    std::string file(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder_ / name;
        // Binary mode keeps CR, LF and high bytes exactly as given; the temporary stream closes at
        // the end of the statement, so the file is complete before the window reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    template<typename T = QWidget> T* child(const char* name)
    {
        // findChild searches all descendants by object name; a miss is reported with the name that
        // was asked for.
        T* found = window_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A real mouse click is used, so a disabled button ignores it, as the delete tests rely on.
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    // Toolbar actions are looked up by object name inside the toolbar, and the click goes to the
    // button the toolbar made for that action; the ASSERT only ends this helper, not the calling
    // test.
    void pressTool(const char* key)
    {
        auto* toolbar = child<QToolBar>("Toolbar1");
        QAction* action = toolbar->findChild<QAction*>(QLatin1String(key));
        ASSERT_NE(action, nullptr) << key;
        QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
    }
    std::string text(const char* labelName) { return child<QLabel>(labelName)->text().toStdString(); }
    // Reads column 0 of the view's model row by row, so the result is in display order, which is
    // the sorted order the panes keep.
    Lines shown(const char* paneName)
    {
        Lines rows;
        auto* view = child<QListView>(paneName);
        for (int row = 0; row < view->model()->rowCount(); ++row)
            rows.push_back(view->model()->index(row, 0).data().toString().toStdString());
        return rows;
    }
    void select(const char* paneName, int row)
    {
        auto* view = child<QListView>(paneName);
        // Clicks the centre of the row's rectangle inside the viewport, so selection signals fire
        // as they would for a user and enable the matching delete button.
        const QRect place = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
    }
    void loadMaster(const std::string& bytes)
    {
        // chooseNext queues the path the next file dialog returns; the fixed file name means a
        // later load overwrites the earlier file.
        dialogs_.chooseNext(file("master.txt", bytes));
        click("cmdbrowsemaster");
    }
    void loadCompared(const std::string& bytes)
    {
        dialogs_.chooseNext(file("compared.txt", bytes));
        click("cmdbrowsecompare");
    }
    const Message& lastMessage()
    {
        // An empty Message is returned when none was recorded, so callers can compare its fields
        // after the failure is logged instead of reading past the end.
        static const Message none;
        EXPECT_FALSE(dialogs_.messages.empty());
        return dialogs_.messages.empty() ? none : dialogs_.messages.back();
    }
    // Every check here also requires a plain OK button, which is what informational and error
    // messages in these windows use.
    void expectMessage(const std::string& prompt, const std::string& title, MessageIcon icon)
    {
        const Message& message = lastMessage();
        EXPECT_EQ(message.prompt, prompt);
        EXPECT_EQ(message.shownTitle(), title);
        EXPECT_EQ(message.icon, icon);
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
    }
    bool isAdd() const { return kind_ == Kind::Add; }

    Kind kind_;
    ScriptedDialogs dialogs_;
    FakeClipboard clipboard_;
    MemorySettings settings_;
    FakePrinters printers_;
    fs::path folder_;
    // Held as a QDialog so both window classes fit the same fixture.
    std::unique_ptr<QDialog> window_;
};

class CompareWindows : public WindowTest, public ::testing::WithParamInterface<Kind> {
protected:
    // GetParam is already usable in the constructor, so the parameter reaches WindowTest before
    // SetUp opens the window.
    CompareWindows()
        : WindowTest(GetParam())
    {
    }
};

// Each TEST_P below therefore runs twice, once against each window.
INSTANTIATE_TEST_SUITE_P(Both, CompareWindows, ::testing::Values(Kind::Add, Kind::Delete), nameOf);

TEST_P(CompareWindows, OpensWithItsCaptionsEmptyFieldsAndDisabledDeleteButtons)
{
    struct Texts {
        const char* caption;
        std::vector<std::pair<const char*, const char*>> labels;
        std::vector<const char*> focusOrder;
    };
    const Texts add {"Compare and Add.",
        {{"Label1", "Master List location."}, {"Label2", "Master File"},
            {"Label8", "Add To Master If Not Already There"},
            {"Label11", "Search the master list for the following text and remove it."},
            {"Label5", "Email(s) Added :"}, {"Label6", "Number of Email(s) in Master :"}},
        {"List1", "List2", "cmdbrowsemaster", "cmddeletemaster", "cmdbrowsecompare", "cmddeletecompare",
            "cmdMerge", "cmdsave", "cmdprint", "Text2", "cmdremove"}};
    const Texts remove {"Compare and Delete",
        {{"Label3", "Master List Location."}, {"Label1", "Master List."},
            {"Label2", "Remove This List From Master List"},
            {"Label5", "Search the master list for the following text and remove it."},
            {"Label6", "Number of Email(s) in Master :"}},
        {"List1", "List2", "cmdbrowsemaster", "cmddeletemaster", "cmdbrowsecompare", "cmddeletecompare",
            "cmdsave", "cmdMerge", "cmdprint", "cmdremove", "Text2"}};
    // Captions, label texts and tab order differ between the two windows; the add window, for
    // example, puts Text2 before cmdremove and the delete window reverses them.
    const Texts& expected = isAdd() ? add : remove;

    EXPECT_EQ(window_->windowTitle().toStdString(), expected.caption);
    for (const auto& [name, caption] : expected.labels)
        EXPECT_EQ(text(name), caption) << name;
    EXPECT_EQ(text("Label4"), "Duplicate Email(s)");
    for (const char* empty : {"lblfilescan", "lblremoved", "lblmastercount"})
        EXPECT_EQ(text(empty), "") << empty;
    // findChild is called directly rather than through child(), because a missing label is the
    // expected result for the delete window and must not count as a failure.
    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("lbladded")) != nullptr, isAdd());
    EXPECT_FALSE(child("lbllist2count")->isVisible());
    EXPECT_TRUE(child<QLineEdit>("Text2")->text().isEmpty());
    EXPECT_FALSE(child("cmddeletemaster")->isEnabled());
    EXPECT_FALSE(child("cmddeletecompare")->isEnabled());
    EXPECT_TRUE(shown("List1").empty());

    // The panes take up the room a larger window gives.
    const QSize paneBefore = child("List1")->size();
    // processEvents lets the layout apply the resize before measuring; the margins of 50 and 150
    // out of the 200 pixels added leave room for other widgets sharing the extra width.
    window_->resize(window_->size() + QSize(200, 200));
    QApplication::processEvents();
    EXPECT_GT(child("List1")->width(), paneBefore.width() + 50);
    EXPECT_GT(child("List1")->height(), paneBefore.height() + 150);

    std::vector<std::string> order;
    QWidget* widget = child("List1");
    // Walks the focus chain from List1 and keeps only expected names whose widgets take Tab focus;
    // the 200-step cap ends the walk if the chain cycles without reaching them all.
    for (int step = 0; step < 200 && order.size() < expected.focusOrder.size(); ++step) {
        const std::string name = widget->objectName().toStdString();
        if (widget->focusPolicy() & Qt::TabFocus
            && std::find_if(expected.focusOrder.begin(), expected.focusOrder.end(),
                   [&](const char* n) { return name == n; })
                != expected.focusOrder.end())
            order.push_back(name);
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, std::vector<std::string>(expected.focusOrder.begin(), expected.focusOrder.end()));
}

TEST_P(CompareWindows, BrowseLoadsSortedListsAndCountsThem)
{
    // Three entries with a blank middle line and no final terminator; the pane sorts them with the
    // blank first and letter case ignored, so A comes before b.
    loadMaster("b\r\n\r\nA");
    EXPECT_EQ(shown("List1"), (Lines {"", "A", "b"}));
    EXPECT_EQ(text("lblmastercount"), "3");
    EXPECT_EQ(text("lblfilescan"), (folder_ / "master.txt").string());
    const FileDialogRequest& request = dialogs_.fileRequests.back();
    EXPECT_EQ(request.filter,
        "Text Files (*.txt*)|*.txt*|HTML Files (*.htm,*.html)|*.htm;*.html|Email Files (*.eml)|*.eml");
    EXPECT_EQ(request.preselectedFilter, 1);
    EXPECT_FALSE(request.fileMustExist);
    EXPECT_EQ(request.kind, FileDialogKind::Open);

    // Line feeds alone end lines too.
    loadCompared("x\ny\n");
    EXPECT_EQ(shown("List2"), (Lines {"x", "y"}));
    EXPECT_EQ(text("lbllist2count"), "2");
    // The compare file dialog opens at the master file's path, so the window carries the last
    // chosen name into the next dialog.
    EXPECT_EQ(dialogs_.fileRequests.back().initialName, (folder_ / "master.txt").string());
    // Only the delete window empties the counts when the compared list is loaded.
    EXPECT_EQ(text("lblmastercount"), isAdd() ? "3" : "");
    EXPECT_TRUE(dialogs_.messages.empty());

    // A cancelled Browse empties the pane and the count but leaves the path label from the
    // previous load.
    dialogs_.cancelNext();
    click("cmdbrowsemaster");
    expectMessage("You cancelled the operation", "Tessaly", MessageIcon::Information);
    EXPECT_TRUE(shown("List1").empty());
    EXPECT_EQ(text("lblmastercount"), "");
    EXPECT_EQ(text("lblfilescan"), (folder_ / "master.txt").string());

    dialogs_.messages.clear();
    // With the master pane now empty, Browse on the compared side refuses before any file dialog,
    // leaving exactly one message.
    click("cmdbrowsecompare");
    expectMessage("You must Load a master file first", "Load a master file", MessageIcon::Exclamation);
    EXPECT_TRUE(shown("List2").empty());
    EXPECT_EQ(dialogs_.messages.size(), 1u);
}

TEST_P(CompareWindows, BrowseReportsUnreadableAndOverlongFiles)
{
    // Choosing the folder itself makes the load fail; the message gives the path and the reason,
    // each set off by CR.
    dialogs_.chooseNext(folder_.string());
    click("cmdbrowsemaster");
    EXPECT_EQ(lastMessage().prompt,
        "The list file could not be read.\r\r" + folder_.string() + "\rIt is not a regular file.");
    EXPECT_EQ(text("lblmastercount"), "");

    std::string lines;
    // kMaxEntries + 3 lines: the pane keeps kMaxEntries of them, and the message and count report
    // the 3 lines left out.
    for (std::size_t i = 0; i < ListPane::kMaxEntries + 3; ++i)
        lines += "entry" + std::to_string(i) + "\r\n";
    loadMaster(lines);
    expectMessage("A list can hold at most 32767 entries.\r\rThe last 3 line(s) of the file were left out.",
        "List too long", MessageIcon::Exclamation);
    EXPECT_EQ(text("lblmastercount"), "32767");
    EXPECT_EQ(child<QListView>("List1")->model()->rowCount(), 32767);
}

TEST_P(CompareWindows, DeleteSelectedAsksFirstAndLeavesTheCountsAlone)
{
    click("cmddeletemaster"); // disabled: nothing happens
    EXPECT_TRUE(dialogs_.messages.empty());

    loadMaster("A\r\nb\r\n");
    loadCompared("c\r\n");
    select("List1", 0);
    EXPECT_TRUE(child("cmddeletemaster")->isEnabled());
    EXPECT_FALSE(child("cmddeletecompare")->isEnabled());
    // answerNext queues the reply to the next question; Yes here removes the selected entry.
    dialogs_.answerNext(MessageAnswer::Yes);
    click("cmddeletemaster");
    const Message& question = lastMessage();
    // The question puts the selected text in the prompt and uses the entry itself as the title.
    EXPECT_EQ(question.prompt, "Delete.  A  ?");
    EXPECT_EQ(question.shownTitle(), "A");
    EXPECT_EQ(question.icon, MessageIcon::Information);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_FALSE(question.defaultIsNo);
    EXPECT_EQ(shown("List1"), (Lines {"b"}));
    EXPECT_FALSE(child("cmddeletemaster")->isEnabled());
    // Deleting does not touch the count: the add window still shows the 2 from loading, and the
    // delete window still shows the blank left when the compared list was loaded.
    EXPECT_EQ(text("lblmastercount"), isAdd() ? "2" : "");

    // Selecting with the keyboard enables the button too.
    QTest::keyClick(child("List2"), Qt::Key_Down);
    EXPECT_TRUE(child("cmddeletecompare")->isEnabled());
    dialogs_.answerNext(MessageAnswer::No);
    click("cmddeletecompare");
    // The compared pane asks with the bare entry text; answering No keeps the row and leaves the
    // button enabled.
    EXPECT_EQ(lastMessage().prompt, "c");
    EXPECT_EQ(shown("List2"), (Lines {"c"}));
    EXPECT_TRUE(child("cmddeletecompare")->isEnabled());
    dialogs_.answerNext(MessageAnswer::Yes);
    click("cmddeletecompare");
    EXPECT_TRUE(shown("List2").empty());
    // The count label still shows 1 after the only compared entry is deleted.
    EXPECT_EQ(text("lbllist2count"), "1");

    // The button stays enabled when Browse empties the pane and is then cancelled.
    select("List1", 0);
    EXPECT_TRUE(child("cmddeletemaster")->isEnabled());
    dialogs_.cancelNext();
    click("cmdbrowsemaster");
    EXPECT_TRUE(shown("List1").empty());
    // The ASSERT stops the test here, because the last check depends on the button still being
    // pressable.
    ASSERT_TRUE(child("cmddeletemaster")->isEnabled());
    click("cmddeletemaster");
    expectMessage("Nothing to Delete", "Error", MessageIcon::Exclamation);
}

TEST_P(CompareWindows, DeleteSelectedWithNothingSelectedAsksAndRemovesNothing)
{
    loadMaster("a\r\n");
    select("List1", 0);
    // Selecting and then clearing leaves the button enabled with nothing selected; the question
    // then shows blanks around the missing text, and Yes removes nothing.
    child<QListView>("List1")->clearSelection();
    dialogs_.answerNext(MessageAnswer::Yes);
    click("cmddeletemaster");
    EXPECT_EQ(lastMessage().prompt, "Delete.    ?");
    EXPECT_EQ(lastMessage().shownTitle(), "");
    EXPECT_EQ(shown("List1"), (Lines {"a"}));
    EXPECT_TRUE(child("cmddeletemaster")->isEnabled());
}

TEST_P(CompareWindows, SaveListWritesTheMasterPaneWithCrLfEndsOrSaysWhyNot)
{
    // An empty master is refused before any save dialog opens.
    click("cmdsave");
    expectMessage("Sorry.  Nothing to Save", "Error", MessageIcon::Exclamation);

    loadMaster("b\n\nA");
    const std::string target = (folder_ / "saved.txt").string();
    dialogs_.chooseNext(target);
    click("cmdsave");
    const FileDialogRequest& request = dialogs_.fileRequests.back();
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|Text Files(*.txt)|*.txt");
    EXPECT_EQ(request.preselectedFilter, 2);
    EXPECT_TRUE(request.askBeforeReplacing);
    EXPECT_EQ(request.initialName, (folder_ / "master.txt").string());
    // The saved file follows pane order, with the blank entry first and CR LF after every entry
    // including the last, even though the loaded file used LF and had no final terminator.
    EXPECT_EQ(testing::readFile(target), "\r\nA\r\nb\r\n");
    // Only the earlier refusal was recorded, so a successful save adds no message.
    EXPECT_EQ(dialogs_.messages.size(), 1u);

    // Cancelling the save dialog is silent and writes nothing.
    dialogs_.cancelNext();
    click("cmdsave");
    EXPECT_EQ(dialogs_.messages.size(), 1u);

    // The parent folder does not exist, so the failure message carries the path and the system's
    // reason.
    const std::string nowhere = (folder_ / "missing" / "saved.txt").string();
    dialogs_.chooseNext(nowhere);
    click("cmdsave");
    expectMessage("The list could not be saved.\r\r" + nowhere + "\rNo such file or directory.",
        "Save failed", MessageIcon::Exclamation);
}

TEST_P(CompareWindows, RemoveTextTakesOutMatchingEntriesAndShowsTheFigures)
{
    // Remove Text checks for a loaded master before it checks the search text.
    click("cmdremove");
    expectMessage("You must Load a master file first", "Load a master file", MessageIcon::Exclamation);

    loadMaster("Bob.Example.one\r\nann.test.two\r\ncarl.example.three\r\n");
    click("cmdremove");
    expectMessage("Enter some text to search for", "Enter text to search", MessageIcon::Exclamation);

    auto* search = child<QLineEdit>("Text2");
    // The search is trimmed of spaces and ignores case, so it removes the two entries holding
    // example; Label4 switches caption, 2 is shown removed, 1 entry remains, and the box keeps its
    // text.
    QTest::keyClicks(search, " EXAMPLE ");
    click("cmdremove");
    EXPECT_EQ(shown("List1"), (Lines {"ann.test.two"}));
    EXPECT_EQ(text("Label4"), "Email(s) Removed");
    EXPECT_EQ(text("lblremoved"), "2");
    EXPECT_EQ(text("lblmastercount"), "1");
    EXPECT_EQ(search->text(), " EXAMPLE ");

    const std::size_t messagesBefore = dialogs_.messages.size();
    // A search that matches nothing shows a Not found message with an empty title, shows 0 removed
    // and clears the search box.
    search->setText(QStringLiteral("xyz"));
    click("cmdremove");
    expectMessage("xyz Not found", "", MessageIcon::Exclamation);
    EXPECT_EQ(text("lblremoved"), "0");
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(dialogs_.messages.size(), messagesBefore + 1);
}

TEST_P(CompareWindows, TheSearchBoxTakesTextOfAnyLength)
{
    loadMaster("a\r\n");
    auto* search = child<QLineEdit>("Text2");
    // The 40000 characters exceed QLineEdit's default maximum length of 32767, so the whole text
    // fits only if the window lifts that limit.
    const QString longText(40000, QLatin1Char('z'));
    search->setFocus();
    search->insert(longText);
    EXPECT_EQ(search->text().size(), longText.size());
    click("cmdremove");
    expectMessage(longText.toStdString() + " Not found", "", MessageIcon::Exclamation);
}

// Only the Close tool and the close box close the window: a stray Escape would throw the
// unsaved lists away.
TEST_P(CompareWindows, EscapeLeavesTheWindowAndItsListsAlone)
{
    loadMaster("a\r\n");
    // QDialog closes on Escape by default; the check is made with focus in the search box and in
    // the list.
    for (const char* control : {"Text2", "List1"}) {
        child(control)->setFocus();
        QTest::keyClick(child(control), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(window_->isVisible()) << control;
    }
    EXPECT_EQ(shown("List1"), (Lines {"a"}));
    // The close box path still closes the dialog.
    window_->close();
    EXPECT_FALSE(window_->isVisible()) << "the close box still closes";
}

// The PDF offered for a missing printer does not become the name Save List proposes, which
// would put a list into a file named .pdf.
TEST_P(CompareWindows, ThePdfOfferRemembersItsOwnFile)
{
    // With no default printer the print button offers a PDF; Yes accepts, the queued path becomes
    // the PDF file, and the fake records one PDF.
    printers_.hasDefaultPrinter = false;
    loadMaster("a\r\n");
    dialogs_.answerNext(MessageAnswer::Yes);
    dialogs_.chooseNext((folder_ / "list.pdf").string());
    click("cmdprint");
    ASSERT_EQ(printers_.pdfPaths.size(), 1u);

    // The save dialog that follows still proposes master.txt rather than the PDF path.
    dialogs_.cancelNext();
    click("cmdsave");
    EXPECT_EQ(dialogs_.fileRequests.back().kind, FileDialogKind::Save);
    EXPECT_EQ(dialogs_.fileRequests.back().initialName, (folder_ / "master.txt").string());

    // The next PDF offer starts at the PDF name it used before.
    dialogs_.answerNext(MessageAnswer::Yes);
    dialogs_.cancelNext();
    click("cmdprint");
    EXPECT_EQ(dialogs_.fileRequests.back().initialName, (folder_ / "list.pdf").string());
}

TEST_P(CompareWindows, RemoveTextCountsHandDeletionsAndShowsNoFigureWithoutACount)
{
    loadMaster("a\r\nb\r\nc\r\n");
    // After one entry is deleted by hand, the count field still reads 3 and the pane holds 2, so
    // the figure is 3 − 2 = 1; with that figure no Not found message appears.
    select("List1", 0);
    dialogs_.answerNext(MessageAnswer::Yes);
    click("cmddeletemaster");
    const std::size_t messagesBefore = dialogs_.messages.size();
    child<QLineEdit>("Text2")->setText(QStringLiteral("zzz"));
    click("cmdremove");
    EXPECT_EQ(text("lblremoved"), "1");
    EXPECT_EQ(dialogs_.messages.size(), messagesBefore);

    // A master count field left empty (no number to start from): no figure, no message.
    dialogs_.chooseNext(folder_.string());
    click("cmdbrowsemaster");
    loadMaster("a\r\n");
    child<QLabel>("lblmastercount")->clear();
    child<QLineEdit>("Text2")->setText(QStringLiteral("zzz"));
    const std::size_t messagesNow = dialogs_.messages.size();
    click("cmdremove");
    EXPECT_EQ(text("lblremoved"), "");
    EXPECT_EQ(text("lblmastercount"), "1");
    EXPECT_EQ(dialogs_.messages.size(), messagesNow);
}

TEST_P(CompareWindows, CompareFilesRefusesBlankMasterEntriesAndEmptyPanes)
{
    // A blank entry in the master blocks the compare and empties the master pane, while the
    // compared pane is kept.
    loadMaster("a\r\n\r\nb\r\n");
    loadCompared("a\r\n");
    click("cmdMerge");
    expectMessage("Blank Lines in your Master List are not allowed\r\rPlease remove them and reload the list",
        "Blank Lines Found", MessageIcon::Exclamation);
    EXPECT_TRUE(shown("List1").empty());
    EXPECT_EQ(shown("List2"), (Lines {"a"}));
    EXPECT_EQ(text("lblmastercount"), isAdd() ? "3" : "");

    // An empty master: the add window refuses; the delete window compares and shows 0.
    dialogs_.messages.clear();
    click("cmdMerge");
    if (isAdd()) {
        expectMessage("Sorry.  Nothing to Compare", "Error", MessageIcon::Exclamation);
    } else {
        EXPECT_TRUE(dialogs_.messages.empty());
        EXPECT_EQ(text("lblmastercount"), "0");
        EXPECT_EQ(text("lblremoved"), "0");
    }

    // An empty compared pane.
    loadMaster("a\r\n");
    // A cancelled Browse on the compared side leaves List2 empty before the compare.
    dialogs_.cancelNext();
    click("cmdbrowsecompare");
    dialogs_.messages.clear();
    click("cmdMerge");
    if (isAdd())
        expectMessage("Sorry.  Nothing to Compare", "Error", MessageIcon::Exclamation);
    else
        expectMessage("Two Files Must Be Loaded Before \r\rYou Can Compare And Delete", "Load a master file",
            MessageIcon::Exclamation);
    EXPECT_EQ(shown("List1"), (Lines {"a"}));
}

TEST_P(CompareWindows, PrintListPrintsTheMasterPaneOrSaysThereIsNothing)
{
    click("cmdprint");
    expectMessage("There is Nothing to Print ", "OOPs", MessageIcon::Exclamation);
    pressTool("print");
    EXPECT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(lastMessage().prompt, "There is Nothing to Print ");
    EXPECT_TRUE(printers_.jobs.empty());

    loadMaster("b\r\na\r\n");
    loadCompared("z\r\n");
    pressTool("print");
    ASSERT_EQ(printers_.jobs.size(), 1u);
    const Lines& lines = printers_.jobs[0]->lines;
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "a");
    EXPECT_EQ(lines[5], "b");
    EXPECT_EQ(lines[7], "There are a Total of 2 Email(s) in the list. ");
}

TEST_P(CompareWindows, ToolbarOpensHelpAndTheAboutBoxAndCloses)
{
    QString about;
    // The zero-delay timer fires inside the modal about box's own event loop, records its object
    // name and closes it so pressTool can return.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            about = box->objectName();
            box->close();
        }
    });
    pressTool("about");
    EXPECT_EQ(about, QStringLiteral("frmabout"));

    pressTool("help");
    ASSERT_EQ(dialogs_.opened.size(), 1u);
    // Help goes through the dialog service's open call with a path ending in help/help.htm, and no
    // message is shown.
    EXPECT_TRUE(dialogs_.opened[0].ends_with("/help/help.htm"));
    EXPECT_TRUE(dialogs_.messages.empty());
    pressTool("exit");
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_P(CompareWindows, EntriesShowAsUtf8AndSaveBackAsTheyWere)
{
    // The first entry is valid UTF-8 and the second holds a byte that is not; the view shows a
    // substitute for that byte, but saving writes the bytes that were read, sorted with bad before
    // caf.
    const std::string bytes = "caf\xC3\xA9@x.org\r\nbad\xFF@x.org\r\n";
    loadMaster(bytes);
    EXPECT_EQ(shown("List1"), (Lines {"bad\xEF\xBF\xBD@x.org", "caf\xC3\xA9@x.org"}));
    const std::string target = (folder_ / "again.txt").string();
    dialogs_.chooseNext(target);
    click("cmdsave");
    EXPECT_EQ(testing::readFile(target), "bad\xFF@x.org\r\ncaf\xC3\xA9@x.org\r\n");
}

// Fixed to the add window, for behaviour the delete window does not share.
class CompareAndAddWindow : public WindowTest {
protected:
    CompareAndAddWindow()
        : WindowTest(Kind::Add)
    {
    }
};

// Fixed to the delete window, for its own compare result.
class CompareAndDeleteWindow : public WindowTest {
protected:
    CompareAndDeleteWindow()
        : WindowTest(Kind::Delete)
    {
    }
};

// The files hold P, Q and p, R, where P, Q and R are three different addresses and p is P in
// other letter case; the compared file ends its lines with LF alone.
constexpr const char* kMasterPQ = "Pat@x.org\r\nQuinn@x.org\r\n";
// Comparisons ignore letter case, so the compared entry for p matches the master's P.
constexpr const char* kComparedpR = "pat@X.ORG\nrobin@x.org\n";

TEST_F(CompareAndAddWindow, ComparesLoadedFilesAndASecondPressTakesBackTheAdditions)
{
    loadMaster(kMasterPQ);
    loadCompared(kComparedpR);
    // P pairs with p and leaves both panes, R is added to the master and stays in the compared
    // pane; Label4 changes caption and the figures are 1 removed, 1 added and 2 in the master.
    click("cmdMerge");
    EXPECT_EQ(shown("List1"), (Lines {"Quinn@x.org", "robin@x.org"}));
    EXPECT_EQ(shown("List2"), (Lines {"robin@x.org"}));
    EXPECT_EQ(text("Label4"), "Duplicate Email(s) Found:  ");
    EXPECT_EQ(text("lblremoved"), "1");
    EXPECT_EQ(text("lbladded"), "1");
    EXPECT_EQ(text("lblmastercount"), "2");

    // R is now in both panes, so the second compare pairs it away, leaving Quinn alone; 0 is added
    // because the compared pane is empty, and no message appears.
    click("cmdMerge");
    EXPECT_EQ(shown("List1"), (Lines {"Quinn@x.org"}));
    EXPECT_EQ(text("lblremoved"), "2");
    EXPECT_EQ(text("lbladded"), "0");
    EXPECT_EQ(text("lblmastercount"), "1");
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CompareAndAddWindow, RefusesToGrowTheMasterPastItsLimit)
{
    std::string lines;
    for (std::size_t i = 0; i < ListPane::kMaxEntries; ++i)
        lines += "m" + std::to_string(i) + "\r\n";
    loadMaster(lines);
    loadCompared("m0\r\nnew1\r\nnew2\r\n");
    // The master is full at kMaxEntries; m0 would pair away and the two new entries would be
    // added, giving one more than the limit, so both panes and the labels stay as they were.
    click("cmdMerge");
    expectMessage("A list can hold at most 32767 entries.\r\rAdding the compared list would give the master "
                  "list 32768 entries, so nothing was changed.",
        "List too long", MessageIcon::Exclamation);
    EXPECT_EQ(child<QListView>("List1")->model()->rowCount(), 32767);
    EXPECT_EQ(shown("List2"), (Lines {"m0", "new1", "new2"}));
    EXPECT_EQ(text("lblremoved"), "");
    EXPECT_EQ(text("Label4"), "Duplicate Email(s)");
}

TEST_F(CompareAndDeleteWindow, ComparesLoadedFiles)
{
    loadMaster(kMasterPQ);
    loadCompared(kComparedpR);
    // The P/p pair leaves both panes and nothing is added, so R stays only in the compared pane
    // and the master holds 1.
    click("cmdMerge");
    EXPECT_EQ(shown("List1"), (Lines {"Quinn@x.org"}));
    EXPECT_EQ(shown("List2"), (Lines {"robin@x.org"}));
    EXPECT_EQ(text("Label4"), "Duplicate Email(s)");
    EXPECT_EQ(text("lblremoved"), "1");
    EXPECT_EQ(text("lblmastercount"), "1");
    EXPECT_TRUE(dialogs_.messages.empty());
}

} // namespace
} // namespace tessaly

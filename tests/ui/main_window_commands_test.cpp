/*
 * Drives the main window's commands through its toolbar, buttons and popup menu: CSV and text
 * exports, clipboard copies, printing, help, the website, options and the about box. The fixture's
 * scripted dialogs hold queued answers for file dialogs and questions and record every message.
 * Each test queues its answers, acts through the user interface and then checks the recorded
 * messages and file requests, the bytes written, the clipboard and the print jobs. Modal windows
 * are inspected and closed from zero-delay timers that fire inside their event loops.
 */
#include "main_window_fixture.h"
#include "product_info.h"
#include "support/file_size_limit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>

namespace tessaly::testing {
namespace {

class MainWindowCommands : public MainWindowTest {
protected:
    void clickToolbar(const char* key)
    {
        auto* toolbar = child<QToolBar>("Toolbar1");
        // Toolbar actions are found by object name. The click goes to the widget the toolbar made
        // for the action, as a user's click would.
        auto* action = toolbar->findChild<QAction*>(QLatin1String(key));
        ASSERT_NE(action, nullptr) << key;
        QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
    }

    // Runs one export through the toolbar into a new file and returns the bytes written.
    std::string exportThroughToolbar(const char* key, const std::string& fileName)
    {
        const std::string path = folder_.filePath(QString::fromStdString(fileName)).toStdString();
        // The path is queued before the click because the export opens its save dialog during the
        // click and takes the next queued answer. readFile gives an empty string if nothing was
        // written.
        dialogs_.chooseNext(path);
        clickToolbar(key);
        return readFile(path);
    }

    bool commaSelected() const { return child<QRadioButton>("mailSepOpComma")->isChecked(); }

    // Presses without releasing, at the centre of the row's rectangle in the viewport. The button
    // parameter lets tests show that other buttons open no menu.
    void rightPressOnRow(int row, Qt::MouseButton button = Qt::RightButton)
    {
        auto* view = child<QTreeView>("ListView1");
        const QPoint position = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mousePress(view->viewport(), button, {}, position);
    }
};

TEST_F(MainWindowCommands, ExportsWriteTheListAndSwitchTheOption)
{
    scanDocument("ann@example.org bob@example.org");
    // The first CSV export uses the option chosen at start, line break, then selects comma.
    EXPECT_EQ(exportThroughToolbar("csv", "first.csv"), "ann@example.org\r\n\r\nbob@example.org\r\n\r\n");
    EXPECT_TRUE(commaSelected());
    // With comma selected, each address ends with a comma and one CR LF, instead of the two CR LF
    // of the line-break option.
    EXPECT_EQ(exportThroughToolbar("csv", "second.csv"), "ann@example.org,\r\nbob@example.org,\r\n");
    // The text export writes a heading line before the addresses and switches the option back to
    // line break, so the CSV export that follows uses line breaks again.
    EXPECT_EQ(exportThroughToolbar("txt", "list.txt"),
        "Extracted by Tessaly. \r\nann@example.org\r\nbob@example.org\r\n");
    EXPECT_FALSE(commaSelected());
    EXPECT_EQ(exportThroughToolbar("csv", "third.csv"), "ann@example.org\r\n\r\nbob@example.org\r\n\r\n");

    // After a successful save, the last message names the file in its title and gives the full
    // path as its prompt.
    const Message& saved = dialogs_.messages.back();
    EXPECT_EQ(saved.title, "third.csv saved as ..");
    EXPECT_EQ(saved.prompt, folder_.filePath(QStringLiteral("third.csv")).toStdString());
    EXPECT_EQ(dialogs_.fileRequests.back().filter, "Outlook CSV Format(*.csv)|*.csv");
    EXPECT_EQ(
        dialogs_.fileRequests.back().initialName, folder_.filePath(QStringLiteral("list.txt")).toStdString())
        << "the save dialog shares the window's dialog object";
}

TEST_F(MainWindowCommands, CancelledExportsStillSwitchTheOption)
{
    scanDocument("ann@example.org");
    // A cancelled CSV export still switches to comma and a cancelled text export still switches
    // back, and neither shows a message.
    dialogs_.cancelNext();
    QTest::mouseClick(child<QPushButton>("bnExportToCSV"), Qt::LeftButton);
    EXPECT_TRUE(commaSelected());
    dialogs_.cancelNext();
    QTest::mouseClick(child<QPushButton>("bnSaveToFile"), Qt::LeftButton);
    EXPECT_FALSE(commaSelected());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(MainWindowCommands, AnEmptyListGivesNoResultsAndKeepsTheOption)
{
    // With no addresses, each command shows one "No results" message and opens no file dialog,
    // does not touch the clipboard and keeps the separator option.
    const struct {
        const char* key;
        const char* prompt;
    } cases[] = {{"clipboard", "There are no results to be copied to the clipboard."},
        {"csv", "There are no results to be exported."}, {"txt", "There are no results to be exported."}};
    for (const auto& c : cases) {
        dialogs_.messages.clear();
        clickToolbar(c.key);
        ASSERT_EQ(dialogs_.messages.size(), 1u) << c.key;
        EXPECT_EQ(dialogs_.messages[0].prompt, c.prompt);
        EXPECT_EQ(dialogs_.messages[0].title, "No results");
        EXPECT_FALSE(commaSelected()) << c.key;
    }
    EXPECT_TRUE(dialogs_.fileRequests.empty());
    EXPECT_FALSE(clipboard_.text.has_value());
}

// A save that cannot complete says so; the file it was to replace keeps its old content, and
// no file appears where there was none.
TEST_F(MainWindowCommands, AFailedSaveSaysSoAndKeepsTheOldContent)
{
    scanDocument("ann@example.org");
    const std::string existing = writeFile("list.txt", "the old list");
    const std::string inMissingFolder
        = folder_.filePath(QStringLiteral("no such folder/list.txt")).toStdString();
    // One target is an existing file that must keep its content; the other is a path in a missing
    // folder, where no file may appear.
    for (const std::string& path : {existing, inMissingFolder}) {
        dialogs_.messages.clear();
        dialogs_.chooseNext(path);
        {
            // The export is longer than this, as on a disk that fills up.
            const FileSizeLimit limit(8);
            // The limit is scoped to the click and is lifted before the files are read back. While
            // it holds, writes past eight bytes fail instead of stopping the test process.
            clickToolbar("txt");
        }
        ASSERT_EQ(dialogs_.messages.size(), 1u) << path;
        EXPECT_EQ(dialogs_.messages[0].title, "Save failed");
        // rfind at position 0 only checks that the prompt begins with this text, whatever reason
        // follows the path.
        EXPECT_EQ(dialogs_.messages[0].prompt.rfind("Tessaly could not save\r" + path + "\r", 0), 0u);
    }
    EXPECT_EQ(readFile(existing), "the old list");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(inMissingFolder)));
}

// The PDF offered for a missing printer does not become the name the exports propose, which
// would put a list into a file named .pdf.
TEST_F(MainWindowCommands, ThePdfOfferRemembersItsOwnFile)
{
    // With no default printer, printing offers a PDF file. The two Yes answers accept printing and
    // the PDF, and the queued path names the PDF file.
    printers_.hasDefaultPrinter = false;
    scanDocument("ann@example.org");
    const std::string document = window_->document().path;
    const std::string pdf = folder_.filePath(QStringLiteral("list.pdf")).toStdString();
    dialogs_.answerNext(MessageAnswer::Yes); // print the list
    dialogs_.answerNext(MessageAnswer::Yes); // as a PDF file
    dialogs_.chooseNext(pdf);
    window_->mnuprint_Click();
    ASSERT_EQ(printers_.pdfPaths, std::vector<std::string> {pdf});

    dialogs_.cancelNext();
    clickToolbar("txt");
    // The next text export still proposes the scanned document's path, not the PDF's.
    EXPECT_EQ(dialogs_.fileRequests.back().initialName, document);
}

TEST_F(MainWindowCommands, ClipboardCopiesTheListOrSaysItCouldNot)
{
    scanDocument("ann@example.org bob@example.org");
    clickToolbar("clipboard");
    // Each address is followed by CR LF, the last one included.
    EXPECT_EQ(clipboard_.text, "ann@example.org\r\nbob@example.org\r\n");
    EXPECT_TRUE(dialogs_.messages.empty());

    // While the clipboard refuses text, one exclamation message is shown and the list keeps both
    // entries.
    clipboard_.available = false;
    clickToolbar("clipboard");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(window_->results().count(), 2u);
}

TEST_F(MainWindowCommands, ThePopupMenuOpensOnlyOnARightPressOverAFilledList)
{
    rightPressOnRow(0);
    EXPECT_TRUE(popups_.empty()) << "empty list";

    scanDocument("ann@example.org bob@example.org");
    rightPressOnRow(1, Qt::LeftButton);
    rightPressOnRow(1, Qt::MiddleButton);
    EXPECT_TRUE(popups_.empty());

    // Only a right press over a row of a filled list opens the menu. Separators are written as "-"
    // so that the order of items and separators is pinned.
    rightPressOnRow(1);
    ASSERT_EQ(popups_.size(), 1u);
    QStringList items;
    for (QAction* action : popups_[0]->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList {"Remove Item.", "-", "Copy Item To Clipboard.", "-", "Print List."}));
}

TEST_F(MainWindowCommands, RemoveAndCopyActOnTheEntryUnderThePointer)
{
    scanDocument("ann@example.org Bob@example.org carl@example.org");
    // The test sets popupChoice_ to the copy action before the press. The copied text is the row-1
    // entry exactly as listed, capital letter kept and no line end.
    popupChoice_ = window_->findChild<QAction*>(QStringLiteral("mnucopy"));
    rightPressOnRow(1);
    EXPECT_EQ(clipboard_.text, "Bob@example.org") << "the bare address, no line end";

    popupChoice_ = window_->findChild<QAction*>(QStringLiteral("mnudelete"));
    rightPressOnRow(1);
    EXPECT_EQ(shownAddresses(), (QStringList {"ann@example.org", "carl@example.org"}));
    // The count label still says three after the removal, while the list and the next clipboard
    // copy hold two entries.
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("3 Email(s) Extracted."));
    clickToolbar("clipboard");
    EXPECT_EQ(clipboard_.text, "ann@example.org\r\ncarl@example.org\r\n");

    // With nothing selected the commands do nothing.
    child<QTreeView>("ListView1")->clearSelection();
    // Called directly with nothing selected, both handlers leave the list and the clipboard as
    // they were.
    window_->mnudelete_Click();
    window_->mnucopy_Click();
    EXPECT_EQ(window_->results().count(), 2u);
    EXPECT_EQ(clipboard_.text, "ann@example.org\r\ncarl@example.org\r\n");
}

TEST_F(MainWindowCommands, PrintListAsksFirstWithNoPreselected)
{
    scanDocument("ann@example.org bob@example.org");
    auto* print = window_->findChild<QAction*>(QStringLiteral("mnuprint"));
    print->trigger();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    const Message& question = dialogs_.messages[0];
    // The prompt is pinned exactly, with its two spaces before "Email(s)" and bare carriage
    // returns as line breaks.
    EXPECT_EQ(question.prompt, "This will print 2  Email(s)\r\rAre you Sure ?");
    EXPECT_EQ(question.title, "print");
    EXPECT_EQ(question.icon, MessageIcon::Information);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_TRUE(question.defaultIsNo);
    // No answer is queued, so the question returns its default, No, and no print job opens.
    EXPECT_TRUE(printers_.jobs.empty()) << "the default answer prints nothing";

    dialogs_.answerNext(MessageAnswer::Yes);
    print->trigger();
    ASSERT_EQ(printers_.jobs.size(), 1u);
    const std::vector<std::string>& lines = printers_.jobs[0]->lines;
    // For two addresses there are eight lines: the addresses sit at indexes 4 and 5 and the total
    // at 7, so the list is surrounded by six fixed lines.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "ann@example.org");
    EXPECT_EQ(lines[5], "bob@example.org");
    EXPECT_EQ(lines[7], "There are a Total of 2 Email(s) in the list. ");
}

TEST_F(MainWindowCommands, HelpAndWebsiteOpenThroughTheShell)
{
    clickToolbar("help");
    clickToolbar("website");
    // Calling the handler directly with "Help" adds neither a third opened target nor a message.
    window_->Toolbar1_ButtonClick(QStringLiteral("Help"));
    ASSERT_EQ(dialogs_.opened.size(), 2u);
    // Help opens help/help.htm in the executable's folder; the website target is the product
    // constant.
    EXPECT_EQ(dialogs_.opened[0],
        QDir(QCoreApplication::applicationDirPath()).filePath("help/help.htm").toStdString());
    EXPECT_EQ(dialogs_.opened[1], product::kWebsite);
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(MainWindowCommands, OptionsOpensTheModeChooserModally)
{
    QString opened;
    // The options command blocks in the chooser's modal loop. This timer fires inside that loop,
    // records the chooser's name and closes it so the click returns.
    QTimer::singleShot(0, [&] {
        if (QWidget* chooser = QApplication::activeModalWidget()) {
            opened = chooser->objectName();
            chooser->close();
        }
    });
    clickToolbar("options");
    EXPECT_EQ(opened, QStringLiteral("frmoptions"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowCommands, AboutShowsTheProductModallyWithoutButtons)
{
    QString title;
    QString text;
    int buttons = -1;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // ASSERT_NE inside the lambda only returns from the lambda, so a missing box shows up as
        // failures in the checks after the trigger.
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (const QLabel* label : box->findChildren<QLabel*>())
            text += label->text() + QLatin1Char('\n');
        buttons = static_cast<int>(box->findChildren<QPushButton*>().size());
        box->close();
    });
    window_->findChild<QAction*>(QStringLiteral("mnuabout"))->trigger();
    EXPECT_EQ(title, QStringLiteral("About."));
    EXPECT_TRUE(text.contains(QStringLiteral("Tessaly")));
    EXPECT_TRUE(text.contains(QStringLiteral("1.0.0")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("https://tessaly.example.org")));
    // With no push buttons, closing the box from the timer is how the test ends its modal loop.
    EXPECT_EQ(buttons, 0);
}

} // namespace
} // namespace tessaly::testing

/*
 * Exercises the main window through its widgets and scripted services. It covers startup values
 * and the address column, and how the column's width and position are read from settings and
 * written back. It also covers how closing differs from File > Exit, Select File with its filter,
 * cancel, and missing and damaged documents. Single-file drops are tested too, including refused
 * web URLs and names that are not UTF-8, along with scanning with a domain filter and the
 * controls' captions, toolbar and tab order. One test runs the real event loop over Qt settings in
 * a temporary home to see what reaches disk.
 */
#include "document/zip_builder.h"
#include "main_window_fixture.h"
#include "ui/platform/qt_settings_store.h"

#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <set>

namespace tessaly::testing {
namespace {

// The window keeps its column values in the Settings section.
std::optional<std::string> stored(const MemorySettings& settings, const char* key)
{
    return settings.value("Settings", key);
}

// A twip is 1/1440 inch, so 1440 twips at 96 dpi give 96 pixels. The result is rounded to whole
// pixels, which is what the header reports.
int twipsToShownPixels(double twips, const QWidget& window)
{
    return static_cast<int>(std::lround(twips * window.logicalDpiX() / 1440.0));
}

TEST_F(MainWindowTest, LoadSetsCaptionLimitOptionAndTheDesignColumn)
{
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Tessaly 1.0.0"));
    EXPECT_EQ(child<QLineEdit>("txtmailcount")->text(), QStringLiteral("50000"));
    EXPECT_TRUE(child<QRadioButton>("mailSepOpLBr")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("mailSepOpComma")->isChecked());
    const QHeaderView* header = child<QTreeView>("ListView1")->header();
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Email Address"));
    // The default width is 1440 twips, one inch on screen.
    EXPECT_EQ(header->sectionSize(0), twipsToShownPixels(1440, *window_));
    // Loading only reads settings. Values are written when the window closes.
    EXPECT_TRUE(settings_.values.empty()) << "loading writes nothing";
}

TEST_F(MainWindowTest, StoredColumnWidthIsReadInTwipsAndNonsenseGivesTheDefault)
{
    const struct {
        const char* stored;
        double twips;
    } cases[]
        = {{"2880", 2880}, {"2167.5", 2167.5}, {"wide", 1440}, {"", 1440}, {"-300", 1440}, {"1e300", 1440}};
    for (const auto& c : cases) {
        settings_.setValue("Settings", "ColWidth1", c.stored);
        // Col1 holds a value that is not a position in every case, and the width is still expected
        // to apply.
        settings_.setValue("Settings", "Col1", "x");
        // Reopening rereads the settings written just above.
        openWindow();
        EXPECT_EQ(
            child<QTreeView>("ListView1")->header()->sectionSize(0), twipsToShownPixels(c.twips, *window_))
            << c.stored;
    }
}

// Settings that note every key read from them.
class ReadNotingSettings final : public SettingsStore {
public:
    std::optional<std::string> value(std::string_view section, std::string_view key) const override
    {
        // read is mutable because value is const. Keys are recorded as section/key.
        read.insert(std::string(section) + "/" + std::string(key));
        return stored.value(section, key);
    }
    void setValue(std::string_view section, std::string_view key, std::string_view value) override
    {
        stored.setValue(section, key, value);
    }

    MemorySettings stored;
    mutable std::set<std::string> read;
};

// The list has one column, so no stored position can move it: the window reads the position,
// keeps the column first and shown whatever it says, and closing stores the column's real
// position in place of anything else.
TEST_F(MainWindowTest, StoredColumnPositionIsReadAndWrittenBack)
{
    // Stored positions count from 1, so whatever value was read, the column at visual index 0 is
    // written back as 1.
    for (const char* position : {"2", "0", "-1", "x", "1"}) {
        ReadNotingSettings settings;
        settings.setValue("Settings", "Col1", position);
        // A window of its own over these noting settings, destroyed at the end of each pass.
        Main window(AppServices {dialogs_, clipboard_, settings, printers_});
        window.show();
        EXPECT_TRUE(settings.read.contains("Settings/Col1")) << position;
        const QHeaderView* header = window.findChild<QTreeView*>(QStringLiteral("ListView1"))->header();
        EXPECT_EQ(header->visualIndex(0), 0) << position;
        EXPECT_FALSE(header->isSectionHidden(0)) << position;
        // Closing is what writes the position, which is checked right after.
        window.close();
        EXPECT_EQ(stored(settings.stored, "Col1"), "1") << position;
    }
}

// File > Exit through the real quit: the program's event loop ends, and the settings file on
// disk never receives the column, while closing the window writes it.
TEST(MainWindowExit, ExitEndsTheProgramWithoutWritingTheSettingsFile)
{
    QTemporaryDir home;
    // Points user-scope native settings at a temporary home, so the real settings file is
    // untouched. The assertion below confirms the file lands there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString settingsFile = QSettings(QStringLiteral("Tessaly"), QStringLiteral("Tessaly")).fileName();
    ASSERT_TRUE(settingsFile.startsWith(home.path()));
    ScriptedDialogs dialogs;
    FakeClipboard clipboard;
    QtSettingsStore settings;
    FakePrinters printers;
    // Each run builds a window, sets a width worth storing, schedules the action for when the
    // event loop starts, and returns exec's exit code.
    const auto runProgram = [&](const std::function<void(Main&)>& action) {
        Main window(AppServices {dialogs, clipboard, settings, printers});
        window.show();
        window.findChild<QTreeView*>(QStringLiteral("ListView1"))->header()->resizeSection(0, 200);
        QTimer::singleShot(0, &window, [&] { action(window); });
        // A program that does not end is stopped here, and the test fails.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
        return QApplication::exec();
    };

    // Exit must end the loop with 0 rather than the timeout's 7, and must leave no settings file
    // behind.
    EXPECT_EQ(
        runProgram([](Main& window) { window.findChild<QAction*>(QStringLiteral("mnuexit"))->trigger(); }),
        0);
    EXPECT_FALSE(QFile::exists(settingsFile)) << "Exit wrote the settings";

    // Closing the window also ends the loop. This time the file exists and holds the column's
    // position and width.
    EXPECT_EQ(runProgram([](Main& window) { window.close(); }), 0);
    EXPECT_TRUE(QFile::exists(settingsFile));
    EXPECT_EQ(settings.value("Settings", "Col1"), "1");
    EXPECT_TRUE(settings.value("Settings", "ColWidth1").has_value());
}

TEST_F(MainWindowTest, ClosingStoresTheColumnAndQuitsAndExitOnlyQuits)
{
    child<QTreeView>("ListView1")->header()->resizeSection(0, 200);
    window_->close();
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(stored(settings_, "Col1"), "1");
    // The width is stored in twips: 200 pixels times 1440 over the dpi, which is 3000 twips at 96
    // dpi.
    const double twips = 200 * 1440.0 / window_->logicalDpiX();
    EXPECT_DOUBLE_EQ(std::stod(stored(settings_, "ColWidth1").value_or("0")), twips);

    openWindow();
    // Converting the stored twips back at the same dpi gives exactly 200 pixels.
    EXPECT_EQ(child<QTreeView>("ListView1")->header()->sectionSize(0), 200) << "restored after a restart";
    child<QTreeView>("ListView1")->header()->resizeSection(0, 300);
    // Exit quits without storing, so the 300-pixel width never reaches settings and the earlier
    // twips remain.
    window_->findChild<QAction*>(QStringLiteral("mnuexit"))->trigger();
    // Quitting closes the window on its way out; that close stores nothing either.
    window_->close();
    EXPECT_EQ(quits_, 2);
    EXPECT_DOUBLE_EQ(std::stod(stored(settings_, "ColWidth1").value_or("0")), twips);
}

TEST_F(MainWindowTest, SelectFileOffersTheDocumentFiltersAndLoadsTheChoice)
{
    const std::string path = writeFile("people.txt", "ann@example.org");
    dialogs_.chooseNext(path);
    QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);

    ASSERT_EQ(dialogs_.fileRequests.size(), 1u);
    const FileDialogRequest& request = dialogs_.fileRequests[0];
    EXPECT_EQ(request.kind, FileDialogKind::Open);
    EXPECT_EQ(request.preselectedFilter, 1);
    // Entries alternate a caption and its patterns, all joined by |. Patterns within one entry are
    // separated by ;.
    EXPECT_EQ(request.filter,
        "Doc Files (*.doc)|*.doc|Text Files (*.txt)|*.txt|"
        "HTML Files (*.htm,*.html)|*.htm;*.html|PDF Files (*.pdf)|*.pdf|"
        "Rich Text (*.rtf)|*.rtf|Excel Files (*.xls)|*.xls|"
        "Office and OpenDocument (*.docx *.xlsx *.pptx *.odt *.ods *.odp)|"
        "*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp|"
        "Pictures (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.webp)|"
        "*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.bmp;*.gif;*.webp|E-mail Files (*.eml *.mbox "
        "*.msg)|*.eml;*.mbox;*.msg|"
        "Archives and Compressed Files (*.zip *.tar *.tgz *.gz *.bz2 *.xz *.lz *.zst *.7z *.cpio *.a *.iso)|"
        "*.zip;*.tar;*.tgz;*.gz;*.bz2;*.xz;*.lz;*.zst;*.7z;*.cpio;*.a;*.iso|"
        "All Files (*)|*");
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), path);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    EXPECT_TRUE(dialogs_.messages.empty());

    dialogs_.chooseNext(path);
    QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);
    // The second request shows that the dialog reopens at the file chosen before.
    EXPECT_EQ(dialogs_.fileRequests[1].initialName, path) << "the dialog starts at the name chosen last";
}

TEST_F(MainWindowTest, CancelEmptiesTheListAndKeepsDocumentBoxAndCount)
{
    scanDocument("ann@example.org bob@example.org");
    const std::string path = child<QLineEdit>("txtFileScan")->text().toStdString();
    // Cancel in the file dialog empties the list, but the count label is not reset to 0.
    dialogs_.cancelNext();
    QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);

    EXPECT_TRUE(window_->results().empty());
    EXPECT_TRUE(shownAddresses().isEmpty());
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), path);
    EXPECT_EQ(window_->document().path, path);
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("2 Email(s) Extracted."));
}

// A failed load says why and the box keeps naming the document that is still loaded, so the
// next scan cannot read a different document than the one shown.
TEST_F(MainWindowTest, AFileThatCannotBeReadIsReportedAndTheLoadedDocumentStaysNamed)
{
    scanDocument("ann@example.org");
    const std::string loaded = child<QLineEdit>("txtFileScan")->text().toStdString();
    const std::string missing = folder_.filePath(QStringLiteral("gone.txt")).toStdString();
    // A path that was never written, so the load fails with the does-not-exist reason.
    dialogs_.chooseNext(missing);
    QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    const Message& message = dialogs_.messages[0];
    EXPECT_EQ(message.title, "Select File");
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(message.prompt, "Tessaly could not read\r" + missing + "\rThe file does not exist.");
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), loaded);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    EXPECT_TRUE(window_->results().empty()) << "the list is cleared first, as always";
}

// A document damaged half-way gives the text before the damage: it is loaded, and a message says
// that the rest is missing.
TEST_F(MainWindowTest, ADamagedDocumentIsLoadedWithAWarning)
{
    // Word XML cut off inside a second text run. The reader keeps the text up to the cut and joins
    // paragraphs with a newline.
    const std::string cutOff
        = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:body><w:p><w:r><w:t>ann@example.org</w:t></w:r></w:p><w:p><w:r><w:t>b";
    const std::string path = writeFile(
        "damaged.docx", makeZip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", cutOff}}));
    dialogs_.chooseNext(path);
    QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    const Message& message = dialogs_.messages[0];
    EXPECT_EQ(message.title, "Select File");
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(message.prompt,
        "Tessaly could not read all of\r" + path
            + "\rThe document is damaged. The text before the damage was read.");
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), path);
    EXPECT_EQ(window_->document().path, path);
    EXPECT_EQ(window_->document().text, "ann@example.org\nb");
}

TEST_F(MainWindowTest, ADroppedFileIsSelectedAndWebAddressesAreRefused)
{
    const std::string first = writeFile("first.txt", "ann@example.org");
    const std::string second = writeFile("second.txt", "bob@example.org");
    // Unlike DropTest::drop, this lambda returns whether the drag was accepted instead of
    // asserting it, and builds its URLs with QUrl::fromLocalFile.
    const auto drag = [this](const std::vector<std::string>& paths) {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        mime->setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        const bool accepted = enter.isAccepted();
        // A drop is sent only after the enter event is accepted, as in a real drag.
        if (accepted) {
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window_.get(), &drop);
        }
        delete mime;
        return accepted;
    };

    // A web URL is not a local file, so the window must refuse the drag at the enter event.
    auto* web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    delete web;
    EXPECT_TRUE(drag({second}));
    EXPECT_EQ(window_->document().text, "bob@example.org");
    EXPECT_TRUE(drag({first}));
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), first);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    // Dropping never opens the file dialog.
    EXPECT_TRUE(dialogs_.fileRequests.empty());
}

// Linux file names are bytes: a name that is not UTF-8 arrives percent-encoded in the URL.
TEST_F(MainWindowTest, ADroppedFileWhoseNameIsNotUtf8IsLoaded)
{
    const std::string path = folder_.path().toStdString() + "/list\xFF.txt";
    std::ofstream(path, std::ios::binary) << "ann@example.org";
    auto mime = std::make_unique<QMimeData>();
    // The path's bytes are percent-encoded with / kept, so the \xFF byte travels as %FF. The
    // window has to decode the URL back to raw bytes rather than to UTF-8 text.
    mime->setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);

    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(window_->document().path, path);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    // This only checks that the box shows something. Its exact text for the invalid byte is not
    // fixed here.
    EXPECT_FALSE(child<QLineEdit>("txtFileScan")->text().isEmpty());
}

TEST_F(MainWindowTest, ScanFillsTheListCountAndCaption)
{
    // With the .org filter, the .net address is left out. The address repeated in another letter
    // case is listed once, in its first spelling.
    scanDocument("To: Ann@Example.org, bob@example.org; cc ann@example.org and eve@example.net",
        QStringLiteral(".org"));
    EXPECT_EQ(shownAddresses(),
        (QStringList {QStringLiteral("Ann@Example.org"), QStringLiteral("bob@example.org")}));
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("2 Email(s) Extracted."));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Extracting Email Adresses"));
    // The progress bar is back at 0 once the scan finishes.
    EXPECT_EQ(child<QProgressBar>("prg1")->value(), 0);

    child<QLineEdit>("txtDomainCheck")->clear();
    QTest::mouseClick(child<QPushButton>("cmdscan"), Qt::LeftButton);
    // Clearing the filter lets the .net address in, and the two already listed are not added
    // again.
    EXPECT_EQ(shownAddresses().size(), 3) << "a second scan adds to the same list";
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("3 Email(s) Extracted."));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(MainWindowTest, ScanNeedsAFileAndReportsNothingFound)
{
    QTest::mouseClick(child<QPushButton>("cmdscan"), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].prompt, "Please select a file to scan");
    EXPECT_EQ(dialogs_.messages[0].title, "Select a File");

    // A domain text that matches no address gives the no-results message and a count of 0.
    scanDocument("ann@example.org", QStringLiteral("B.CD"));
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].prompt, "No Results found for B.CD\rSee the Help file for Domain Tips");
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("0 Email(s) Extracted."));
}

TEST_F(MainWindowTest, ControlsCarryTheirCaptionsAndTheToolbarItsButtons)
{
    EXPECT_EQ(child<QPushButton>("cmdscan")->text(), QStringLiteral("Start The Scan "));
    EXPECT_EQ(
        child<QPushButton>("cmdopen")->toolTip(), QStringLiteral("Select a file to extract emails from"));
    EXPECT_EQ(child<QTreeView>("ListView1")->toolTip(),
        QStringLiteral("Right Click For Options When List Is Shown.."));
    QStringList captions;
    QStringList tooltips;
    for (QAction* action : child<QToolBar>("Toolbar1")->actions()) {
        captions << action->text();
        tooltips << action->toolTip();
        // Every toolbar action must carry an icon.
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    EXPECT_EQ(
        captions, (QStringList {"Clipboard", "Export CSV", "Export Other", "Options", "Help", "Website"}));
    EXPECT_EQ(tooltips,
        (QStringList {"Copy Results to clipboard", "Export to a CSV file", "Export to a TXT file",
            "Compare Files.", "Help Manual", "Our Website"}));

    // Tab walks the scan controls in their working order.
    QWidget* widget = child<QLineEdit>("txtDomainCheck");
    QStringList order;
    // Seven stops starting from the domain box. Widgets that take no focus or are hidden are
    // skipped, so only real tab stops are counted.
    for (int i = 0; i < 7; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
            widget = widget->nextInFocusChain();
        order << widget->objectName();
    }
    EXPECT_EQ(order,
        (QStringList {"txtDomainCheck", "mailSepOpComma", "mailSepOpLBr", "txtFileScan", "cmdopen", "cmdscan",
            "ListView1"}));
}

} // namespace
} // namespace tessaly::testing

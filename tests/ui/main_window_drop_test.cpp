/*
 * Drives the main window with simulated drag-and-drop of files and folders, and checks what a
 * batch leaves behind: the address list, the count label, the file box, the loaded document, the
 * progress records and the messages gathered by the scripted dialogs. Each test builds files in
 * the fixture's temporary folder, then sends one enter event and one drop event through
 * DropTest::drop. Later tests follow names that are not UTF-8 through Select File, single and
 * batch drops and the command line. The last test covers how a command-line argument becomes the
 * document to open.
 */
#include "document/document_fixtures.h"
#include "document/zip_builder.h"
#include "main_window_fixture.h"
#include "ui/command_line.h"
#include "ui/platform/local_paths.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace tessaly::testing {
namespace {

// Adds drag-and-drop helpers to the window fixture, so every drop goes through the same
// enter-then-drop sequence a file manager produces.
class DropTest : public MainWindowTest {
protected:
    // Drops the paths on the window, as a file manager would.
    void drop(const std::vector<std::string>& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << urlFromPath(path); // keeps every byte of the name, as a file manager's URL does
        mime.setUrls(urls);
        // The window has to accept the enter event before a drop counts. If the drag is refused,
        // the assertion fails the test and returns from this helper before any drop is sent.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &dropped);
    }

    // Creates the folder inside the temporary folder, with any missing parents (inbox for
    // inbox/old), and returns its full path. A folder that already exists is left as it is.
    std::string makeFolder(const std::string& name) const
    {
        const std::string path = folder_.filePath(QString::fromStdString(name)).toStdString();
        std::filesystem::create_directories(path);
        return path;
    }

    // The file box names the document selected last, so tests read it to learn which file a batch
    // ended on.
    QString fileBox() const { return child<QLineEdit>("txtFileScan")->text(); }
};

TEST_F(DropTest, SeveralFilesAndAFolderAreScannedInTurnIntoTheList)
{
    // Seeds the list with one address before the drop. This shows that a batch adds to the
    // existing list and skips addresses already listed whatever their letter case.
    scanDocument("kept@before.org");
    const std::string first = writeFile("first.txt", "ann@example.org, Kept@Before.org");
    makeFolder("inbox/old");
    writeFile("inbox/b.txt", "bob@example.org ANN@example.org");
    const std::string last = writeFile("inbox/old/c.txt", "carl@example.net");

    // One file and one folder are dropped. The folder is walked into its subfolder, so three
    // documents are read, as the three progress updates below confirm.
    drop({first, folder_.filePath(QStringLiteral("inbox")).toStdString()});

    EXPECT_EQ(shownAddresses(),
        (QStringList {"kept@before.org", "ann@example.org", "bob@example.org", "carl@example.net"}));
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("4 Email(s) Extracted."));
    // After a batch, the last document read stays selected, so both the box and the loaded text
    // belong to c.txt rather than to the first item dropped.
    EXPECT_EQ(fileBox().toStdString(), last);
    EXPECT_EQ(window_->document().text, "carl@example.net");
    ASSERT_EQ(dialogs_.progress.size(), 1u);
    const ProgressRecord& progress = *dialogs_.progress.front();
    EXPECT_EQ(progress.caption, "Scanning Documents");
    // Each update holds a label, a zero-based value and a maximum. Three documents give values 0,
    // 1 and 2 out of 3, while the label counts from 1.
    EXPECT_EQ(progress.updates,
        (std::vector<ProgressRecord::Update> {{"Reading first.txt\r1 of 3", 0, 3},
            {"Reading b.txt\r2 of 3", 1, 3}, {"Reading c.txt\r3 of 3", 2, 3}}));
    EXPECT_TRUE(progress.closed);
    EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(DropTest, DomainTextAppliesAndUnreadableFilesAreListedInOneMessage)
{
    const std::string good = writeFile("good.txt", "ann@example.org eve@example.net");
    const std::string missing = folder_.filePath(QStringLiteral("missing.txt")).toStdString();
    // A folder with no files in it yields no documents and no error, so it is absent from the
    // message below.
    const std::string folderAsFile = makeFolder("empty");
    // The link targets a path that is never created, so it is reported the same way as a missing
    // file.
    std::filesystem::create_symlink(folder_.filePath(QStringLiteral("nowhere")).toStdString(),
        folder_.filePath(QStringLiteral("dangling.txt")).toStdString());
    const std::string dangling = folder_.filePath(QStringLiteral("dangling.txt")).toStdString();
    // The domain filter also applies to a batch, so only the good file's .org address is listed.
    child<QLineEdit>("txtDomainCheck")->setText(QStringLiteral(".org"));

    drop({missing, good, dangling, folderAsFile});

    EXPECT_EQ(shownAddresses(), QStringList {"ann@example.org"});
    EXPECT_EQ(fileBox().toStdString(), good);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    // Failures are collected for the whole batch and shown once, in drop order. The header is
    // followed by a blank line, and each further entry is separated by \r.
    EXPECT_EQ(dialogs_.messages[0].prompt,
        "Tessaly could not read 2 files:\r\r" + missing + ": The file does not exist.\r" + dangling
            + ": The file does not exist.");
    EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::Exclamation);
}

// An archive in a dropped folder gives its members' addresses; a picture without text in the folder
// is no trouble, while a damaged document is listed.
TEST_F(DropTest, AFolderWithAnArchiveAndAPictureWithoutText)
{
    makeFolder("inbox");
    writeFile("inbox/letters.zip", makeZip({{"a.txt", "ann@example.org"}, {"old/b.txt", "bob@example.org"}}));
    // The blank scan has no readable text, yet inside a folder it raises no message. Only the
    // damaged PDF is reported.
    std::filesystem::copy_file(documentFixtures() / "scans" / "blank-scan.pdf",
        folder_.filePath(QStringLiteral("inbox/blank-scan.pdf")).toStdString());
    // A PDF header with a tiny body that refers to an object 9 it never defines, so reading the
    // file fails.
    const std::string broken = writeFile("inbox/broken.pdf", "%PDF-1.4\n1 0 obj << /Pages 9 0 R >>\n");

    drop({folder_.filePath(QStringLiteral("inbox")).toStdString()});

    EXPECT_EQ(shownAddresses(), (QStringList {"ann@example.org", "bob@example.org"}));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    // Only the start of the message is fixed. The reason after the path comes from the PDF reader,
    // so rfind at position 0 checks just the prefix.
    EXPECT_EQ(
        dialogs_.messages[0].prompt.rfind("Tessaly could not read this file:\r\r" + broken + ": ", 0), 0u)
        << dialogs_.messages[0].prompt;
}

// One dropped archive is selected as one document: its members' text in member order.
TEST_F(DropTest, ADroppedArchiveIsOneDocument)
{
    const std::string zip
        = writeFile("letters.zip", makeZip({{"b.txt", "bob@example.org"}, {"old/a.txt", "ann@example.org"}}));

    // A single archive is loaded like one file rather than expanded into a batch. The box names
    // the archive itself, and the members' texts are joined by a newline.
    drop({zip});

    EXPECT_EQ(fileBox().toStdString(), zip);
    EXPECT_EQ(window_->document().text, "bob@example.org\nann@example.org");
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(DropTest, CancelStopsAfterTheDocumentsAlreadyScanned)
{
    const std::string a = writeFile("a.txt", "ann@example.org");
    const std::string b = writeFile("b.txt", "bob@example.org");
    const std::string c = writeFile("c.txt", "carl@example.org");
    dialogs_.cancelProgressAfter(2); // Cancel is pressed while b.txt is read

    drop({a, b, c});

    // The cancel lands before b.txt's addresses are added, so one address is listed and a.txt
    // stays selected. Two updates were recorded before the cancel.
    EXPECT_EQ(shownAddresses(), QStringList {"ann@example.org"});
    EXPECT_EQ(fileBox().toStdString(), a);
    EXPECT_EQ(child<QLabel>("lblscancount")->text(), QStringLiteral("1 Email(s) Extracted."));
    EXPECT_EQ(dialogs_.progress.front()->updates.size(), 2u);
    EXPECT_TRUE(dialogs_.progress.front()->closed);
}

TEST_F(DropTest, TheExtractionLimitEndsTheBatchWithOneMessage)
{
    // With a limit of 3, a.txt gives two addresses and b.txt reaches the limit with its first.
    // c.txt is never read, which is why only two progress updates exist.
    child<QLineEdit>("txtmailcount")->setText(QStringLiteral("3"));
    const std::string a = writeFile("a.txt", "a1@x.org a2@x.org");
    const std::string b = writeFile("b.txt", "b1@x.org b2@x.org");
    const std::string c = writeFile("c.txt", "c1@x.org");

    drop({a, b, c});

    EXPECT_EQ(shownAddresses(), (QStringList {"a1@x.org", "a2@x.org", "b1@x.org"}));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, std::optional<std::string>("Extraction limit"));
    EXPECT_EQ(dialogs_.progress.front()->updates.size(), 2u);
}

// A Linux file name is bytes, not text: an old Latin-1 name is no valid UTF-8, and every way into
// the window must open it by its own bytes and show it with a replacement for what is not text.
TEST_F(DropTest, ANameThatIsNotUtf8OpensOnEveryPath)
{
    const std::string folder = folder_.path().toStdString();
    const std::string latin1 = folder + "/caf\xE9.txt"; // "café" in Latin-1
    std::ofstream(latin1, std::ios::binary) << "ann@example.org";
    // The box shows the byte that is not text as U+FFFD, while the document path keeps the
    // original bytes.
    const QString shown = QString::fromStdString(folder) + QStringLiteral("/caf\uFFFD.txt");

    // Select File
    dialogs_.chooseNext(latin1);
    QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);
    EXPECT_EQ(window_->document().path, latin1);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    EXPECT_EQ(fileBox(), shown);

    // One file dropped
    writeFile("other.txt", "x@y.org");
    // Loading another file first makes the next drop a real change of document, so the checks
    // after it cannot pass on what Select File left behind.
    drop({folder + "/other.txt"});
    drop({latin1});
    EXPECT_EQ(window_->document().path, latin1);
    EXPECT_EQ(fileBox(), shown);

    // Several, and a folder with such a name
    const std::string inner = folder + "/d\xFCr";
    std::filesystem::create_directories(inner);
    std::ofstream(inner + "/b\xE4r.txt", std::ios::binary) << "bob@example.org";
    drop({latin1, inner});
    EXPECT_EQ(shownAddresses(), (QStringList {"ann@example.org", "bob@example.org"}));
    // The folder's file is read last, so its byte-exact path is the document left selected.
    EXPECT_EQ(window_->document().path, inner + "/b\xE4r.txt");
    EXPECT_EQ(dialogs_.messages.size(), 0u);

    // "tessaly FILE", as a file manager's Open With runs it
    EXPECT_EQ(documentToOpen({"tessaly", latin1}), latin1);

    // QTemporaryDir cannot name these to remove them.
    std::filesystem::remove(latin1);
    std::filesystem::remove_all(inner);
}

// With nothing after the program name, documentToOpen gives no value. A relative argument is made
// absolute against the current directory. "--" lets a name that starts with a dash count as a
// file. A leading "./" is dropped, and the bytes after it are kept whether or not they are valid
// UTF-8.
TEST(CommandLine, TheFirstPlainArgumentIsTheDocumentToOpen)
{
    const auto open = [](std::vector<std::string> arguments) { return documentToOpen(arguments); };
    EXPECT_EQ(open({"tessaly"}), std::nullopt);
    EXPECT_EQ(open({"tessaly", "/home/ann/report.pdf"}), "/home/ann/report.pdf");
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(open({"tessaly", "--", "-odd name.txt"}), here + "/-odd name.txt");
    EXPECT_EQ(open({"tessaly", "caf\xc3\xa9.txt"}), here + "/caf\xc3\xa9.txt");
    EXPECT_EQ(open({"tessaly", "./old/caf\xe9.txt"}), here + "/old/caf\xe9.txt"); // Latin-1, kept as bytes
}

} // namespace
} // namespace tessaly::testing

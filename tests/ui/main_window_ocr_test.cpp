// Select File on scanned documents: the load runs off the user-interface thread and, while OCR
// reads its pages, shows a progress dialog that can cancel it.
#include "main_window_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tessaly::testing {
namespace {

// Finds a scanned sample under TESSALY_TEST_DATA, or under tests/data relative to the working
// directory when the variable is unset.
std::string scan(const char* name)
{
    const char* root = std::getenv("TESSALY_TEST_DATA");
    return (std::filesystem::path(root ? root : "tests/data") / "document" / "scans" / name).string();
}

class MainWindowOcrTest : public MainWindowTest {
protected:
    // Queues the path as the file dialog's answer and presses Select File, so the load goes
    // through the button a user clicks.
    void selectFile(const std::string& path)
    {
        dialogs_.chooseNext(path);
        QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);
    }
};

TEST_F(MainWindowOcrTest, AScannedPictureIsReadWithItsProgressShown)
{
    selectFile(writeFile("typed.txt", "ann@example.org"));
    // A plain text file loads without a progress dialog, so the single dialog counted below
    // belongs to the scanned picture.
    EXPECT_TRUE(dialogs_.progress.empty()) << "a typed document needs no progress dialog";

    const std::string path = scan("two-pages.tif");
    selectFile(path);
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), path);
    EXPECT_THAT(window_->document().text, ::testing::HasSubstr("olga-fischer@post.example.de"));

    ASSERT_EQ(dialogs_.progress.size(), 1u);
    const ProgressRecord& progress = *dialogs_.progress[0];
    EXPECT_EQ(progress.caption, "Select File");
    // A reader slow to start may show the bytes read first.
    const auto firstPage = std::find_if(progress.updates.begin(), progress.updates.end(),
        [](const auto& update) { return update.label.find("by OCR") != std::string::npos; });
    ASSERT_NE(firstPage, progress.updates.end());
    // The OCR label names the file, then the page after \r. The maximum is the page count.
    EXPECT_EQ(firstPage->label, "Reading two-pages.tif by OCR\rPage 1 of 2");
    EXPECT_EQ(firstPage->maximum, 2);
    EXPECT_TRUE(progress.closed);
}

TEST_F(MainWindowOcrTest, CancelKeepsTheDocumentThatWasLoaded)
{
    const std::string typed = writeFile("typed.txt", "ann@example.org");
    selectFile(typed);
    // Cancel is pressed at the first progress update, so the picture never becomes the document.
    // The text file stays loaded and no message appears.
    dialogs_.cancelProgressAfter(1);
    selectFile(scan("two-pages.tif"));

    EXPECT_TRUE(dialogs_.messages.empty()) << "a cancel is not reported";
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), typed);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    ASSERT_EQ(dialogs_.progress.size(), 1u);
    EXPECT_TRUE(dialogs_.progress[0]->closed);
}

TEST_F(MainWindowOcrTest, ASlowDocumentShowsProgressAndCancelEndsItsReader)
{
    const std::string typed = writeFile("typed.txt", "ann@example.org");
    selectFile(typed);
    // A document on which the reader makes no progress, as a hostile one may.
    ::setenv("TESSALY_READER_TEST_FAULTS", "1", 1);
    const std::string stalling = writeFile("stalling.pdf", "#reader-test:stall\n%PDF-1.4\n");
    // Cancel at the first update ends the stalled load, as the one before it was ended.
    dialogs_.cancelProgressAfter(1);
    selectFile(stalling);
    ::unsetenv("TESSALY_READER_TEST_FAULTS");

    EXPECT_TRUE(dialogs_.messages.empty()) << "a cancel is not reported";
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), typed);
    EXPECT_EQ(window_->document().text, "ann@example.org");
    ASSERT_EQ(dialogs_.progress.size(), 1u);
    const ProgressRecord& progress = *dialogs_.progress[0];
    EXPECT_EQ(progress.caption, "Select File");
    ASSERT_FALSE(progress.updates.empty());
    // Only the label's first line is checked, as a prefix. What follows \r is not fixed by this
    // test.
    EXPECT_EQ(progress.updates.front().label.rfind("Reading stalling.pdf\r", 0), 0u)
        << progress.updates.front().label;
    EXPECT_TRUE(progress.closed);

    // The window reads on with a new reader.
    const std::string page = writeFile("page.html", "<p>bob@example.org</p>");
    selectFile(page);
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), page);
    EXPECT_THAT(window_->document().text, ::testing::HasSubstr("bob@example.org"));
}

TEST_F(MainWindowOcrTest, AReaderThatCrashesCostsOnlyItsDocument)
{
    const std::string typed = writeFile("typed.txt", "ann@example.org");
    selectFile(typed);
    ::setenv("TESSALY_READER_TEST_FAULTS", "1", 1);
    const std::string crashing = writeFile("crashing.pdf", "#reader-test:crash\n%PDF-1.4\n");
    // The reader stops on this file. The window reports it in one message, with the path between
    // \r separators, and keeps the earlier document loaded.
    selectFile(crashing);
    ::unsetenv("TESSALY_READER_TEST_FAULTS");

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].prompt,
        "Tessaly could not read\r" + crashing + "\rThe reader stopped unexpectedly.");
    EXPECT_EQ(child<QLineEdit>("txtFileScan")->text().toStdString(), typed);
    EXPECT_EQ(window_->document().text, "ann@example.org");
}

TEST_F(MainWindowOcrTest, AScanWithoutTextIsReported)
{
    const std::string path = scan("blank-scan.pdf");
    // Selected on its own, a scan without text produces a message, unlike the same file inside a
    // dropped folder.
    selectFile(path);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].prompt,
        "Tessaly could not read\r" + path + "\rThe document holds no text that could be read.");
}

} // namespace
} // namespace tessaly::testing

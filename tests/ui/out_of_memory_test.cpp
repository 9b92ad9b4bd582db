// Commands that run out of memory. Every allocation of this program comes through the
// operator new below, which can be told to fail for large blocks.
#include "compare/windows/frmcompare_and_add.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

namespace {
// Allocations of at least this many bytes fail; 0 lets every allocation through.
std::atomic<std::size_t> failFrom {0};
// Every allocation fails on threads other than the window's.
std::atomic<bool> failOffTheWindowsThread {false};
// Set before main() runs, on the thread that runs the window.
const std::thread::id windowsThread = std::this_thread::get_id();
} // namespace

void* operator new(std::size_t size)
{
    const std::size_t limit = failFrom.load();
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (failOffTheWindowsThread.load() && std::this_thread::get_id() != windowsThread)
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace tessaly::testing {
namespace {

// While it lives, large allocations fail.
class LargeAllocationsFail {
public:
    LargeAllocationsFail() { failFrom = 64 * 1024; }
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
    ~LargeAllocationsFail() { failFrom = 0; }
};

// While it lives, the loading threads the window starts run out of memory at once.
class LoadingThreadsFail {
public:
    LoadingThreadsFail() { failOffTheWindowsThread = true; }
    LoadingThreadsFail(const LoadingThreadsFail&) = delete;
    LoadingThreadsFail& operator=(const LoadingThreadsFail&) = delete;
    ~LoadingThreadsFail() { failOffTheWindowsThread = false; }
};

// Drops the paths on the window, as a file manager would; false when the window refuses them.
bool drop(QWidget& window, const std::vector<std::string>& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    return true;
}

std::string manyAddresses(const char* domain)
{
    std::string text;
    for (int i = 0; i < 8000; ++i)
        text += "user" + std::to_string(i) + "@" + domain + " ";
    return text;
}

bool saysOutOfMemory(const Message& message)
{
    return message.title == "Out of memory" && message.prompt.find("not enough memory") != std::string::npos;
}

TEST_F(MainWindowTest, AScanThatRunsOutOfMemorySaysSoAndKeepsTheListAndDocument)
{
    scanDocument(manyAddresses("example.org"));
    ASSERT_EQ(window_->results().count(), 8000u);
    const std::string document = window_->document().text;
    dialogs_.messages.clear();

    {
        const LargeAllocationsFail fail;
        QTest::mouseClick(child<QPushButton>("cmdscan"), Qt::LeftButton);
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(saysOutOfMemory(dialogs_.messages[0])) << dialogs_.messages[0].prompt;
    EXPECT_EQ(window_->results().count(), 8000u);
    EXPECT_EQ(shownAddresses().size(), 8000);
    EXPECT_EQ(window_->document().text, document);

    // A document too large to load leaves the loaded one in place.
    dialogs_.messages.clear();
    const std::string larger = writeFile("larger.txt", manyAddresses("example.net"));
    {
        const LargeAllocationsFail fail;
        window_->selectFile(larger);
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(window_->document().text, document);
    EXPECT_NE(child<QLineEdit>("txtFileScan")->text().toStdString(), larger);
}

TEST_F(MainWindowTest, AnExportThatRunsOutOfMemorySaysSoAndWritesNothing)
{
    scanDocument(manyAddresses("example.org"));
    dialogs_.messages.clear();
    const std::string target = writeFile("export.txt", "old");
    dialogs_.chooseNext(target);
    {
        const LargeAllocationsFail fail;
        QAction* txt = child<QToolBar>("Toolbar1")->findChild<QAction*>(QStringLiteral("txt"));
        QTest::mouseClick(child<QToolBar>("Toolbar1")->widgetForAction(txt), Qt::LeftButton);
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(saysOutOfMemory(dialogs_.messages[0])) << dialogs_.messages[0].prompt;
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(window_->results().count(), 8000u);
}

// The walk through a large folder or the scan runs out of memory on the window's thread, the
// loads on the loading thread: either way the drop ends with a message, the list, file box and
// document as they were, and the window takes the next drop.
TEST_F(MainWindowTest, ADropThatRunsOutOfMemorySaysSoAndKeepsTheList)
{
    scanDocument("kept@before.org");
    const std::string document = window_->document().text;
    const QString fileBox = child<QLineEdit>("txtFileScan")->text();
    const std::filesystem::path large = folder_.filePath(QStringLiteral("large")).toStdString();
    std::filesystem::create_directory(large);
    for (int i = 0; i < 2500; ++i)
        std::ofstream(large / ("n" + std::to_string(i) + ".txt")) << "ann@example.org";
    const std::vector<std::string> twoFiles
        = {writeFile("first.txt", "bob@example.org"), writeFile("second.txt", "carl@example.org")};

    // Small enough to be read, with more addresses than the list can take in.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "u" + std::to_string(i) + "@x.io ";
    const std::string manyAddresses = writeFile("many.txt", many);

    const struct {
        const char* failing;
        std::vector<std::string> paths;
        bool onLoadingThread;
    } cases[] = {
        {"the walk through a large folder", {large.string()}, false},
        {"the loads", twoFiles, true},
        {"the scan, after a first document", {twoFiles[0], manyAddresses}, false},
    };
    for (const auto& c : cases) {
        dialogs_.messages.clear();
        {
            std::optional<LargeAllocationsFail> walkFails;
            std::optional<LoadingThreadsFail> loadsFail;
            if (c.onLoadingThread)
                loadsFail.emplace();
            else
                walkFails.emplace();
            ASSERT_TRUE(drop(*window_, c.paths)) << c.failing;
        }
        ASSERT_EQ(dialogs_.messages.size(), 1u) << c.failing;
        EXPECT_TRUE(saysOutOfMemory(dialogs_.messages[0])) << dialogs_.messages[0].prompt;
        EXPECT_EQ(shownAddresses(), QStringList {"kept@before.org"}) << c.failing;
        EXPECT_EQ(window_->results().count(), 1u) << c.failing;
        EXPECT_EQ(child<QLineEdit>("txtFileScan")->text(), fileBox) << c.failing;
        EXPECT_EQ(window_->document().text, document) << c.failing;
    }

    // One file dropped is loaded as Select File does, by the same loading thread.
    dialogs_.messages.clear();
    {
        const LoadingThreadsFail loadsFail;
        ASSERT_TRUE(drop(*window_, {twoFiles[0]}));
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(saysOutOfMemory(dialogs_.messages[0])) << dialogs_.messages[0].prompt;
    EXPECT_EQ(window_->document().text, document);

    dialogs_.messages.clear();
    ASSERT_TRUE(drop(*window_, twoFiles));
    // Select File empties the list as it starts.
    EXPECT_EQ(shownAddresses(), (QStringList {"bob@example.org", "carl@example.org"}));
}

// The pane holds a list loaded before, which a load that fails must not leave behind: the
// pane then shows no list rather than one that is not the file named above it.
TEST_F(MainWindowTest, AListFileThatRunsOutOfMemorySaysSoAndLeavesThePaneEmpty)
{
    frmcompare_and_add window(AppServices {dialogs_, clipboard_, settings_, printers_});
    window.show();
    const QAbstractItemModel* pane = window.findChild<QListView*>(QStringLiteral("List1"))->model();
    auto* browse = window.findChild<QAbstractButton*>(QStringLiteral("cmdbrowsemaster"));
    dialogs_.chooseNext(writeFile("before.txt", "a@example.org\r\nb@example.org\r\nc@example.org\r\n"));
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(pane->rowCount(), 3);
    ASSERT_TRUE(dialogs_.messages.empty());

    std::string lines;
    for (int i = 0; i < 8000; ++i)
        lines += "user" + std::to_string(i) + "@example.org\r\n";
    dialogs_.chooseNext(writeFile("master.txt", lines));
    {
        const LargeAllocationsFail fail;
        QTest::mouseClick(browse, Qt::LeftButton);
    }
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(saysOutOfMemory(dialogs_.messages.back())) << dialogs_.messages.back().prompt;
    EXPECT_EQ(pane->rowCount(), 0);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblmastercount"))->text(), QString());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace tessaly::testing

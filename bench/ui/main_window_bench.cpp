// Times the main window the way a user drives it, on Qt's offscreen platform:
//   1. start to a shown main window;
//   2. Select File plus Start The Scan on 15 copies of the shared corpus (about 100 MB, read
//      from the page cache), against `rg -o` with the same pattern on the same file;
//   3. a scan that keeps one million distinct addresses, until the list is filled and shown.
// Run by hand: build/bench/main_window_bench [corpus file]
#include "document/document_loader.h"
#include "support/scripted_dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tessaly::AppServices;
using tessaly::Main;
using namespace tessaly::testing;

constexpr int kRounds = 5;
constexpr const char* kPattern = "[a-zA-Z0-9-_.]+@[a-zA-Z0-9-_.]+\\.[a-zA-Z0-9]+";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of `kRounds` timed runs of `run`, after `prepare` (untimed) before each.
double bestOf(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        prepare();
        const Clock::time_point start = Clock::now();
        run();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

struct Services {
    ScriptedDialogs dialogs;
    FakeClipboard clipboard;
    MemorySettings settings;
    FakePrinters printers;
    AppServices all() { return AppServices {dialogs, clipboard, settings, printers}; }
};

// Lets the window lay out and paint what a command changed.
void showChanges(Main& window)
{
    QCoreApplication::processEvents();
    window.findChild<QTreeView*>(QStringLiteral("ListView1"))->viewport()->repaint();
}

std::string joinedCopies(const std::string& corpus, int copies, const QTemporaryDir& folder)
{
    std::ifstream in(corpus, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) {
        std::fprintf(stderr, "cannot read %s\n", corpus.c_str());
        std::exit(1);
    }
    const std::string path = folder.filePath(QStringLiteral("joined.txt")).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies; ++i)
        out << text;
    return path;
}

std::string millionAddresses(const QTemporaryDir& folder)
{
    const std::string path = folder.filePath(QStringLiteral("million.txt")).toStdString();
    std::ofstream out(path, std::ios::binary);
    char line[64];
    for (int i = 0; i < 1'000'000; ++i) {
        const int length
            = std::snprintf(line, sizeof line, "Contact: person%d@host%d.example.org\n", i, i % 977);
        out.write(line, length);
    }
    return path;
}

double ripgrepSeconds(const std::string& path, int& matches)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QProcess rg;
        const Clock::time_point start = Clock::now();
        rg.start(QStringLiteral("rg"),
            {QStringLiteral("-o"), QLatin1String(kPattern), QString::fromStdString(path)});
        rg.waitForFinished(-1);
        const QByteArray output = rg.readAllStandardOutput();
        best = std::min(best, secondsSince(start));
        matches = static_cast<int>(output.count('\n'));
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    const Clock::time_point processStart = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Services services;
    auto window = std::make_unique<Main>(services.all());
    window->show();
    showChanges(*window);
    const double startSeconds = secondsSince(processStart);
    window->setQuitHandler([] {});

    const std::string corpus = argc > 1 ? argv[1] : "/work/shared/bench/input-text.txt";
    QTemporaryDir folder;
    const std::string joined = joinedCopies(corpus, 15, folder);
    const std::string million = millionAddresses(folder);
    auto* fileBox = window->findChild<QLineEdit*>(QStringLiteral("txtFileScan"));
    auto* domainBox = window->findChild<QLineEdit*>(QStringLiteral("txtDomainCheck"));

    // Select File plus Start The Scan on the joined corpus.
    domainBox->clear();
    const double ourSeconds = bestOf([] {},
        [&] {
            services.dialogs.chooseNext(joined);
            window->cmdopen_Click();
            window->cmdscan_Click();
            showChanges(*window);
        });
    const std::size_t corpusEntries = window->results().count();
    // How much of that is reading the file into memory, for comparison.
    const double loadSeconds = bestOf([] {}, [&] { (void)tessaly::loadDocumentText(joined); });
    int rgMatches = 0;
    const double rgSeconds = ripgrepSeconds(joined, rgMatches);

    // One million distinct addresses, all kept by the domain text, in a window that has not
    // scanned before, as after a start.
    std::unique_ptr<Main> fresh;
    const double millionSeconds = bestOf(
        [&] {
            fresh.reset();
            fresh = std::make_unique<Main>(services.all());
            fresh->setQuitHandler([] {});
            fresh->show();
            fresh->selectFile(million);
            fresh->findChild<QLineEdit*>(QStringLiteral("txtDomainCheck"))->setText(QStringLiteral(".org"));
            showChanges(*fresh);
        },
        [&] {
            fresh->cmdscan_Click();
            showChanges(*fresh);
        });
    const auto* view = fresh->findChild<QTreeView*>(QStringLiteral("ListView1"));
    const auto* countLabel = fresh->findChild<QLabel*>(QStringLiteral("lblscancount"));

    std::printf("start to a shown main window:         %8.3f s  (target <= 0.300 s)\n", startSeconds);
    std::printf("Select File + scan, 15 copies (%.0f MB): %8.3f s  (%zu entries, file box %s)\n",
        static_cast<double>(QFileInfo(QString::fromStdString(joined)).size()) / 1e6, ourSeconds,
        corpusEntries, fileBox->text().isEmpty() ? "empty" : "set");
    std::printf("  of which reading the file:          %8.3f s\n", loadSeconds);
    std::printf("rg -o on the same file:               %8.3f s  (%d matches)\n", rgSeconds, rgMatches);
    std::printf("ratio ours / rg:                      %8.2f    (target <= 0.33)\n", ourSeconds / rgSeconds);
    std::printf("scan keeping 1,000,000 addresses:     %8.3f s  (%d rows shown, \"%s\"; target <= 1 s)\n",
        millionSeconds, view->model()->rowCount(), countLabel->text().toUtf8().constData());
    return 0;
}

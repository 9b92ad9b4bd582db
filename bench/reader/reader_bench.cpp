// Timed driver for the readers, run by hand:
//   reader_bench [--files=N] [--repeats=N] [--baseline=PROGRAM]
// What reading each document in a confined reader costs: N small documents that need a parser
// (copies of the test fixtures' docx, PDF, HTML, RTF, OpenDocument and mail files, 2,000 by
// default) are read on one thread per core, in this process with the document loader and
// through a pool of one reader per core, alternating so that the machine's load affects both
// alike. With --baseline, tessaly-extract of this build is also timed on the same folder
// against PROGRAM, a tessaly-extract built without readers. Each figure is the best of the
// repeats; the ratios are the readers' over the in-process figure.
#include "document/document_loader.h"
#include "engine/address_recognizer.h"
#include "reader/reader_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaly::DocumentText;
using Clock = std::chrono::steady_clock;

constexpr const char* kFixtures[] = {"letter.docx", "letter.pdf", "letter.html", "letter.rtf", "letter.odt",
    "mail-quoted-printable.eml", "contacts.xlsx"};

// Reads every file on one thread per core with `read`; the seconds it took and the addresses found.
std::pair<double, std::size_t> readAll(
    const std::vector<std::string>& files, const std::function<DocumentText(const std::string&)>& read)
{
    std::atomic<std::size_t> next {0};
    std::atomic<std::size_t> found {0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(std::thread::hardware_concurrency(), 1u); ++i)
        threads.emplace_back([&] {
            for (std::size_t at; (at = next.fetch_add(1)) < files.size();) {
                const DocumentText text = read(files[at]);
                if (text.ok)
                    found += tessaly::findAddresses(text.text).size();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    return {std::chrono::duration<double>(Clock::now() - start).count(), found.load()};
}

double runProgram(const std::string& program, const std::string& folder)
{
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execl(program.c_str(), program.c_str(), "--all", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::waitpid(child, nullptr, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[])
{
    std::size_t count = 2000;
    int repeats = 3;
    std::string baseline;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--files="))
            count = std::stoul(argument.substr(8));
        else if (argument.starts_with("--repeats="))
            repeats = std::stoi(argument.substr(10));
        else if (argument.starts_with("--baseline="))
            baseline = argument.substr(11);
    }
    const fs::path fixtures = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "document";
    const fs::path folder
        = fs::temp_directory_path() / ("tessaly-reader-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path source = fixtures / kFixtures[i % std::size(kFixtures)];
        const fs::path copy = folder / (std::to_string(i) + "-" + source.filename().string());
        fs::copy_file(source, copy);
        files.push_back(copy.string());
    }

    tessaly::LoadOptions options;
    options.readByOcr = false;
    tessaly::ReaderPoolSettings settings;
    settings.readers = std::max(std::thread::hardware_concurrency(), 1u);
    tessaly::ReaderPool pool(settings);
    pool.readFile(files.front(), options); // starts a reader: a run's one-time cost is not the point

    double inProcess = 1e9;
    double readers = 1e9;
    double extract = 1e9;
    double base = 1e9;
    for (int r = 0; r < repeats; ++r) {
        const auto [own, ownFound] = readAll(
            files, [&](const std::string& path) { return tessaly::loadDocumentText(path, options); });
        const auto [pooled, pooledFound]
            = readAll(files, [&](const std::string& path) { return pool.readFile(path, options); });
        if (ownFound != pooledFound)
            std::printf("the readers found %zu addresses, the loader %zu\n", pooledFound, ownFound);
        inProcess = std::min(inProcess, own);
        readers = std::min(readers, pooled);
        if (!baseline.empty()) {
            extract = std::min(extract, runProgram(TESSALY_EXTRACT_PROGRAM, folder.string()));
            base = std::min(base, runProgram(baseline, folder.string()));
        }
    }
    std::printf("%zu small documents, %u threads: in process %.3f s (%.0f files/s), in readers %.3f s "
                "(%.0f files/s): ratio %.2f\n",
        files.size(), settings.readers, inProcess, files.size() / inProcess, readers, files.size() / readers,
        readers / inProcess);
    if (!baseline.empty())
        std::printf("tessaly-extract --all: this build %.3f s, %s %.3f s: ratio %.2f\n", extract,
            baseline.c_str(), base, extract / base);
    fs::remove_all(folder);
    return 0;
}

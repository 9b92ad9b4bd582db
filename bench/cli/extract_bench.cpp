// Timed driver for tessaly-extract, run by hand:
//   extract_bench [--only=small|big|mixed] [--big-mb=N] [--big-dense] [--repeats=N] [work folder]
// Generates its inputs in a temporary folder (removed at the end) and times, in one run and on
// the same files, alternating with its peers so that the machine's load affects both alike:
//   small: 10,000 text files of 10 kB against `LC_ALL=C grep -rhoaE PATTERN DIR | sort -u`
//          and `rg -o PATTERN DIR`;
//   big:   one plain text file of 2 GiB (copies of the shared corpus, TESSALY_BENCH_CORPUS) against
//          `cat FILE > /dev/null`, with the peak memory;
//   mixed: 200 documents of every format the loader reads (copies of the test fixtures):
//          files per second and the processor time over the wall time (2.0: both cores busy).
// Each figure is the best of the repeats; the ratios are ours over the peer's.
#include "bench/command_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaly::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kPattern = "[a-zA-Z0-9._-]+@[a-zA-Z0-9._-]+\\.[a-zA-Z0-9]+";

// Text with words, punctuation, line breaks and about one address in every 150 bytes, drawn
// from a few thousand names so that most are repeats.
class TextMaker {
public:
    explicit TextMaker(unsigned seed)
        : random_(seed)
    {
    }

    void append(std::string& out, std::size_t size)
    {
        static const char* const words[]
            = {"the", "meeting", "report", "please", "send", "to", "and", "Regards,", "contact:", "invoice",
                "attached", "x", "from", "cc", "mail", "2024-05-01", "(see", "below)"};
        const std::size_t end = out.size() + size;
        while (out.size() < end) {
            if (random_() % 20 == 0) {
                out += "user" + std::to_string(random_() % 5000) + ".name@host"
                    + std::to_string(random_() % 300) + ".example.com";
            } else {
                out += words[random_() % std::size(words)];
            }
            out += random_() % 12 == 0 ? '\n' : ' ';
        }
        out.resize(end);
    }

private:
    std::mt19937 random_;
};

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Writes the new inputs out before anything is timed: writing them back while the
// commands run would slow whichever command it overlapped.
void settle()
{
    ::sync();
}

void benchSmall(const std::string& extract, const fs::path& work, int repeats)
{
    const fs::path dir = work / "small";
    fs::create_directories(dir);
    TextMaker maker(1);
    for (int i = 0; i < 10000; ++i) {
        const fs::path sub = dir / ("d" + std::to_string(i / 500));
        fs::create_directories(sub);
        std::string text;
        maker.append(text, 10000);
        writeFile(sub / ("f" + std::to_string(i) + ".txt"), text);
    }
    settle();
    Best ours;
    Best grep;
    Best rg;
    for (int r = 0; r < repeats; ++r) {
        ours.add(runCommand({extract, dir.string()}));
        grep.add(shell("LC_ALL=C grep -rhoaE '" + std::string(kPattern) + "' " + quoted(dir) + " | sort -u"));
        rg.add(runCommand({"rg", "-o", kPattern, dir.string()}));
    }
    std::printf("small (10,000 files, 100 MB): tessaly-extract %.3f s, grep|sort -u %.3f s, rg -o %.3f s\n",
        ours.best.seconds, grep.best.seconds, rg.best.seconds);
    std::printf("  ratio to grep|sort -u: %.2f (target <= 1.0), ratio to rg -o: %.2f (target <= 0.6)\n",
        ours.best.seconds / grep.best.seconds, ours.best.seconds / rg.best.seconds);
    printLoad();
}

void benchBig(
    const std::string& extract, const fs::path& work, int repeats, std::size_t megabytes, bool dense)
{
    // Copies of the shared corpus (prose with an address now and then), or with --big-dense
    // generated text with an address in every 150 bytes.
    const char* corpusSetting = std::getenv("TESSALY_BENCH_CORPUS");
    const fs::path corpus
        = corpusSetting != nullptr ? fs::path(corpusSetting) : fs::path(TESSALY_DEFAULT_CORPUS);
    std::string sample;
    if (!dense) {
        std::ifstream in(corpus, std::ios::binary);
        sample.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (sample.empty())
            std::printf("big: no corpus at %s, generating dense text instead\n", corpus.c_str());
    }
    const fs::path file = work / "big.txt";
    {
        std::ofstream out(file, std::ios::binary);
        TextMaker maker(2);
        std::string chunk;
        const std::size_t total = megabytes << 20;
        for (std::size_t written = 0; written < total; written += chunk.size()) {
            chunk.clear();
            if (sample.empty())
                maker.append(chunk, std::min<std::size_t>(1 << 20, total - written));
            else
                chunk = sample.substr(0, std::min(sample.size(), total - written));
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    settle();
    Best ours;
    Best cat;
    for (int r = 0; r < repeats; ++r) {
        cat.add(shell("cat " + quoted(file) + " > /dev/null"));
        ours.add(runCommand({extract, file.string()}));
    }
    std::printf("big (%zu MiB plain text, %s): tessaly-extract %.3f s (peak %ld KiB), cat %.3f s\n",
        megabytes, sample.empty() ? "dense" : "corpus copies", ours.best.seconds, ours.best.peakKiB,
        cat.best.seconds);
    std::printf("  ratio to cat: %.2f (target <= 1.5), peak memory %.1f MiB (target <= 64)\n",
        ours.best.seconds / cat.best.seconds, ours.best.peakKiB / 1024.0);
    printLoad();
    fs::remove(file);
}

void benchMixed(const std::string& extract, const fs::path& work, int repeats, const fs::path& fixtures)
{
    const fs::path dir = work / "mixed";
    fs::create_directories(dir);
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(fixtures))
        if (entry.is_regular_file() && entry.path().extension() != ".sh"
            && entry.path().filename().string().find("locked") == std::string::npos)
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        std::printf("mixed: no fixtures in %s\n", fixtures.c_str());
        return;
    }
    // The text formats get half a megabyte of generated text more, so that reading takes
    // long enough for the processors to share it; the other formats are copied as they are.
    TextMaker maker(3);
    for (int i = 0; i < 200; ++i) {
        const fs::path& source = sources[static_cast<std::size_t>(i) % sources.size()];
        const std::string name = source.filename().string();
        std::string content;
        {
            std::ifstream in(source, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::string extra;
        maker.append(extra, 512 * 1024);
        if (name.ends_with(".rtf") && content.ends_with("}")) {
            content.insert(content.size() - 1, "\\par " + extra);
        } else if (name.find("utf16le") != std::string::npos) {
            for (const char c : extra)
                content += std::string {c, '\0'};
        } else if (name.find("utf16be") != std::string::npos) {
            for (const char c : extra)
                content += std::string {'\0', c};
        } else if (name.ends_with(".txt") || name.ends_with(".html") || name.ends_with(".csv")) {
            content += extra;
        }
        writeFile(dir / (std::to_string(i) + "-" + name), content);
    }
    settle();
    // One reading thread, then the default (one per processor): the speed-up shows whether
    // the processors share the work.
    Best one;
    Best all;
    for (int r = 0; r < repeats; ++r) {
        one.add(runCommand({extract, "-j1", dir.string()}));
        all.add(runCommand({extract, dir.string()}));
    }
    std::printf(
        "mixed (200 documents, %zu formats): -j1 %.3f s (%.0f files/s); default jobs %.3f s (%.0f files/s, "
        "processor time / wall time %.2f, exit %d); speed-up %.2f\n",
        sources.size(), one.best.seconds, 200 / one.best.seconds, all.best.seconds, 200 / all.best.seconds,
        all.best.cpuSeconds / all.best.seconds, all.best.status, one.best.seconds / all.best.seconds);
    printLoad();
}

} // namespace

int main(int argc, char* argv[])
{
    std::string only;
    int repeats = 3;
    std::size_t bigMegabytes = 2048;
    bool dense = false;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--only=", 0) == 0)
            only = arg.substr(7);
        else if (arg.rfind("--repeats=", 0) == 0)
            repeats = std::max(1, std::atoi(arg.c_str() + 10));
        else if (arg == "--big-dense")
            dense = true;
        else if (arg.rfind("--big-mb=", 0) == 0)
            bigMegabytes = static_cast<std::size_t>(std::max(1, std::atoi(arg.c_str() + 9)));
        else
            work = arg;
    }
    bool ownWork = false;
    if (work.empty()) {
        std::string pattern = (fs::temp_directory_path() / "tessaly-extract-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        work = pattern;
        ownWork = true;
    }
    const std::string extract = TESSALY_EXTRACT_PROGRAM;
    if (only.empty() || only == "small")
        benchSmall(extract, work, repeats);
    if (only.empty() || only == "big")
        benchBig(extract, work, repeats, bigMegabytes, dense);
    if (only.empty() || only == "mixed")
        benchMixed(extract, work, repeats, fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "document");
    if (ownWork)
        fs::remove_all(work);
    return 0;
}

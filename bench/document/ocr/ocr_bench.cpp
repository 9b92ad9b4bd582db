// Timed driver for OCR, run by hand: ocr_bench SCANS [ROUNDS] (0 rounds: recall only)
// (ocr_bench --text FILE prints the text the loader reads in FILE, to see what OCR made of it.)
// SCANS is a folder made by bench/document/ocr/scans/make_scans.py ("bench" mode). The driver reports
//   - recall: for every file in SCANS/truth.txt, the addresses the loader finds that the page shows,
//     the ones it misses, and any it reports that the page does not show;
//   - speed: the loader on the ten pages as one TIFF and as one image-only PDF, against
//     `OMP_THREAD_LIMIT=1 tesseract PAGE stdout` run on the same ten pages one after another. Each
//     round times the peer and the loader back to back; the best round of each counts.
#include "bench/cpu_time.h"
#include "document/document_loader.h"
#include "engine/address_recognizer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using tessaly::bench::childCpuSeconds;
using tessaly::bench::ownCpuSeconds;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
    double wall = 1e300;
    double cpu = 0;
};

std::set<std::string> addressesIn(const std::string& path)
{
    const tessaly::DocumentText loaded = tessaly::loadDocumentText(path);
    if (!loaded.ok)
        std::printf("  %s: %s\n", path.c_str(), loaded.error.c_str());
    std::set<std::string> found;
    for (std::string_view address : tessaly::findAddresses(loaded.text))
        found.emplace(address);
    return found;
}

void measureRecall(const fs::path& folder)
{
    std::map<std::string, std::set<std::string>> truth;
    std::ifstream in(folder / "truth.txt");
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            truth[line.substr(0, tab)].insert(line.substr(tab + 1));
    }
    int shown = 0, found = 0, invented = 0, shown300 = 0, found300 = 0;
    for (const auto& [file, expected] : truth) {
        const std::set<std::string> got = addressesIn((folder / file).string());
        int hits = 0;
        for (const std::string& address : expected)
            hits += got.contains(address);
        std::vector<std::string> extra;
        std::ranges::set_difference(got, expected, std::back_inserter(extra));
        std::printf("%-26s %2d of %2d found, %zu not shown", file.c_str(), hits,
            static_cast<int>(expected.size()), extra.size());
        for (const std::string& address : extra)
            std::printf(" [%s]", address.c_str());
        for (const std::string& address : expected)
            if (!got.contains(address))
                std::printf(" -%s", address.c_str());
        std::printf("\n");
        std::fflush(stdout);
        shown += static_cast<int>(expected.size());
        found += hits;
        invented += static_cast<int>(extra.size());
        if (file.find("-200") == std::string::npos) {
            shown300 += static_cast<int>(expected.size());
            found300 += hits;
        }
    }
    std::printf("recall %.3f (%d of %d), at 300 dpi %.3f (%d of %d); addresses not shown: %d\n",
        shown ? double(found) / shown : 0.0, found, shown, shown300 ? double(found300) / shown300 : 0.0,
        found300, shown300, invented);
}

Timing timePeer(const std::vector<fs::path>& pages)
{
    const double cpu = childCpuSeconds();
    const auto start = Clock::now();
    for (const fs::path& page : pages) {
        const std::string command
            = "OMP_THREAD_LIMIT=1 tesseract '" + page.string() + "' stdout > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            std::printf("  tesseract failed on %s\n", page.c_str());
    }
    return {secondsSince(start), childCpuSeconds() - cpu};
}

Timing timeLoad(const fs::path& document)
{
    const double cpu = ownCpuSeconds();
    const auto start = Clock::now();
    const tessaly::DocumentText loaded = tessaly::loadDocumentText(document.string());
    const Timing timing {secondsSince(start), ownCpuSeconds() - cpu};
    if (!loaded.ok)
        std::printf("  %s: %s\n", document.c_str(), loaded.error.c_str());
    return timing;
}

void measureSpeed(const fs::path& folder, int rounds)
{
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder / "pages"))
        if (entry.path().extension() == ".png")
            pages.push_back(entry.path());
    std::ranges::sort(pages);
    if (pages.empty()) {
        std::printf("no pages in %s\n", (folder / "pages").c_str());
        return;
    }
    // The first load starts the engines, as the first OCR load of a session does.
    Timing peer, tiff, pdf;
    for (int round = 0; round < rounds; ++round) {
        const Timing p = timePeer(pages);
        const Timing t = timeLoad(folder / "pages" / "all.tif");
        const Timing d = timeLoad(folder / "pages" / "all.pdf");
        std::printf("round %d: tesseract %.1f s (CPU %.1f s), TIFF %.1f s (CPU %.1f s) = %.2fx, "
                    "PDF %.1f s (CPU %.1f s) = %.2fx\n",
            round + 1, p.wall, p.cpu, t.wall, t.cpu, t.wall / p.wall, d.wall, d.cpu, d.wall / p.wall);
        std::fflush(stdout);
        peer = p.wall < peer.wall ? p : peer;
        tiff = t.wall < tiff.wall ? t : tiff;
        pdf = d.wall < pdf.wall ? d : pdf;
    }
    std::printf("best of %d: %zu pages, tesseract one after another %.1f s; loader TIFF %.1f s = %.2fx, "
                "PDF %.1f s = %.2fx\n",
        rounds, pages.size(), peer.wall, tiff.wall, tiff.wall / peer.wall, pdf.wall, pdf.wall / peer.wall);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ocr_bench SCANS [ROUNDS]\n");
        return 2;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--text") {
        const tessaly::DocumentText loaded = tessaly::loadDocumentText(argv[2]);
        std::printf("%s\n", loaded.ok ? loaded.text.c_str() : loaded.error.c_str());
        return loaded.ok ? 0 : 1;
    }
    const fs::path folder = argv[1];
    measureRecall(folder);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    if (rounds > 0)
        measureSpeed(folder, rounds);
    return 0;
}

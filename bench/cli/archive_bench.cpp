// Timed driver for tessaly-extract on archives and compressed files, run by hand:
//   archive_bench [--repeats=N] [--only=bombs] [work folder]
// Generates its inputs in a temporary folder (removed at the end) and times, in one run, alternating
// with the peers so that the machine's load affects both alike:
//   tar.gz: 10,000 text files of 10 kB against `tar -xzOf FILE | tessaly-extract -`, the floor
//           that unpacking sets (target <= 1.2);
//   zip:    the same files against `unzip -p FILE | tessaly-extract -` (target <= 0.7 on two cores);
//   bombs:  a nested zip bomb (four levels of 16, 64 MiB of zeros at the bottom) and a nested text
//           bomb, each against 2 s and 256 MiB of peak memory.
// Needs tar, gzip, zip and unzip. Each figure is the best of the repeats.
#include "bench/command_timing.h"
#include "tests/support/hostile_documents.h"

#include <archive.h>
#include <archive_entry.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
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

// The commands' own complaints (the bombs' warnings) would bury the figures.
Timing silentShell(const std::string& command)
{
    return shell(command, Errors::Hidden);
}

using Clock = std::chrono::steady_clock;

// Text with words, line breaks and about one address in every 150 bytes.
std::string text(std::mt19937& random, std::size_t size)
{
    static const char* const words[] = {"the", "meeting", "report", "please", "send", "to", "and", "Regards,",
        "contact:", "invoice", "attached", "from", "cc", "mail", "2024-05-01"};
    std::string out;
    while (out.size() < size) {
        if (random() % 20 == 0)
            out += "user" + std::to_string(random() % 5000) + ".name@host" + std::to_string(random() % 300)
                + ".example.com";
        else
            out += words[random() % std::size(words)];
        out += random() % 12 == 0 ? '\n' : ' ';
    }
    out.resize(size);
    return out;
}

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    int repeats = 3;
    bool bombsOnly = false;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--repeats=", 0) == 0)
            repeats = std::max(1, std::atoi(arg.c_str() + 10));
        else if (arg == "--only=bombs")
            bombsOnly = true;
        else
            work = arg;
    }
    const bool ownWork = work.empty();
    if (ownWork) {
        std::string pattern = (fs::temp_directory_path() / "tessaly-archive-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return 1;
        work = pattern;
    }
    const std::string extract = TESSALY_EXTRACT_PROGRAM;

    // 10,000 text files of 10 kB in 20 folders, packed by the usual tools.
    const fs::path files = work / "files";
    if (!bombsOnly) {
        std::mt19937 random(1);
        for (int i = 0; i < 10000; ++i) {
            const fs::path folder = files / ("d" + std::to_string(i / 500));
            fs::create_directories(folder);
            writeFile(folder / ("f" + std::to_string(i) + ".txt"), text(random, 10000));
        }
        const fs::path tgz = work / "files.tar.gz";
        const fs::path zip = work / "files.zip";
        if (silentShell("cd " + quoted(work) + " && tar czf files.tar.gz files && zip -qr files.zip files")
                .status
            != 0) {
            std::printf("tar, gzip or zip failed\n");
            return 1;
        }
        ::sync();

        Best ours;
        Best tarFloor;
        Best zipOurs;
        Best unzipFloor;
        for (int r = 0; r < repeats; ++r) {
            tarFloor.add(silentShell("tar -xzOf " + quoted(tgz) + " | " + extract + " -"));
            ours.add(silentShell(extract + " " + quoted(tgz)));
            unzipFloor.add(silentShell("unzip -p " + quoted(zip) + " | " + extract + " -"));
            zipOurs.add(silentShell(extract + " " + quoted(zip)));
        }
        std::printf(
            "tar.gz (10,000 files, 100 MB): tessaly-extract %.3f s, tar -xzOf | tessaly-extract - %.3f s: "
            "ratio %.2f (target <= 1.2)\n",
            ours.best.seconds, tarFloor.best.seconds, ours.best.seconds / tarFloor.best.seconds);
        std::printf(
            "zip (10,000 files, 100 MB): tessaly-extract %.3f s, unzip -p | tessaly-extract - %.3f s: "
            "ratio %.2f (target <= 0.7)\n",
            zipOurs.best.seconds, unzipFloor.best.seconds, zipOurs.best.seconds / unzipFloor.best.seconds);
        printLoad();
    }

    const fs::path zeros = work / "zeros-bomb.zip";
    const fs::path words = work / "text-bomb.zip";
    {
        // Built in a scope of their own, so that the benchmark's memory is freed before the
        // measured commands are forked from it.
        writeFile(zeros, tessaly::testing::nestedZipBomb(std::string(std::size_t {64} << 20, '\0')));
        std::string lines;
        while (lines.size() < (std::size_t {64} << 20))
            lines += "the meeting report please send to and regards\n";
        writeFile(words, tessaly::testing::nestedZipBomb(lines));
    }
    ::malloc_trim(0);
    ::sync();
    for (const fs::path& bomb : {zeros, words}) {
        Best run;
        for (int r = 0; r < repeats; ++r)
            run.add(silentShell(extract + " " + quoted(bomb)));
        std::printf("%s (%ju bytes, 16^4 x 64 MiB inside): %.3f s, peak %.1f MiB, exit %d (target <= 2 s, "
                    "<= 256 MiB)\n",
            bomb.filename().c_str(), static_cast<std::uintmax_t>(fs::file_size(bomb)), run.best.seconds,
            run.best.peakKiB / 1024.0, run.best.status);
    }
    printLoad();
    if (ownWork)
        fs::remove_all(work);
    return 0;
}

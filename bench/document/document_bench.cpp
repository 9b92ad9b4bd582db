// Timed driver for the document loader, run by hand: document_bench [work folder [pdf]]
// Generates its inputs in a temporary folder and compares, in one run and on the same files:
//   - the RTF converter on a text-dense and a picture-heavy RTF (>= 50 MB each) with `unrtf --text`;
//   - PDF text with `pdftotext` on the same PDF, on the clock, as the loader uses every core;
//   - loading a 100 MB plain file with reading it into memory.
#include "bench/cpu_time.h"
#include "document/document_loader.h"
#include "document/rtf/rtf_to_text.h"
#include "tests/document/pdf_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using tessaly::bench::childCpuSeconds;
using tessaly::bench::ownCpuSeconds;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRtfSize = 50 * 1000 * 1000 + 1;
constexpr int kRepeats = 3;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The least CPU time of several runs, in seconds.
double bestTime(const std::function<void()>& work, int repeats = kRepeats)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double start = ownCpuSeconds();
        work();
        best = std::min(best, ownCpuSeconds() - start);
    }
    return best;
}

struct CommandTime {
    double cpuSeconds = 0;
    bool finished = true; // false when it ran past its time limit and was stopped
};

// The CPU time of `command`, stopped after `limitSeconds` on the clock.
CommandTime timedCommand(const std::string& command, int limitSeconds = 600, const fs::path& folder = ".")
{
    const double start = childCpuSeconds();
    const int status = std::system(
        ("cd '" + folder.string() + "' && timeout " + std::to_string(limitSeconds) + " " + command).c_str());
    CommandTime time;
    time.cpuSeconds = childCpuSeconds() - start;
    time.finished = !(WIFEXITED(status) && WEXITSTATUS(status) == 124);
    if (time.finished && status != 0)
        std::fprintf(stderr, "command failed: %s\n", command.c_str());
    return time;
}

double commandTime(const std::string& command, int repeats = kRepeats)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, timedCommand(command).cpuSeconds);
    return best;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A line of UTF-8 text as RTF: delimiters escaped, other characters as \uN with a "?" fallback.
std::string rtfEscape(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            char32_t point = length == 1 ? c : c & (0x7F >> length);
            for (int k = 1; k < length && i + 1 < line.size(); ++k)
                point = (point << 6) | (static_cast<unsigned char>(line[++i]) & 0x3F);
            if (point > 0xFFFF)
                point = 0xFFFD;
            out += "\\u"
                + std::to_string(point > 32767 ? static_cast<int>(point) - 65536 : static_cast<int>(point))
                + "\\'3f";
        }
    }
    return out;
}

// The document head of a word processor's RTF: font, colour and style tables and information.
const std::string kRtfHead
    = "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
      "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f3\\froman\\fprq2\\fcharset0 Liberation "
      "Serif{\\*\\falt Times New Roman};}{\\f5\\fnil\\fprq0\\fcharset0 Liberation Mono{\\*\\falt Courier "
      "New};}}\n"
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red128\\green128\\blue128;}\n"
      "{\\stylesheet{\\s0\\snext0\\rtlch\\af6\\afs24\\alang1081 "
      "\\ltrch\\lang1033\\langfe2052\\hich\\af5\\loch"
      "\\nowidctlpar\\hyphpar0\\ltrpar\\f5\\fs20\\cf0\\lang1033\\kerning1\\dbch\\af6\\langfe2052 Normal;}}\n"
      "{\\info{\\creatim\\yr2024\\mo1\\dy1\\hr0\\min0}{\\revtim\\yr2024\\mo1\\dy1\\hr0\\min0}}\n"
      "\\formshade\\paperh16838\\paperw11906\\margl1134\\margr1134\\margt1134\\margb1134\\sectd\\sbknone\n";

// The paragraph markup the same word processor writes before each paragraph's text.
const std::string kParagraphStart
    = "\\pard\\plain \\s0\\rtlch\\af6\\afs24\\alang1081 \\ltrch\\lang1033\\langfe2052\\hich\\af5\\loch"
      "\\nowidctlpar\\hyphpar0\\ltrpar\\f5\\fs20\\cf0\\lang1033\\kerning1\\dbch\\af6\\langfe2052\\ql\\ltrpar{"
      "\\loch\n";

std::string textDenseRtf(const std::vector<std::string>& text, std::size_t size = kRtfSize)
{
    std::string rtf = kRtfHead;
    for (std::size_t i = 0; rtf.size() < size; i = (i + 1) % text.size())
        rtf += kParagraphStart + rtfEscape(text[i]) + "}\\par\n";
    return rtf + "}";
}

// A picture of 64 KB (128 KB of hex) after every twenty paragraphs: pictures are 95% of the bytes.
std::string pictureHeavyRtf(const std::vector<std::string>& text, std::size_t size = kRtfSize)
{
    std::mt19937 random(42);
    const char* hex = "0123456789abcdef";
    std::string picture = "{\\*\\shppict{\\pict\\pngblip\\picw800\\pich600\\picwgoal12000\\pichgoal9000\n";
    for (int i = 0; i < 64 * 1024; ++i) {
        const unsigned byte = random() & 0xFF;
        picture += hex[byte >> 4];
        picture += hex[byte & 15];
        if (i % 64 == 63)
            picture += '\n';
    }
    picture += "}}";
    std::string rtf = kRtfHead;
    for (std::size_t i = 0; rtf.size() < size;) {
        for (int paragraph = 0; paragraph < 20; ++paragraph, i = (i + 1) % text.size())
            rtf += kParagraphStart + rtfEscape(text[i]) + "}\\par\n";
        rtf += kParagraphStart + picture + "\\par\n";
    }
    return rtf + "}";
}

// A PDF of `pages` pages in a standard font, 60 lines of the text a page: each line its first
// 110 characters, less those outside ASCII.
std::string pdfOf(const std::vector<std::string>& text, int pages)
{
    std::vector<std::vector<std::string>> shown(static_cast<std::size_t>(pages));
    std::size_t line = 0;
    for (std::vector<std::string>& page : shown) {
        for (int row = 0; row < 60; ++row, line = (line + 1) % text.size()) {
            std::string& ascii = page.emplace_back();
            for (const char c : text[line].substr(0, 110)) {
                if (static_cast<unsigned char>(c) < 0x80)
                    ascii += c;
            }
        }
    }
    return tessaly::testing::makePdf(shown, {.fontSize = 9, .leading = 11, .top = 770});
}

// Seconds on the clock for `work`.
double wallTime(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The loader reads a PDF's pages on every core, so it is timed on the clock: its CPU time is the
// sum over its threads. Each round times the loader and then `pdftotext` back to back, so both meet
// about the same load on a shared machine; the load average is printed with the figures.
void reportPdf(const fs::path& pdf)
{
    constexpr int kRounds = 7;
    std::size_t textSize = 0;
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> peerRaw;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(wallTime([&] { textSize = tessaly::loadDocumentText(pdf.string()).text.size(); }));
        peer.push_back(wallTime([&] { timedCommand("pdftotext '" + pdf.string() + "' /dev/null"); }));
        peerRaw.push_back(wallTime([&] { timedCommand("pdftotext -raw '" + pdf.string() + "' /dev/null"); }));
    }
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("PDF 1000 pages (%.1f MB text), %u cores, load average %.2f: loader %.3f s on the clock "
                "(median %.3f), pdftotext %.3f s (median %.3f): %.2fx its time (medians %.2fx); "
                "pdftotext -raw %.3f s: %.2fx\n",
        static_cast<double>(textSize) / 1e6, std::thread::hardware_concurrency(), load[0],
        *std::min_element(ours.begin(), ours.end()), median(ours),
        *std::min_element(peer.begin(), peer.end()), median(peer),
        *std::min_element(ours.begin(), ours.end()) / *std::min_element(peer.begin(), peer.end()),
        median(ours) / median(peer), *std::min_element(peerRaw.begin(), peerRaw.end()),
        *std::min_element(ours.begin(), ours.end()) / *std::min_element(peerRaw.begin(), peerRaw.end()));
    const double oursCpu = bestTime([&] { (void)tessaly::loadDocumentText(pdf.string()); });
    const double peerCpu = commandTime("pdftotext '" + pdf.string() + "' /dev/null");
    std::printf("    CPU time of all threads: loader %.3f s, pdftotext %.3f s (%.2fx)\n", oursCpu, peerCpu,
        oursCpu / peerCpu);
}

// The converter against `unrtf --text` on the same file, run in the file's folder, where it writes the
// pictures it finds; unrtf is stopped after kPeerLimit seconds,
// which then gives a lower bound for the ratio.
void reportRtf(const char* name, const fs::path& file)
{
    constexpr int kPeerLimit = 150;
    const std::string rtf = readFile(file);
    std::size_t textSize = 0;
    const double ours = bestTime([&] { textSize = tessaly::rtfToText(rtf).size(); });
    const double megabytes = static_cast<double>(rtf.size()) / 1e6;
    std::printf("RTF %-14s %6.1f MB -> %5.1f MB text: converter %.3f CPU s (%.0f MB/s)\n", name, megabytes,
        static_cast<double>(textSize) / 1e6, ours, megabytes / ours);
    const CommandTime peer = timedCommand(
        "unrtf --text '" + file.string() + "' > /dev/null 2>&1", kPeerLimit, file.parent_path());
    if (peer.finished)
        std::printf("    unrtf --text %.3f CPU s (%.1f MB/s): converter %.1fx faster\n", peer.cpuSeconds,
            megabytes / peer.cpuSeconds, peer.cpuSeconds / ours);
    else
        std::printf("    unrtf --text stopped unfinished after %d s on the clock, %.1f CPU s: converter more "
                    "than %.0fx faster\n",
            kPeerLimit, peer.cpuSeconds, peer.cpuSeconds / ours);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path corpus = fs::path(TESSALY_SOURCE_DIR) / "../shared/bench/input-text.txt";
    const fs::path sharedCorpus = fs::exists(corpus) ? corpus : fs::path("/work/shared/bench/input-text.txt");
    const std::string input = readFile(sharedCorpus);
    if (input.empty()) {
        std::fprintf(stderr, "cannot read %s\n", sharedCorpus.c_str());
        return 1;
    }
    const std::vector<std::string> text = lines(input);

    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tessaly-document-bench";
    fs::create_directories(work);
    std::printf("Inputs in %s\n", work.c_str());

    const fs::path dense = work / "text-dense.rtf";
    const fs::path pictures = work / "picture-heavy.rtf";
    const fs::path pdf = work / "pages.pdf";
    const fs::path plain = work / "plain.txt";
    writeFile(dense, textDenseRtf(text));
    writeFile(pictures, pictureHeavyRtf(text));
    writeFile(pdf, pdfOf(text, 1000));
    if (argc > 2 && std::string(argv[2]) == "pdf") { // document_bench <work folder> pdf: the PDF only
        reportPdf(pdf);
        return 0;
    }
    {
        std::string copies;
        copies.reserve(input.size() * 15);
        for (int i = 0; i < 15; ++i)
            copies += input;
        writeFile(plain, copies);
    }

    reportPdf(pdf);

    {
        const double ours = bestTime([&] { (void)tessaly::loadDocumentText(plain.string()); }, 5);
        const double peer = bestTime(
            [&] {
                std::FILE* file = std::fopen(plain.c_str(), "rb");
                std::string bytes(fs::file_size(plain), '\0');
                const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
                if (read != bytes.size())
                    std::fprintf(stderr, "short read\n");
            },
            5);
        std::printf("Plain %.1f MB: loader %.3f CPU s, reading into memory %.3f CPU s (%.2fx its time)\n",
            static_cast<double>(fs::file_size(plain)) / 1e6, ours, peer, ours / peer);
    }

    reportRtf("text-dense", dense);
    reportRtf("picture-heavy", pictures);
    // The same kinds of file at a tenth of the size, which unrtf finishes.
    writeFile(dense, textDenseRtf(text, kRtfSize / 10));
    writeFile(pictures, pictureHeavyRtf(text, kRtfSize / 10));
    reportRtf("text-dense", dense);
    reportRtf("picture-heavy", pictures);

    if (argc <= 1)
        fs::remove_all(work);
    return 0;
}

// Timed driver for office packages, run by hand: office_package_bench [work folder]
// Generates its inputs and measures, each load in a fresh child process (its wall time and peak
// memory), with the peer measured right before it:
//   - a docx whose word/document.xml is about 100 MB against `unzip -p FILE word/document.xml`;
//   - a 10 GiB zip bomb (a small docx whose document.xml inflates to 10 GiB);
//   - markup bombs (1.5 GiB of empty paragraphs, written three ways), each also against
//     `unzip -p`, once;
//   - a 512 MiB attribute between two paragraphs, read by the fast scanner and (with a document type
//     declaration) by expat.
// office_package_bench --load FILE [--print] loads one file and reports (or prints) its text.
#include "document/document_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each load and each peer command below is run this many times, and the run with the lowest wall
// time is reported.
constexpr int kRepeats = 3;

// One zip entry whose content is `head`, then `body` repeated `repeats` times, then `tail`. The body
// is deflated once after a full flush, so its compressed bytes can be repeated: a gigabyte part is
// written in a moment.
struct RepeatedEntry {
    std::string name;
    std::string head;
    std::string body;
    // The number of times `body` follows `head`. The entry's uncompressed size is head + body ×
    // repeats + tail, so one 1 MiB body with 512 repeats stands for a 512 MiB part.
    std::uint64_t repeats = 1;
    std::string tail;
};

// Feeds all of `input` to the stream and collects what deflate emits, calling it again while it
// fills the whole buffer. A call that leaves room means the input is used up and flushed. With
// Z_FULL_FLUSH the output ends byte-aligned and the dictionary is reset, so later data never
// refers back to it. That is what lets writeZip paste the body's compressed bytes again and again
// and still decode to the body repeated.
std::string deflateChunk(z_stream& stream, const std::string& input, int flush)
{
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[1 << 16];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    return out;
}

// Writes the low `bytes` bytes of `value`, least significant first, as zip fields are stored;
// 0x04034b50 with 4 bytes gives 50 4b 03 04.
void put(std::ofstream& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes a zip64 archive of `entries`, each deflated.
void writeZip(const fs::path& path, const std::vector<RepeatedEntry>& entries)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // What the central directory needs about each entry once its data has been written.
    struct Written {
        std::string name;
        std::uint32_t crc;
        std::uint64_t size;
        std::uint64_t compressed;
        std::uint64_t offset;
    };
    std::vector<Written> written;
    for (const RepeatedEntry& entry : entries) {
        z_stream stream {};
        // Level 9 with windowBits -15 gives raw deflate data, with no zlib header or checksum, as
        // a zip entry holds.
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        // The head, one body and the tail are compressed once each in one stream. Only the tail
        // uses Z_FINISH, so only its last block is marked final.
        const std::string head = deflateChunk(stream, entry.head, Z_FULL_FLUSH);
        const std::string body = deflateChunk(stream, entry.body, Z_FULL_FLUSH);
        const std::string tail = deflateChunk(stream, entry.tail, Z_FINISH);
        deflateEnd(&stream);

        const auto crcOf = [](const std::string& s) {
            return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
        };
        // The CRC of the whole content is built without the content: crc32_combine(crcA, crcB,
        // lenB) is the CRC of A followed by B. It is applied once per repeat, so a 10 GiB part
        // costs about ten thousand combines.
        uLong crc = crcOf(entry.head);
        const uLong bodyCrc = crcOf(entry.body);
        for (std::uint64_t i = 0; i < entry.repeats; ++i)
            crc = crc32_combine(crc, bodyCrc, static_cast<z_off_t>(entry.body.size()));
        crc = crc32_combine(crc, crcOf(entry.tail), static_cast<z_off_t>(entry.tail.size()));

        // The offset is taken before the local header is written, so the central directory can
        // point at that header.
        Written file {entry.name, static_cast<std::uint32_t>(crc),
            entry.head.size() + entry.body.size() * entry.repeats + entry.tail.size(),
            head.size() + body.size() * entry.repeats + tail.size(), static_cast<std::uint64_t>(out.tellp())};
        // Local file header. Both 32-bit sizes are 0xFFFFFFFF, so readers take the real sizes from
        // the zip64 extra field that follows the name.
        put(out, 0x04034b50, 4);
        put(out, 45, 2); // version needed: zip64
        put(out, 0, 2);
        put(out, 8, 2); // deflated
        put(out, 0, 4); // time and date
        put(out, file.crc, 4);
        put(out, 0xFFFFFFFF, 4);
        put(out, 0xFFFFFFFF, 4);
        put(out, file.name.size(), 2);
        // Extra field length 20: a 4-byte header (id 0x0001, data size 16) plus the 8-byte
        // uncompressed and compressed sizes.
        put(out, 20, 2);
        out << file.name;
        put(out, 0x0001, 2);
        put(out, 16, 2);
        put(out, file.size, 8);
        put(out, file.compressed, 8);
        // The entry's data: the compressed head, the same compressed body `repeats` times, then
        // the compressed tail.
        out << head;
        for (std::uint64_t i = 0; i < entry.repeats; ++i)
            out << body;
        out << tail;
        written.push_back(file);
    }
    // The central directory starts here. Its offset and size go into both end records.
    const std::uint64_t directory = static_cast<std::uint64_t>(out.tellp());
    for (const Written& file : written) {
        // Central directory header, with version made by and version needed both 45.
        put(out, 0x02014b50, 4);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 2);
        put(out, 8, 2);
        put(out, 0, 4);
        put(out, file.crc, 4);
        put(out, 0xFFFFFFFF, 4);
        put(out, 0xFFFFFFFF, 4);
        put(out, file.name.size(), 2);
        // Extra field length 28: a 4-byte header plus three 8-byte values, the two sizes and the
        // local header offset.
        put(out, 28, 2);
        put(out, 0, 2); // comment
        put(out, 0, 2); // disk
        // Internal then external file attributes, both zero.
        put(out, 0, 2);
        put(out, 0, 4);
        // Local header offset placeholder. The real offset is the third value of the zip64 extra
        // field.
        put(out, 0xFFFFFFFF, 4);
        out << file.name;
        put(out, 0x0001, 2);
        put(out, 24, 2);
        put(out, file.size, 8);
        put(out, file.compressed, 8);
        put(out, file.offset, 8);
    }
    // The zip64 end of central directory record starts here. The locator below points to this
    // offset.
    const std::uint64_t directoryEnd = static_cast<std::uint64_t>(out.tellp());
    put(out, 0x06064b50, 4);
    // The size of the rest of this record: 44 bytes for the fixed fields, with no extensible data.
    put(out, 44, 8);
    put(out, 45, 2);
    put(out, 45, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, written.size(), 8);
    put(out, written.size(), 8);
    put(out, directoryEnd - directory, 8);
    put(out, directory, 8);
    // Zip64 end of central directory locator: disk 0, the offset of the zip64 record, one disk in
    // all.
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, directoryEnd, 8);
    put(out, 1, 4);
    // Classic end record. The two 2-byte disk numbers are written together as one 4-byte zero.
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, written.size(), 2);
    put(out, written.size(), 2);
    put(out, directoryEnd - directory, 4);
    // The 32-bit offset is capped at 0xFFFFFFFF. When the directory starts past 4 GiB, as it does
    // after the 10 GiB bomb, readers must use the zip64 record.
    put(out, std::min<std::uint64_t>(directory, 0xFFFFFFFF), 4);
    put(out, 0, 2);
}

// Everything in document.xml before the repeated paragraphs. kWordTail closes the body and
// document after them.
const std::string kWordHead
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const std::string kWordTail = "</w:body></w:document>";

// A docx of just two entries: a minimal content types part, and document.xml as head, `body` ×
// `repeats`, tail.
void writeDocx(const fs::path& path, const std::string& body, std::uint64_t repeats)
{
    writeZip(path,
        {{"[Content_Types].xml", "<Types/>", "", 1, ""},
            {"word/document.xml", kWordHead, body, repeats, kWordTail}});
}

// Escapes only &, < and >. The result goes into element text inside w:t, where quotes need no
// escaping.
std::string escapeXml(const std::string& line)
{
    std::string out;
    for (const char c : line) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// About 100 MB of paragraphs as a word processor writes them, from the shared text corpus.
std::string wordParagraphs(const std::string& corpus, std::size_t size)
{
    std::string body;
    body.reserve(size + 4096);
    std::istringstream lines(corpus);
    std::string line;
    // The corpus lines are cycled until `size` is reached. The last paragraph can overshoot it,
    // hence the 4096 bytes of slack in reserve. An empty corpus would loop for ever, and main
    // refuses one.
    while (body.size() < size) {
        if (!std::getline(lines, line)) {
            // The stream is at end of file and failed, so seekg would do nothing until the flags
            // are cleared.
            lines.clear();
            lines.seekg(0);
            continue;
        }
        body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:rPr><w:lang w:val=\"en-US\"/></w:rPr></w:pPr>"
                "<w:r><w:rPr><w:lang w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\">"
            + escapeXml(line) + "</w:t></w:r></w:p>";
    }
    return body;
}

double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

struct ChildRun {
    // The load's own time as the child reports it, excluding process start and exit.
    double wallSeconds = 0;
    double cpuSeconds = 0; // the whole child process, user and system, on every thread
    // From ru_maxrss, which Linux gives in kilobytes, divided by 1024.
    double peakMiB = 0;
    std::uint64_t textBytes = 0;
    std::string error;
    bool ok = false;
};

// Loads `file` in a fresh process of this program, so its peak memory is the load's own.
ChildRun loadInChild(const char* self, const fs::path& file)
{
    // If the pipe cannot be made, the run is returned empty and reads as not ok.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    // The child sends its stdout into the pipe and runs this program again in --load mode. If exec
    // fails it exits with 127 and writes no report.
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::execl(self, self, "--load", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    // The report is read to end of file before waiting. A child still writing into a full pipe
    // would otherwise never exit.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    ChildRun run;
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::istringstream in(report);
    int ok = 0;
    in >> run.wallSeconds >> run.textBytes >> ok;
    run.ok = ok != 0;
    // Skips the space after the flag and keeps the rest of the line, spaces included, as the
    // error.
    std::getline(in >> std::ws, run.error);
    return run;
}

struct CommandRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

CommandRun runCommand(const std::string& command)
{
    // RUSAGE_CHILDREN counts only children that have been waited for. The difference around
    // system() is the CPU of the shell and the command it ran.
    rusage before {};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "command failed: %s\n", command.c_str());
    CommandRun run;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after {};
    ::getrusage(RUSAGE_CHILDREN, &after);
    run.cpuSeconds = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime)
        - seconds(before.ru_stime);
    return run;
}

// The --load mode, run in the child: it times one load and prints the one report line that
// loadInChild parses.
int loadOne(const char* path, bool print)
{
    const auto start = Clock::now();
    const tessaly::DocumentText document = tessaly::loadDocumentText(path);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (print) {
        std::fwrite(document.text.data(), 1, document.text.size(), stdout);
        if (!document.ok)
            std::fprintf(stderr, "%s\n", document.error.c_str());
        // Print mode writes the text raw and puts any error on stderr, so the output is the
        // extracted text alone.
        return document.ok ? 0 : 1;
    }
    // Returns 0 even when the load fails. The failure reaches the parent through the flag and the
    // error text.
    std::printf("%.6f %zu %d %s\n", elapsed, document.text.size(), document.ok ? 1 : 0,
        document.ok ? "" : document.error.c_str());
    return 0;
}

std::string describe(const ChildRun& run)
{
    char line[512];
    // The refusal text is a temporary that lives until the end of this call, and the line is cut
    // at 511 characters.
    std::snprintf(line, sizeof line, "%.3f s (%.3f CPU s), peak %.1f MiB, text %.1f MiB, %s", run.wallSeconds,
        run.cpuSeconds, run.peakMiB, static_cast<double>(run.textBytes) / (1 << 20),
        run.ok ? "read" : ("refused: " + run.error).c_str());
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    // Checked first, so a child started by loadInChild only loads and generates no inputs.
    if (argc >= 3 && std::strcmp(argv[1], "--load") == 0)
        return loadOne(argv[2], argc >= 4 && std::strcmp(argv[3], "--print") == 0);
    // Line buffering keeps this output in order with the output of the commands started by
    // system().
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* self = "/proc/self/exe";
    char selfPath[4096];
    // readlink does not add a terminator, so one byte is kept free for it.
    const ssize_t length = ::readlink(self, selfPath, sizeof selfPath - 1);
    if (length <= 0)
        return 1;
    selfPath[length] = '\0';

    // The corpus beside the source tree if it exists, otherwise the fixed path.
    const fs::path corpusPath = fs::exists(TESSALY_SOURCE_DIR "/../shared/bench/input-text.txt")
        ? fs::path(TESSALY_SOURCE_DIR "/../shared/bench/input-text.txt")
        : fs::path("/work/shared/bench/input-text.txt");
    std::ostringstream corpus;
    corpus << std::ifstream(corpusPath, std::ios::binary).rdbuf();
    if (corpus.str().empty()) {
        std::fprintf(stderr, "cannot read %s\n", corpusPath.c_str());
        return 1;
    }
    // Without an argument the inputs go to a temporary folder, which is removed at the end.
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tessaly-office-bench";
    fs::create_directories(work);
    std::printf("Inputs in %s\n", work.c_str());

    const fs::path large = work / "large.docx";
    const fs::path zipBomb = work / "zip-bomb.docx";
    // 1.5 GiB of one empty paragraph after another, written three ways.
    const std::pair<const char*, const char*> markupBombs[] = {
        {"markup bomb <w:p/>", "<w:p/>"},
        {"markup bomb <w:p></w:p>", "<w:p></w:p>"},
        {"markup bomb <w:p><w:r><w:t></w:t></w:r></w:p>", "<w:p><w:r><w:t></w:t></w:r></w:p>"},
    };
    std::vector<std::pair<const char*, fs::path>> markupBombFiles;
    // Written once, with no repeats, so its compressed data is the real text compressed.
    writeDocx(large, wordParagraphs(corpus.str(), 100'000'000), 1);
    // 10 GiB of paragraphs of one repeated letter, 1 MiB a block.
    {
        // Each paragraph is 4129 bytes, so 253 fit in the 1 MiB block, giving 1,044,637 bytes. 10
        // GiB divided by that is 10,278 repeats, about 10.74 GB inflated.
        const std::string paragraph = "<w:p><w:r><w:t>" + std::string(4096, 'a') + "</w:t></w:r></w:p>";
        std::string block;
        while (block.size() + paragraph.size() <= (1 << 20))
            block += paragraph;
        writeDocx(zipBomb, block, (std::uint64_t {10} << 30) / block.size());
    }
    // 3 << 29 is 1.5 GiB. For "<w:p/>" the block holds 174,762 paragraphs, 1,048,572 bytes,
    // repeated 1,536 times.
    for (std::size_t b = 0; b < std::size(markupBombs); ++b) {
        const std::string paragraph = markupBombs[b].second;
        std::string block;
        while (block.size() + paragraph.size() <= (1 << 20))
            block += paragraph;
        const fs::path file = work / ("markup-bomb-" + std::to_string(b + 1) + ".docx");
        writeDocx(file, block, (std::uint64_t {3} << 29) / block.size());
        markupBombFiles.emplace_back(markupBombs[b].first, file);
    }
    // 512 MiB of one attribute's value, 1 MiB a block.
    const std::string attributeHead = "<w:p><w:r><w:t>before@a.example</w:t></w:r></w:p><w:p w:x=\"";
    const std::string attributeTail = "\"><w:r><w:t>after@b.example</w:t></w:r></w:p>" + kWordTail;
    std::vector<std::pair<const char*, fs::path>> attributeFiles = {
        {"512 MiB attribute, fast scanner", work / "attribute.docx"},
        {"512 MiB attribute, expat", work / "attribute-expat.docx"},
    };
    for (std::size_t f = 0; f < attributeFiles.size(); ++f) {
        std::string head = kWordHead + attributeHead;
        // The second file gets a document type declaration right after the XML declaration's "?>".
        // That is the only difference between the two files.
        if (f == 1)
            head.insert(head.find("?>") + 2, "<!DOCTYPE d>");
        writeZip(attributeFiles[f].second,
            {{"[Content_Types].xml", "<Types/>", "", 1, ""},
                {"word/document.xml", head, std::string(1 << 20, 'A'), 512, attributeTail}});
        // The attribute files join the markup bombs, so they are loaded and compared with unzip -p
        // the same way.
        markupBombFiles.push_back(attributeFiles[f]);
    }
    std::vector<fs::path> inputs {large, zipBomb};
    for (const auto& [name, file] : markupBombFiles)
        inputs.push_back(file);
    for (const fs::path& file : inputs)
        std::printf(
            "  %s: %.1f MB\n", file.filename().c_str(), static_cast<double>(fs::file_size(file)) / 1e6);

    // Printed before and after the measurements, to show if the machine was busy.
    std::printf("Load average: ");
    std::fflush(stdout);
    (void)std::system("cat /proc/loadavg");

    {
        // The peer's wall and CPU minimums are kept separately and can come from different rounds.
        // The loader keeps its whole fastest run.
        CommandRun peer {1e300, 1e300};
        ChildRun best;
        best.wallSeconds = 1e300;
        for (int i = 0; i < kRepeats; ++i) {
            // Each round runs unzip right before the loader, so both see a similar state of the
            // machine and the page cache.
            const CommandRun command
                = runCommand("unzip -p '" + large.string() + "' word/document.xml > /dev/null");
            peer.wallSeconds = std::min(peer.wallSeconds, command.wallSeconds);
            peer.cpuSeconds = std::min(peer.cpuSeconds, command.cpuSeconds);
            const ChildRun run = loadInChild(selfPath, large);
            if (run.wallSeconds < best.wallSeconds)
                best = run;
        }
        std::printf("docx with a 100 MB document.xml: loader %s\n", describe(best).c_str());
        std::printf(
            "    unzip -p %.3f s (%.3f CPU s): loader %.2fx its time (%.2fx its CPU time); peak %.1f MiB "
            "above the text\n",
            peer.wallSeconds, peer.cpuSeconds, best.wallSeconds / peer.wallSeconds,
            best.cpuSeconds / peer.cpuSeconds,
            best.peakMiB - static_cast<double>(best.textBytes) / (1 << 20));
    }
    std::vector<std::pair<const char*, fs::path>> bombs {{"10 GiB zip bomb", zipBomb}};
    bombs.insert(bombs.end(), markupBombFiles.begin(), markupBombFiles.end());
    for (const auto& [name, file] : bombs) {
        ChildRun best;
        best.wallSeconds = 1e300;
        for (int i = 0; i < kRepeats; ++i) {
            const ChildRun run = loadInChild(selfPath, file);
            if (run.wallSeconds < best.wallSeconds)
                best = run;
        }
        std::printf("%s: loader %s\n", name, describe(best).c_str());
        // The zip bomb gets no unzip run, since that would inflate all 10 GiB.
        if (file != zipBomb) {
            // Once: unzip takes several seconds over the 1.5 GiB part.
            const CommandRun peer
                = runCommand("unzip -p '" + file.string() + "' word/document.xml > /dev/null");
            std::printf("    unzip -p %.3f s (%.3f CPU s): loader %.2fx its time\n", peer.wallSeconds,
                peer.cpuSeconds, best.wallSeconds / peer.wallSeconds);
        }
    }
    std::printf("Load average: ");
    std::fflush(stdout);
    (void)std::system("cat /proc/loadavg");
    // Only the default temporary folder is removed. A folder given on the command line keeps its
    // inputs.
    if (argc <= 1)
        fs::remove_all(work);
    return 0;
}

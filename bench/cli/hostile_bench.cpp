// Timed driver for tessaly-extract on hostile documents, run by hand:
//   hostile_bench [--repeats=N] [work folder]
// Generates each case in a temporary folder (removed at the end) and reads it with tessaly-extract,
// whose peak memory (wait4's, which covers the readers it reaped) must stay within a fixed base plus
// three times the input and the text produced. The text produced is what the document loader gives
// of the case, measured in a child process. The fixed base is the most tessaly-extract takes on
// small ordinary documents that use each of its fixed allowances: a letter, a mail, an
// OpenDocument text whose one attribute is as long as a value is kept, a letter in archives nested
// as deep as they are read; for pictures, which may be decoded up to the pixel budget whatever their
// size, it is the peak on a blank picture of that many pixels. Each figure is the best of the
// repeats.
#include "bench/command_timing.h"
#include "document/document_loader.h"
#include "document/ocr/decoded_picture.h"
#include "tests/support/hostile_documents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using namespace tessaly::bench;
using namespace tessaly::testing;
namespace fs = std::filesystem;

std::string fixture(const std::string& name)
{
    std::ifstream in(fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "document" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size of the text the document loader gives of `path`, read in a child so that this
// process stays small for the commands forked from it.
std::uint64_t textSize(const fs::path& path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::uint64_t size = tessaly::loadDocumentText(path.string()).text.size();
        static_cast<void>(::write(channel[1], &size, sizeof(size)));
        ::_exit(0);
    }
    ::close(channel[1]);
    std::uint64_t size = 0;
    static_cast<void>(::read(channel[0], &size, sizeof(size)));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return size;
}

enum class Kind { Document, Picture };

struct HostileCase {
    const char* name;
    Kind kind;
    std::function<std::string()> make;
};

// A blank grey PNG of as many pixels as the pixel budget lets a picture be decoded to.
std::string budgetSizedPng()
{
    const auto side = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(tessaly::kMostPicturePixels)));
    std::string rows;
    rows.reserve(static_cast<std::size_t>(side + 1) * side);
    for (std::uint32_t row = 0; row < side; ++row)
        rows += '\0' + std::string(side, '\xff'); // no filter, then white pixels
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string compressed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
        static_cast<uLong>(rows.size()), 9);
    compressed.resize(size);
    const std::string header = bigEndianBytes(side) + bigEndianBytes(side) + std::string("\x08\0\0\0\0", 5);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", compressed)
        + pngChunk("IEND", "");
}

std::string longSubjectMail()
{
    std::string subject = "Subject: ";
    while (subject.size() < (std::size_t {10} << 20))
        subject += "word ";
    return "From: ann@example.org\nTo: bob@example.org\n" + subject
        + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"part\"\n\n"
          "--part\nContent-Type: text/plain\n\nwrite to carl@example.org\n"
        + mailAttachment("bomb.png", pixelBombPng()) + "--part--\n";
}

std::string bombedMailbox()
{
    const std::string bomb = nestedZipBomb(std::string(std::size_t {64} << 20, '\0'));
    std::string mailbox;
    for (int message = 0; message < 20; ++message)
        mailbox += "From sender@example.org Mon Jan  1 00:00:00 2024\nFrom: sender" + std::to_string(message)
            + "@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"part\"\n\n"
              "--part\nContent-Type: text/plain\n\nsee the attached files\n"
            + mailAttachment("files.zip", bomb, "application/zip") + "--part--\n\n";
    return mailbox;
}

std::string hugeAttributeDocument()
{
    const std::string filler(std::size_t {512} << 20, 'x');
    const std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                                "<office:text><text:p>ann@example.org</text:p><text:p text:style-name=\""
        + filler + "\">bob@example.org</text:p></office:text></office:body></office:document-content>";
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    return zipArchive({"mimetype", "content.xml"},
        [&](std::size_t i) -> const std::string& { return i == 0 ? mimetype : content; });
}

// One paragraph with a style name as long as a value the reader keeps whole (1 MiB).
std::string longValueDocument()
{
    const std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                                "<office:text><text:p text:style-name=\""
        + std::string(std::size_t {1} << 20, 'x')
        + "\">ann@example.org</text:p></office:text></office:body></office:document-content>";
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    return zipArchive({"mimetype", "content.xml"},
        [&](std::size_t i) -> const std::string& { return i == 0 ? mimetype : content; });
}

// The letter in zip archives seven deep: with the archive itself, as deep as members are read.
std::string nestedLetter()
{
    std::string layer = fixture("letter.txt");
    for (int level = 0; level < 7; ++level) {
        const std::string inner = std::move(layer);
        layer = zipArchive({level == 0 ? "letter.txt" : "letters.zip"},
            [&](std::size_t) -> const std::string& { return inner; });
    }
    return layer;
}

std::string textBomb()
{
    std::string lines;
    while (lines.size() < (std::size_t {64} << 20))
        lines += "the meeting report please send to and regards\n";
    return nestedZipBomb(lines);
}

} // namespace

int main(int argc, char* argv[])
{
    int repeats = 3;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--repeats="))
            repeats = std::stoi(arg.substr(10));
        else
            work = arg;
    }
    const bool ownWork = work.empty();
    if (ownWork)
        work = fs::temp_directory_path() / ("tessaly-hostile-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);

    const HostileCase bases[] = {
        {"letter.docx", Kind::Document, [] { return fixture("letter.docx"); }},
        {"letter.odt", Kind::Document, [] { return fixture("letter.odt"); }},
        {"letter.eml", Kind::Document, [] { return fixture("mail-quoted-printable.eml"); }},
        {"long-value.odt", Kind::Document, longValueDocument},
        {"nested-letter.zip", Kind::Document, nestedLetter},
        {"budget-sized.png", Kind::Picture, budgetSizedPng},
    };
    const HostileCase cases[] = {
        {"pixel-bomb.png", Kind::Picture, pixelBombPng},
        {"oversized.jpg", Kind::Picture,
            [] { return jpegClaimingSixteenThousandSquare(fixture("scans/note-noisy.jpg")); }},
        {"looping.tif", Kind::Picture, [] { return loopingTiff(fixture("scans/two-pages.tif")); }},
        {"ten-thousand-pages.tif", Kind::Picture, manyPageTiff},
        {"long-subject.eml", Kind::Document, longSubjectMail},
        {"wrong-boundaries.eml", Kind::Document, wrongBoundariesMail},
        {"bombed-attachments.mbox", Kind::Document, bombedMailbox},
        {"huge-attribute.odt", Kind::Document, hugeAttributeDocument},
        {"zeros-bomb.zip", Kind::Document,
            [] { return nestedZipBomb(std::string(std::size_t {64} << 20, '\0')); }},
        {"text-bomb.zip", Kind::Document, textBomb},
    };
    // Each made and written in turn, so that this process is small when the commands are forked
    // from it.
    const auto write = [&](const HostileCase& made) {
        const fs::path path = work / made.name;
        const std::string bytes = made.make();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    std::vector<fs::path> basePaths;
    for (const HostileCase& base : bases)
        basePaths.push_back(write(base));
    std::vector<fs::path> paths;
    for (const HostileCase& hostile : cases)
        paths.push_back(write(hostile));
    ::malloc_trim(0);

    double baseMiB[2] = {0, 0};
    for (std::size_t i = 0; i < std::size(bases); ++i) {
        Best run;
        for (int r = 0; r < repeats; ++r)
            run.add(runCommand({TESSALY_EXTRACT_PROGRAM, basePaths[i].string()}, Errors::Hidden));
        double& base = baseMiB[static_cast<int>(bases[i].kind)];
        base = std::max(base, run.best.peakKiB / 1024.0);
        std::printf("base: %s, peak %.1f MiB in %.3f s\n", bases[i].name, run.best.peakKiB / 1024.0,
            run.best.seconds);
    }
    std::printf("fixed base: %.1f MiB for documents, %.1f MiB for pictures\n\n", baseMiB[0], baseMiB[1]);
    std::printf("%-26s %10s %10s %8s %10s %10s %6s\n", "case", "input MiB", "text MiB", "seconds", "peak MiB",
        "bound MiB", "exit");
    bool within = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const fs::path& path = paths[i];
        Best run;
        for (int r = 0; r < repeats; ++r)
            run.add(runCommand({TESSALY_EXTRACT_PROGRAM, path.string()}, Errors::Hidden));
        const double input = static_cast<double>(fs::file_size(path)) / (1 << 20);
        const double text = static_cast<double>(textSize(path)) / (1 << 20);
        const double bound = baseMiB[static_cast<int>(cases[i].kind)] + 3 * (input + text);
        const double peak = run.best.peakKiB / 1024.0;
        within = within && peak <= bound;
        std::printf("%-26s %10.2f %10.2f %8.3f %10.1f %10.1f %6d%s\n", path.filename().c_str(), input, text,
            run.best.seconds, peak, bound, run.best.status, peak <= bound ? "" : "  over the bound");
    }
    std::printf(within ? "every case within its bound\n" : "some cases over their bound\n");
    printLoad();
    if (ownWork)
        fs::remove_all(work);
    return 0;
}

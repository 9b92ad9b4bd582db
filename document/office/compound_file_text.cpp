/*
 * Gathers the readable text of a compound file in three scans over the raw bytes, each appending
 * its runs one per line: single-byte ASCII runs, then two-byte little-endian units read from even
 * and from odd offsets. isEncryptedPackage reads the directory instead and looks for two stream
 * names.
 */
#include "document/office/compound_file_text.h"

#include "document/office/compound_file_directory.h"
#include "document/text_encoding.h"

namespace tessaly {
namespace {

bool isPrintableAscii(unsigned value)
{
    return (value >= 0x20 && value < 0x7F) || value == '\t';
}

bool isPrintableUnit(unsigned value)
{
    return isPrintableAscii(value) || (value >= 0xA0 && value <= 0xFF);
}

void appendAsciiRuns(std::string_view bytes, std::string& out)
{
    std::size_t runStart = 0;
    // The loop goes one past the end so that a run reaching the last byte is still ended, and
    // runStart skips the byte that broke the run: in "ab\x01wxyz", "ab" is dropped and "wxyz" is
    // kept.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && isPrintableAscii(static_cast<unsigned char>(bytes[i])))
            continue;
        if (i - runStart >= kMinimumRunLength) {
            out.append(bytes.substr(runStart, i - runStart));
            out.push_back('\n');
        }
        runStart = i + 1;
    }
}

void appendUtf16Runs(std::string_view bytes, std::size_t alignment, std::string& out)
{
    std::string run;
    std::size_t runLength = 0;
    const auto endRun = [&] {
        if (runLength >= kMinimumRunLength) {
            out.append(run);
            out.push_back('\n');
        }
        run.clear();
        runLength = 0;
    };
    // i + 1 < size keeps both bytes of a unit in range, so a trailing odd byte is never read. The
    // low byte comes first ('A', 0 gives 0x41), and runLength counts units, not output bytes.
    for (std::size_t i = alignment; i + 1 < bytes.size(); i += 2) {
        const unsigned unit
            = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (!isPrintableUnit(unit)) {
            endRun();
            continue;
        }
        appendUtf8(run, unit);
        ++runLength;
    }
    endRun();
}

} // namespace

std::string compoundFileText(std::string_view bytes)
{
    std::string out;
    appendAsciiRuns(bytes, out);
    appendUtf16Runs(bytes, 0, out);
    appendUtf16Runs(bytes, 1, out);
    return out;
}

bool isEncryptedPackage(std::string_view bytes)
{
    // An encrypted package keeps its description and its encrypted content in these streams.
    const std::optional<std::vector<CompoundEntry>> directory = compoundFileDirectory(bytes);
    return directory
        && (hasCompoundFileStream(*directory, "EncryptedPackage")
            || hasCompoundFileStream(*directory, "EncryptionInfo"));
}

} // namespace tessaly

/*
 * Sorts a file's opening bytes into compressed stream, streamed archive, whole archive or none by
 * their signatures, tested in that order; tar and cpio magic is backed by a check of the rest of
 * the header, so that text that merely holds the magic is not taken for an archive.
 */
#include "document/archive/packed_kind.h"

#include <cctype>
#include <cstddef>

namespace tessaly {
namespace {

// A text file may hold "ustar" or "070707" where an archive's header does: the header's own
// checks tell them apart, as a stream cannot be read again once its start was taken for an archive.
bool isTarHeader(std::string_view bytes)
{
    constexpr std::size_t kHeader = 512;
    constexpr std::size_t kChecksum = 148;
    constexpr std::size_t kChecksumSize = 8;
    if (bytes.size() < kHeader || bytes.substr(257, 5) != "ustar")
        return false;
    // The stored checksum is octal after optional leading spaces and stops at the first other
    // byte: "  1234" parses as 668.
    unsigned stored = 0;
    std::size_t i = kChecksum;
    while (i < kChecksum + kChecksumSize && bytes[i] == ' ')
        ++i;
    for (; i < kChecksum + kChecksumSize && bytes[i] >= '0' && bytes[i] <= '7'; ++i)
        stored = stored * 8 + static_cast<unsigned>(bytes[i] - '0');
    unsigned sum = 0;
    int signedSum = 0;
    // The checksum field itself counts as eight spaces; sums taken with bytes read as unsigned and
    // as signed differ only when a byte exceeds 0x7F, and a match with either is accepted.
    for (std::size_t j = 0; j < kHeader; ++j) {
        const bool inChecksum = j >= kChecksum && j < kChecksum + kChecksumSize;
        sum += inChecksum ? ' ' : static_cast<unsigned char>(bytes[j]);
        signedSum += inChecksum ? ' ' : static_cast<signed char>(bytes[j]);
    }
    return stored == sum || static_cast<int>(stored) == signedSum;
}

bool isCpioHeader(std::string_view bytes)
{
    const bool odc = bytes.starts_with("070707");
    const bool newc = bytes.starts_with("070701") || bytes.starts_with("070702");
    const std::size_t header = odc ? 76 : 110;
    if ((!odc && !newc) || bytes.size() < header)
        return false;
    // Every byte after the six-byte magic, up to the header's end, must be an octal digit for odc
    // or a hex digit for newc.
    for (std::size_t i = 6; i < header; ++i) {
        const char c = bytes[i];
        const bool digit = odc ? (c >= '0' && c <= '7') : std::isxdigit(static_cast<unsigned char>(c)) != 0;
        if (!digit)
            return false;
    }
    return true;
}

} // namespace

PackedKind packedKind(std::string_view bytes)
{
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
    };
    // The bzip2 test reads bytes[3] only after at(4, ...) has proved the view long enough.
    if (bytes.starts_with("\x1F\x8B") // gzip
        || (at(0, "BZh") && at(4, "\x31\x41\x59\x26\x53\x59") && bytes[3] >= '1' && bytes[3] <= '9') // bzip2
        || at(0,
            std::string_view("\xFD"
                             "7zXZ\0",
                6)) // xz
        || at(0, "LZIP\x01") || bytes.starts_with("\x28\xB5\x2F\xFD") // zstd
        || bytes.starts_with("\x1F\x9D")) // compress
        return PackedKind::CompressedStream;
    if (bytes.starts_with("!<arch>\n") || isTarHeader(bytes) || isCpioHeader(bytes))
        return PackedKind::StreamedArchive;
    if (bytes.starts_with("7z\xBC\xAF\x27\x1C"))
        return PackedKind::WholeArchive;
    for (const std::size_t descriptor : {0x8000, 0x8800, 0x9000}) {
        if (at(descriptor + 1, "CD001"))
            return PackedKind::WholeArchive;
    }
    return PackedKind::None;
}

} // namespace tessaly

/*
 * Lists the entries of a zip archive by walking its local headers from the start, and reads one
 * such entry straight from the archive bytes. findLocalZipEntries records for each entry where its
 * data starts and ends, its method and, when the header gives them, its sizes and checksum;
 * readLocalZipEntry takes one of those records and passes the stored bytes or the raw-inflated
 * output to the caller in chunks. The checksum and output size are checked only when the header
 * gave them.
 */
#include "document/office/zip_local_entries.h"

#include <algorithm>
#include <libdeflate.h>
#include <new>
#include <zlib.h>

namespace tessaly {
namespace {

constexpr std::string_view kLocalHeader = "PK\x03\x04";
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kChunkSize = 128 * 1024;

// Little-endian read; the caller keeps `at + 1` inside `bytes`.
std::uint16_t read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t read32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(read16(bytes, at))
        | static_cast<std::uint32_t>(read16(bytes, at + 2)) << 16;
}

} // namespace

std::vector<LocalZipEntry> findLocalZipEntries(std::string_view archive)
{
    std::vector<LocalZipEntry> entries;
    std::size_t at = 0;
    // Every header field read below lies within the 30 bytes this test checks. The walk ends at
    // the first bytes that are not a local header signature, such as a central directory.
    while (at + kLocalHeaderSize <= archive.size() && archive.substr(at, 4) == kLocalHeader) {
        LocalZipEntry entry;
        const std::uint16_t flags = read16(archive, at + 6);
        entry.method = read16(archive, at + 8);
        entry.encrypted = (flags & 1) != 0;
        entry.crc = read32(archive, at + 14);
        const std::uint32_t compressedSize = read32(archive, at + 18);
        const std::uint32_t size = read32(archive, at + 22);
        const std::size_t nameLength = read16(archive, at + 26);
        const std::size_t extraLength = read16(archive, at + 28);
        entry.dataOffset = at + kLocalHeaderSize + nameLength + extraLength;
        if (entry.dataOffset > archive.size())
            break; // cut inside the header: nothing of the entry is there
        entry.name.assign(archive.substr(at + kLocalHeaderSize, nameLength));
        // Sizes of 0xFFFFFFFF are in a zip64 extra field; the entry is then read to its own end.
        entry.sizesKnown = (flags & 8) == 0 && compressedSize != 0xFFFFFFFF && size != 0xFFFFFFFF;
        if (entry.sizesKnown) {
            entry.compressedSize = compressedSize;
            entry.declaredSize = size;
            // Clamped so an entry cut short reads only what remains: 1000 declared bytes with 400
            // left gives dataEnd at the archive's end, and `at` passes the end, which stops the
            // walk.
            entry.dataEnd = std::min<std::size_t>(archive.size(), entry.dataOffset + compressedSize);
            at = entry.dataOffset + compressedSize;
        } else {
            // The data descriptor, when present, stays inside this range.
            const std::size_t next = archive.find(kLocalHeader, entry.dataOffset);
            entry.dataEnd = next == std::string_view::npos ? archive.size() : next;
            at = entry.dataEnd;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

LocalReadResult readLocalZipEntry(std::string_view archive, const LocalZipEntry& entry,
    const std::function<bool(std::string_view)>& consume)
{
    // Only method 0 (stored) and 8 (deflated) are read; anything else, or an encrypted entry,
    // gives Damaged before any chunk is passed on.
    if (entry.encrypted || (entry.method != 0 && entry.method != 8))
        return LocalReadResult::Damaged;
    const std::string_view data = archive.substr(entry.dataOffset, entry.dataEnd - entry.dataOffset);
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    const auto pass = [&](std::string_view chunk) {
        crc = libdeflate_crc32(crc, chunk.data(), chunk.size());
        produced += chunk.size();
        return consume(chunk);
    };
    bool whole = true;
    if (entry.method == 0) {
        // Without its size a stored entry's end is not known: it is read up to the next entry.
        whole = entry.sizesKnown && data.size() == entry.compressedSize;
        for (std::size_t at = 0; at < data.size(); at += kChunkSize) {
            if (!pass(data.substr(at, kChunkSize)))
                return LocalReadResult::Stopped;
        }
    } else {
        z_stream stream {};
        // Negative window bits select raw deflate, which is how zip stores the data, with no zlib
        // header.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
        std::string output(kChunkSize, '\0');
        std::size_t offered = 0;
        int inflated = Z_OK;
        while (inflated != Z_STREAM_END) {
            if (stream.avail_in == 0) {
                // Input used up before the stream ends leaves `inflated` short of Z_STREAM_END, so
                // the entry counts as Damaged.
                if (offered == data.size())
                    break; // the data ends before the stream does
                const std::size_t count = std::min<std::size_t>(data.size() - offered, kChunkSize);
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offered));
                stream.avail_in = static_cast<uInt>(count);
                offered += count;
            }
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            inflated = inflate(&stream, Z_NO_FLUSH);
            if (inflated == Z_MEM_ERROR) {
                inflateEnd(&stream);
                throw std::bad_alloc();
            }
            // Z_BUF_ERROR with no input left only means more input is needed. Any other error
            // stops the loop, and the output passed so far stays with the caller.
            if (inflated != Z_OK && inflated != Z_STREAM_END
                && !(inflated == Z_BUF_ERROR && stream.avail_in == 0))
                break;
            const std::size_t count = output.size() - stream.avail_out;
            if (count > 0 && !pass(std::string_view(output.data(), count))) {
                inflateEnd(&stream);
                return LocalReadResult::Stopped;
            }
        }
        inflateEnd(&stream);
        whole = inflated == Z_STREAM_END;
    }
    // With sizes unknown only the end of the deflate stream is checked, since there is no checksum
    // or size to compare.
    if (!whole || (entry.sizesKnown && (crc != entry.crc || produced != entry.declaredSize)))
        return LocalReadResult::Damaged;
    return LocalReadResult::Complete;
}

} // namespace tessaly

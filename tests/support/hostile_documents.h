#pragma once

// Hostile documents made byte by byte, shared by the tests that read them and the benchmark that
// measures what they cost.
#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::testing {

inline std::uint32_t crc32Of(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline std::string bigEndianBytes(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value)};
}

inline std::string littleEndianBytes(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::uint32_t littleEndianAt(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

inline std::string pngChunk(const std::string& type, const std::string& data)
{
    return bigEndianBytes(static_cast<std::uint32_t>(data.size())) + type + data
        + bigEndianBytes(crc32Of(type + data));
}

// A few kB that claim 30,000 x 30,000 grey pixels (900 MB decoded).
inline std::string pixelBombPng()
{
    const std::string header = bigEndianBytes(30000) + bigEndianBytes(30000) + std::string("\x08\0\0\0\0", 5);
    // A deflate stream of zero rows, stored: valid as far as it goes.
    const std::string rows(4000, '\0');
    const std::string stored = std::string("\x78\x01\x01", 3)
        + std::string {static_cast<char>(rows.size() & 0xFF)}
        + std::string {static_cast<char>(rows.size() >> 8)}
        + std::string {static_cast<char>(~rows.size() & 0xFF)}
        + std::string {static_cast<char>((~rows.size() >> 8) & 0xFF)} + rows;
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", stored) + pngChunk("IEND", "");
}

// `tiff` (little-endian) with its last page pointing back to its first: a list of pages without end.
inline std::string loopingTiff(std::string tiff)
{
    const std::uint32_t first = littleEndianAt(tiff, 4, 4);
    std::uint32_t directory = first;
    for (;;) {
        const std::size_t next = directory + 2 + 12 * std::size_t {littleEndianAt(tiff, directory, 2)};
        const std::uint32_t following = littleEndianAt(tiff, next, 4);
        if (following == 0) {
            tiff.replace(next, 4, littleEndianBytes(first, 4));
            return tiff;
        }
        directory = following;
    }
}

// 10,000 blank pages of 8 x 8 grey pixels, each with its description after its pixels.
inline std::string manyPageTiff()
{
    std::string tiff = std::string("II*\0", 4) + littleEndianBytes(0, 4);
    std::size_t nextAt = 4;
    for (int page = 0; page < 10'000; ++page) {
        const std::size_t pixels = tiff.size();
        tiff += std::string(64, '\xff');
        tiff.replace(nextAt, 4, littleEndianBytes(static_cast<std::uint32_t>(tiff.size()), 4));
        const std::uint32_t fields[][3] = {{256, 3, 8}, {257, 3, 8}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
            {273, 4, static_cast<std::uint32_t>(pixels)}, {277, 3, 1}, {278, 3, 8}, {279, 4, 64}};
        tiff += littleEndianBytes(std::size(fields), 2);
        for (const auto& [tag, type, value] : fields)
            tiff += littleEndianBytes(tag, 2) + littleEndianBytes(type, 2) + littleEndianBytes(1, 4)
                + littleEndianBytes(value, 4);
        nextAt = tiff.size();
        tiff += littleEndianBytes(0, 4);
    }
    return tiff;
}

inline std::string base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
        if (i % 57 == 54)
            out += '\n';
    }
    return out + "\n";
}

// One base64 part of a multipart message whose boundary is "part".
inline std::string mailAttachment(
    const std::string& name, const std::string& bytes, const std::string& type = "image/png")
{
    return "--part\nContent-Type: " + type + "\nContent-Disposition: attachment; filename=\"" + name
        + "\"\nContent-Transfer-Encoding: base64\n\n" + base64(bytes);
}

// A mail of 32 multiparts within each other, none of whose delimiters matches its declared boundary,
// around 100,000 lines that name dora@example.org.
inline std::string wrongBoundariesMail()
{
    std::string nested = "From: ann@example.org\nTo: bob@example.org\nMIME-Version: 1.0\n"
                         "Content-Type: multipart/mixed; boundary=\"declared0\"\n\n";
    for (int level = 0; level < 32; ++level)
        nested += "--wrong" + std::to_string(level) + "\nContent-Type: multipart/mixed; boundary=\"declared"
            + std::to_string(level + 1) + "\"\n\n";
    nested += "--leaf\nContent-Type: text/plain\n\n";
    for (int line = 0; line < 100'000; ++line)
        nested += "a line of the innermost part, from dora@example.org\n";
    for (int level = 31; level >= 0; --level)
        nested += "--wrong" + std::to_string(level) + "--\n";
    return nested;
}

// `jpeg` with its frame header made to claim 16,000 x 16,000 pixels; empty when it has no
// baseline frame header.
inline std::string jpegClaimingSixteenThousandSquare(std::string jpeg)
{
    const std::size_t frame = jpeg.find("\xff\xc0");
    if (frame == std::string::npos)
        return {};
    jpeg.replace(frame + 5, 4, std::string("\x3e\x80\x3e\x80", 4));
    return jpeg;
}

// A zip archive written with libarchive, its members named `names[i]` holding `contents(i)`.
template<typename Contents> std::string zipArchive(const std::vector<std::string>& names, Contents contents)
{
    std::string out;
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open(
        writer, &out, nullptr,
        [](struct archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
            static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& bytes = contents(i);
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, names[i].c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// Four levels of 16 members over one bottom member: 16^4 copies of `bottom` inside.
inline std::string nestedZipBomb(const std::string& bottom)
{
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i)
        names.push_back("m" + std::to_string(i));
    std::string layer = zipArchive(names, [&](std::size_t) -> const std::string& { return bottom; });
    for (std::string& name : names)
        name += ".zip";
    for (int level = 0; level < 3; ++level) {
        const std::string inner = std::move(layer);
        layer = zipArchive(names, [&](std::size_t) -> const std::string& { return inner; });
    }
    return layer;
}

} // namespace tessaly::testing

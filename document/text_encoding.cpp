/*
 * Converts code-page bytes and UTF-16 into UTF-8. appendUtf8 is the shared encoder, and
 * utf16ToUtf8 joins surrogate pairs before calling it. CodePageDecoder opens an iconv converter
 * for a Windows code page number, using 1252 when iconv cannot open it. For single-byte pages it
 * converts the 128 upper bytes once into a table and closes iconv, while multi-byte pages keep the
 * converter and run iconv on each decode call. Bytes that do not convert become U+FFFD.
 */
#include "document/text_encoding.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace tessaly {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Most pages are named "CP" plus the number, for example 1251 gives "CP1251"; the listed numbers
// use names instead.
std::string iconvName(int codePage)
{
    switch (codePage) {
    case 10000:
        return "MACINTOSH";
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// These pages have characters spanning several bytes, so they cannot use the per-byte table and
// keep an iconv converter.
bool isMultiByteCodePage(int codePage)
{
    switch (codePage) {
    case 932: // Japanese
    case 936: // Simplified Chinese
    case 949: // Korean
    case 950: // Traditional Chinese
    case 1361: // Korean (Johab)
    case 65001:
        return true;
    default:
        return false;
    }
}

iconv_t openToUtf8(int codePage)
{
    return ::iconv_open("UTF-8", iconvName(codePage).c_str());
}

} // namespace

void appendUtf8(std::string& out, char32_t codePoint)
{
    // Surrogates and values past 0x10FFFF become U+FFFD, so the output is always valid UTF-8.
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        codePoint = kReplacement;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // For 0xE9: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string utf16ToUtf8(std::string_view bytes, ByteOrder order)
{
    // A byte-order mark is removed only when it matches the given order.
    if (order == ByteOrder::LittleEndian && bytes.starts_with("\xFF\xFE"))
        bytes.remove_prefix(2);
    if (order == ByteOrder::BigEndian && bytes.starts_with("\xFE\xFF"))
        bytes.remove_prefix(2);
    const auto unitAt = [&](std::size_t index) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * index]);
        const auto second = static_cast<unsigned char>(bytes[2 * index + 1]);
        // Little-endian bytes 0x41 0x00 give unit 0x0041.
        return order == ByteOrder::LittleEndian ? (second << 8 | first) : (first << 8 | second);
    };

    // An odd last byte is dropped.
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        // A high surrogate without a following low one, including one at the end, is passed on
        // alone and becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, unit);
    }
    return out;
}

CodePageDecoder::CodePageDecoder(int codePage)
    : codePage_(codePage)
{
    iconv_t converter = openToUtf8(codePage);
    // On failure iconv_open returns (iconv_t)-1; codePage_ is updated so the single-byte test
    // below follows the fallback page.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        codePage_ = 1252;
        converter = openToUtf8(codePage_);
    }
    singleByte_ = !isMultiByteCodePage(codePage_);
    if (!singleByte_) {
        converter_ = converter;
        return;
    }
    // Each byte is converted on its own into at most four output bytes; decode stops at the first
    // zero or after four bytes.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char input = static_cast<char>(byte);
        std::array<char, 4>& entry = upperHalf_[byte - 0x80];
        char* in = &input;
        std::size_t inLeft = 1;
        char* outPtr = entry.data();
        std::size_t outLeft = entry.size();
        // The reset before each byte stops shift state from carrying over, and the chain skips
        // iconv when no converter opened.
        const bool converted = converter != reinterpret_cast<iconv_t>(-1)
            && ::iconv(converter, nullptr, nullptr, nullptr, nullptr) == 0
            && ::iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        // A byte the page leaves undefined, or every byte when no converter opened, gets the fixed
        // replacement bytes.
        if (!converted)
            entry = {'\xEF', '\xBF', '\xBD', '\0'};
    }
    // Only multi-byte decoders keep a converter; single-byte ones need only the table.
    if (converter != reinterpret_cast<iconv_t>(-1))
        ::iconv_close(converter);
}

CodePageDecoder::~CodePageDecoder()
{
    if (converter_)
        ::iconv_close(static_cast<iconv_t>(converter_));
}

void CodePageDecoder::decode(std::string_view bytes, std::string& out)
{
    if (!singleByte_) {
        decodeWithIconv(bytes, out);
        return;
    }
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // Bytes below 0x80 are copied unchanged on every single-byte page.
        if (value < 0x80) {
            out.push_back(byte);
            continue;
        }
        const std::array<char, 4>& entry = upperHalf_[value - 0x80];
        for (const char part : entry) {
            if (part == '\0')
                break;
            out.push_back(part);
        }
    }
}

void CodePageDecoder::decodeWithIconv(std::string_view bytes, std::string& out)
{
    // The reset drops state left by an earlier call, since every call gets whole characters.
    auto converter = static_cast<iconv_t>(converter_);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Copied because iconv takes a non-const input pointer.
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // A result other than -1 means all input was converted.
        if (result != static_cast<std::size_t>(-1))
            break;
        // E2BIG only means the buffer is full; its content is already appended, so the loop just
        // goes on.
        if (errno == E2BIG)
            continue;
        // An invalid or incomplete sequence: one byte becomes U+FFFD and conversion goes on.
        appendUtf8(out, kReplacement);
        // A lead byte left without its trail byte at the end of the input also lands here and
        // becomes U+FFFD.
        ++in;
        --inLeft;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace tessaly

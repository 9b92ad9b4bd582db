#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

// The UTF-8 byte-order mark, which some programs write before a file's text.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The value of a hexadecimal digit, or -1 for any other byte.
constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends the UTF-8 form of `codePoint`; a surrogate or a value past U+10FFFF becomes U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 text as UTF-8. A byte-order mark is dropped, an unpaired surrogate becomes U+FFFD and an odd
// last byte is ignored.
std::string utf16ToUtf8(std::string_view bytes, ByteOrder order);

// Converts 8-bit text of one Windows code page to UTF-8 through iconv. Single-byte code pages go
// through a table built once, so a byte costs a lookup; the others (Japanese, Chinese, Korean) through
// iconv itself. An unknown code page is read as Windows-1252; bytes it cannot map become U+FFFD.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage = 1252);
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder();

    int codePage() const { return codePage_; }
    // Appends the UTF-8 form of `bytes`, which hold whole characters.
    void decode(std::string_view bytes, std::string& out);

private:
    void decodeWithIconv(std::string_view bytes, std::string& out);

    int codePage_ = 1252;
    void* converter_ = nullptr; // iconv_t, for multi-byte code pages
    bool singleByte_ = true;
    std::array<std::array<char, 4>, 128> upperHalf_ {}; // UTF-8 of 0x80..0xFF, zero-padded
};

} // namespace tessaly

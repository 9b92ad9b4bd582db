/*
 * Checks the two byte decoders against tables. utf16ToUtf8 is tested on byte-order marks,
 * surrogate pairs and broken units, and CodePageDecoder on single-byte, multi-byte and unknown
 * code pages; each case is compared with the UTF-8 text it should give.
 */
#include "document/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

using namespace std::string_literals;

TEST(Utf16ToUtf8, PairsSurrogatesAndReplacesBrokenUnits)
{
    struct Case {
        const char* name;
        std::string bytes;
        ByteOrder order;
        std::string text;
    };
    // A leading byte-order mark is dropped, and a surrogate with no partner becomes U+FFFD. A last
    // byte left over from an odd length is dropped.
    const Case cases[] = {
        {"little-endian with mark",
            "\xFF\xFE"
            "a\0\xE9\0\xAC\x20"s,
            ByteOrder::LittleEndian, "a\u00E9\u20AC"},
        {"big-endian with mark", "\xFE\xFF\0a\x20\xAC"s, ByteOrder::BigEndian, "a\u20AC"},
        {"surrogate pair", "\x3D\xD8\x0A\xDE"s, ByteOrder::LittleEndian, "\U0001F60A"},
        {"unpaired high surrogate",
            "\x3D\xD8"
            "a\0"s,
            ByteOrder::LittleEndian, "\uFFFDa"},
        {"unpaired low surrogate", "\x0A\xDE"s, ByteOrder::LittleEndian, "\uFFFD"},
        {"odd last byte", "a\0b"s, ByteOrder::LittleEndian, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf16ToUtf8(c.bytes, c.order), c.text) << c.name;
}

TEST(CodePageDecoder, SingleAndMultiByteCodePages)
{
    struct Case {
        int codePage;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {1252, "caf\xE9 \x80", "caf\u00E9 \u20AC"}, {1250, "\x8A", "\u0160"},
        {936, "\xC4\xE3\xBA\xC3", "\u4F60\u597D"}, {932, "\x93\xFA\xFF", "\u65E5\uFFFD"},
        {424242, "\xE9", "\u00E9"}, // unknown: Windows-1252
    };
    // The case's code page goes on each failure message, so a failing entry is named.
    for (const Case& c : cases) {
        CodePageDecoder decoder(c.codePage);
        std::string text;
        decoder.decode(c.bytes, text);
        EXPECT_EQ(text, c.text) << c.codePage;
    }
}

} // namespace
} // namespace tessaly

#include "document/rtf/rtf_to_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string rtf;
    std::string text;
};

void expectConversions(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(rtfToText(c.rtf), c.text) << c.name;
}

TEST(RtfToText, BreaksEscapesAndSymbols)
{
    // One space after a control word only ends the word, so "\b bold" gives "bold". Raw line ends
    // are dropped, but a backslash before one makes a line break.
    expectConversions({
        {"plain words", "{\\rtf1 Hello world}", "Hello world"},
        {"delimiter space is eaten", "{\\rtf1\\b bold\\b0 text}", "boldtext"},
        {"line ends in the file are not text", "{\\rtf1 one\r\ntwo}", "onetwo"},
        {"breaks", "{\\rtf1 a\\par b\\line c\\sect d\\page e\\cell f\\row g}", "a\nb\nc\nd\ne\nf\ng"},
        {"tab", "{\\rtf1 a\\tab b}", "a\tb"},
        {"escaped delimiters", "{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
        {"backslash before a line end", "{\\rtf1 a\\\nb}", "a\nb"},
        {"non-breaking hyphen keeps an address whole", "{\\rtf1 ar@acme\\_widgets.example}",
            "ar@acme-widgets.example"},
        {"optional hyphen shows nothing", "{\\rtf1 long\\-word}", "longword"},
        {"quotes and dashes", "{\\rtf1 \\ldblquote a\\rdblquote \\emdash b}", "\u201Ca\u201D\u2014b"},
        {"parameters and unknown words", "{\\rtf1\\fs24\\unknownword-12 text}", "text"},
        {"nested groups keep their text", "{\\rtf1 a{\\i b{\\b c}}d}", "abcd"},
        {"text after the document is ignored", "{\\rtf1 in}out", "in"},
    });
}

TEST(RtfToText, CodePages)
{
    // Bytes written as \'hh go through the current code page: Windows-1252 unless \ansicpg, \mac
    // or the current font's \fcharset says otherwise. Under code page 932 two bytes make one
    // character. Closing a group returns to the font before it, and a byte undefined in the page
    // gives U+FFFD.
    expectConversions({
        {"default Windows-1252", "{\\rtf1 caf\\'e9 \\'80}", "caf\u00E9 \u20AC"},
        {"\\ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "\u041F\u0440\u0438"},
        {"\\ansicpg932 double-byte", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}", "\u65E5\u672C"},
        {"\\mac", "{\\rtf1\\mac \\'8e}", "\u00E9"},
        {"font character sets",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1\\fcharset204 Arial;}}\\f1\\'cf\\'f0\\f0\\'e9}",
            "\u041F\u0440\u00E9"},
        {"default font's character set", "{\\rtf1\\deff1{\\fonttbl{\\f1\\fcharset161 Greek;}}\\'e1}",
            "\u03B1"},
        {"a group ends its font", "{\\rtf1{\\fonttbl{\\f1\\fcharset204 A;}}{\\f1\\'cf}\\'cf}",
            "\u041F\u00CF"},
        {"unknown code page reads as Windows-1252", "{\\rtf1\\ansicpg99999 \\'e9}", "\u00E9"},
        {"undefined byte", "{\\rtf1 a\\'81b}", "a\uFFFDb"},
        {"literal 8-bit bytes", "{\\rtf1 caf\xE9}", "caf\u00E9"},
        {"one hex digit", "{\\rtf1 \\'4}", "\x04"},
    });
}

TEST(RtfToText, UnicodeWithFallbacks)
{
    expectConversions({
        {"one fallback character", "{\\rtf1 \\u233?x}", "\u00E9x"},
        {"fallback as hex byte", "{\\rtf1 \\u8364\\'80x}", "\u20ACx"},
        {"\\uc2", "{\\rtf1\\uc2 \\u8364 EUx}", "\u20ACx"},
        {"\\uc0", "{\\rtf1\\uc0 \\u8364 x}", "\u20ACx"},
        {"negative values", "{\\rtf1 \\u-3913?}", "\uF0B7"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8694?}", "\U0001F60A"},
        {"\\uc is scoped to its group", "{\\rtf1 {\\uc3 \\u233 abcd}\\u233?e}", "\u00E9d\u00E9e"},
        {"a group ends the fallback", "{\\rtf1\\uc4 \\u233{x}y}", "\u00E9xy"},
        {"\\upr reads its Unicode alternative", "{\\rtf1 {\\upr{ansi}{\\*\\ud{unicode}}}}", "unicode"},
    });
}

TEST(RtfToText, SkippedDestinationsFieldsAndHiddenText)
{
    // \binN takes the next N bytes raw, braces and NUL included, so a std::string literal is
    // needed to keep the NUL. Inside a skipped group, "\bin2 }}" hides both braces from the group
    // count. Fields show \fldrslt and objects show \result, and \v hides text until \v0, \plain or
    // the group's end.
    expectConversions({
        {"font, colour and style tables",
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 "
            "Normal;}}a}",
            "a"},
        {"document information", "{\\rtf1{\\info{\\author x@y.com}}a}", "a"},
        {"picture data", "{\\rtf1 a{\\pict\\pngblip 89504e47{}}b}", "ab"},
        {"objects keep their result", "{\\rtf1{\\object{\\*\\objdata 0102}{\\result shown}}}", "shown"},
        {"unknown optional destination", "{\\rtf1 a{\\*\\unheardof secret}b}", "ab"},
        {"known optional destination with text", "{\\rtf1 a{\\*\\annotation note}b}", "anoteb"},
        {"field shows its result, not its code",
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"mailto:code@x.com\"}{\\fldrslt shown@x.com}}}",
            "shown@x.com"},
        {"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "abd"},
        {"\\plain ends hidden text", "{\\rtf1\\v a\\plain b}", "b"},
        {"binary data is skipped", "{\\rtf1 a\\bin4 {}\\\0b}"s, "ab"},
        {"binary data inside a skipped group", "{\\rtf1{\\*\\x\\bin2 }}c}b}", "b"},
    });
}

TEST(RtfToText, MalformedInputGivesTheTextReadSoFar)
{
    expectConversions({
        {"truncated in text", "{\\rtf1 abc", "abc"},
        {"truncated in a control word", "{\\rtf1 abc\\pa", "abc"},
        {"truncated after a backslash", "{\\rtf1 abc\\", "abc"},
        {"truncated in \\bin", "{\\rtf1 abc\\bin999 xy", "abc"},
        {"truncated in a skipped group", "{\\rtf1 abc{\\fonttbl", "abc"},
        {"stray closing brace", "{\\rtf1 a}}b", "a"},
        {"huge parameter", "{\\rtf1 \\u99999999999999999999?a\\uc99999999999 b}", "\uFFFDab"},
        {"overlong control word", "{\\rtf1 \\" + std::string(100, 'a') + " b}", "b"},
    });
}

TEST(RtfToText, DeepNestingCostsNoStackAndKeepsText)
{
    // A million open groups. The unclosed case returns the text read so far, and the closed case
    // keeps the space before "after" as text.
    const std::size_t depth = 1'000'000;
    const std::string opened = "{\\rtf1 " + std::string(depth, '{') + "deep";
    EXPECT_EQ(rtfToText(opened), "deep");
    EXPECT_EQ(rtfToText(opened + std::string(depth, '}') + " after}"), "deep after");
}

} // namespace
} // namespace tessaly

/*
 * Feeds byte strings to compoundFileText and checks that it keeps printable runs of at least four
 * characters. Runs may be single-byte or UTF-16LE at either byte offset, and each run goes on its
 * own line.
 */
#include "document/compound_file_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

using namespace std::string_literals;

TEST(CompoundFileText, PrintableRunsOfFourOrMoreOneALine)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // In the first case "xyz" has only three characters and is dropped.
    const Case cases[] = {
        {"8-bit runs",
            "\x01\x02"
            "a@b.cd\x00xyz\x00wxyz\xff"s,
            "a@b.cd\nwxyz\n"},
        {"UTF-16LE at an even offset", "a\0@\0b\0.\0c\0d\0\x01\x01"s, "a@b.cd\n"},
        {"UTF-16LE at an odd offset",
            "\x05"
            "a\0b\0c\0d\0"s,
            "abcd\n"},
        {"UTF-16LE Latin-1", "Z\0o\0\xEB\0!\0"s, "Zo\u00EB!\n"},
        {"three characters are too few", "ab\0x\0y\0"s, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compoundFileText(c.bytes), c.text) << c.name;
}

} // namespace
} // namespace tessaly

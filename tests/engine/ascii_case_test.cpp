#include "engine/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

// Keys are read in words whose last one overlaps the one before, so every length up to a few
// words and every position within a key is worth a check.
TEST(AsciiCase, EveryByteOfEveryLengthCounts)
{
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string key;
        for (std::size_t i = 0; i < size; ++i)
            key += static_cast<char>('a' + i % 26);
        for (std::size_t at = 0; at < size; ++at) {
            std::string capital = key;
            capital[at] = static_cast<char>(capital[at] - 'a' + 'A');
            EXPECT_TRUE(equalIgnoringAsciiCase(key, capital)) << size << " " << at;
            EXPECT_EQ(caseFoldedHash(key), caseFoldedHash(capital)) << size << " " << at;

            std::string other = key;
            other[at] = '.';
            EXPECT_FALSE(equalIgnoringAsciiCase(key, other)) << size << " " << at;
            EXPECT_NE(caseFoldedHash(key), caseFoldedHash(other)) << size << " " << at;
        }
        EXPECT_FALSE(equalIgnoringAsciiCase(key, key + "a")) << size;
        EXPECT_NE(caseFoldedHash(key), caseFoldedHash(key + "a")) << size;
    }
}

TEST(AsciiCase, OnlyAsciiLettersFold)
{
    // Pairs that differ in the bit that tells a small letter from its capital.
    for (const auto& [a, b] : {std::pair {"x@y.zz", "x`y.zz"}, {"[ab]", "{ab}"}, {"\xc3\xa9", "\xc3\x89"}})
        EXPECT_FALSE(equalIgnoringAsciiCase(a, b)) << a;
    EXPECT_TRUE(equalIgnoringAsciiCase("Ann@Example.COM", "ann@example.com"));
}

} // namespace
} // namespace tessaly

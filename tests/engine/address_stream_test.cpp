/*
 * Checks that AddressStream, fed a text in arbitrary pieces, reports the same addresses as one
 * findAddresses call over the whole text. streamedScan plays the reader: it asks the stream for
 * writable space and copies bytes into it. It then commits the count to collect the addresses
 * completed so far, and calls finish once at the end to collect the rest.
 */
#include "engine/address_recognizer.h"
#include "engine/address_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tessaly {
namespace {

std::vector<std::string> wholeScan(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string_view match : findAddresses(text))
        out.emplace_back(match);
    return out;
}

// Feeds `text` in pieces of the given sizes (repeated), as a reader that gets short reads would.
std::vector<std::string> streamedScan(
    const std::string& text, std::size_t blockSize, std::vector<std::size_t> pieces)
{
    AddressStream stream(blockSize);
    std::vector<std::string> out;
    std::size_t at = 0;
    std::size_t turn = 0;
    while (at < text.size()) {
        const std::span<char> space = stream.space();
        // Each write is the next piece size, clipped to the space offered and the bytes left. With
        // block 10 the pieces 1, 10, 6, 3 repeat, so writes land at ever-shifting offsets within
        // blocks.
        const std::size_t count = std::min({pieces[turn++ % pieces.size()], space.size(), text.size() - at});
        std::memcpy(space.data(), text.data() + at, count);
        at += count;
        for (const std::string_view match : stream.commit(count))
            out.emplace_back(match);
    }
    for (const std::string_view match : stream.finish())
        out.emplace_back(match);
    return out;
}

TEST(AddressStream, AddressesAcrossBlockEdgesAreFoundWhole)
{
    const std::string text = "to a.b@c.de, cc x@y.org;z@w.com@q.ru long.local.part@host.example.net end";
    // Block sizes 1 through 12 move every block edge across each address in the line.
    for (std::size_t block = 1; block <= 12; ++block)
        EXPECT_EQ(streamedScan(text, block, {block}), wholeScan(text)) << "block " << block;
}

TEST(AddressStream, RandomTextsAndSplitsGiveTheWholeScan)
{
    std::mt19937 random(13);
    const std::string alphabet = "ab.@-_ ,x9\n\xC3";
    for (int round = 0; round < 300; ++round) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 400)(random), ' ');
        for (char& c : text)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        const std::size_t block = std::uniform_int_distribution<std::size_t>(1, 64)(random);
        const std::vector<std::size_t> pieces {1, block, block / 2 + 1, 3};
        ASSERT_EQ(streamedScan(text, block, pieces), wholeScan(text)) << text;
    }
}

TEST(AddressStream, OneRunLongerThanManyBlocksIsCarriedToTheEnd)
{
    const std::string text = std::string(5000, 'a') + "@" + std::string(3000, 'b') + ".com";
    EXPECT_EQ(streamedScan(text, 64, {64}), wholeScan(text));
    // A single match proves the 8,005-byte run was carried across many 64-byte blocks rather than
    // split.
    EXPECT_EQ(streamedScan(text, 64, {64}).size(), 1u);
}

} // namespace
} // namespace tessaly

// Telling the l and the 1 of a page apart by how the page draws them, where OCR took one for the other.
#include "document/ocr/stroke_shapes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tessaly {
namespace {

// Letters 12 pixels high, drawn '#': an l is a bare stem, a 1 a stem with a flag and a foot, an i a
// short stem under a dot, an a and an o short letters.
const std::map<char, std::vector<std::string>> kLetters = {
    {'l', {"##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##"}},
    {'1',
        {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..",
            "..##..", "######"}},
    {'i', {"..", "##", "##", "..", "..", "##", "##", "##", "##", "##", "##", "##"}},
    {'a', {"....", "....", "....", "....", "....", "####", "...#", "####", "#..#", "#..#", "#..#", "####"}},
    {'o', {"....", "....", "....", "....", "....", "####", "#..#", "#..#", "#..#", "#..#", "#..#", "####"}},
};

// The picture of `drawn`, its letters two pixels apart.
std::vector<std::string> picture(const std::string& drawn)
{
    std::vector<std::string> rows(12);
    for (const char letter : drawn)
        for (std::size_t y = 0; y < rows.size(); ++y)
            rows[y] += kLetters.at(letter)[y] + "..";
    return rows;
}

// The shapes of the word read as `read` in the picture of `drawn`.
std::vector<std::optional<LetterShape>> shapes(const std::string& read, const std::string& drawn)
{
    const std::vector<std::string> rows = picture(drawn);
    return strokeShapes(
        read, static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), [&rows](int x, int y) {
            return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
        });
}

TEST(StrokeShapes, AStrokeDrawnAsThePageDrawsTheOtherIsMisread)
{
    PageStrokes page;
    for (const std::string word : {"lola", "a1o", "lilo", "o11a", "ali", "1a1o", "oil"})
        page.learn(word, shapes(word, word));

    // Read as the picture shows them.
    for (const std::string word : {"alla", "a1l1", "lilia"})
        EXPECT_FALSE(page.showsOtherStroke(word, shapes(word, word))) << word;
    // Drawn as the other: an l read for a 1, a 1 for an l, an i for either, and a capital I, which is
    // mended to l, for a 1.
    const std::pair<std::string, std::string> misread[]
        = {{"oal", "oa1"}, {"1ola", "lola"}, {"aio", "a1o"}, {"aia", "ala"}, {"aIo", "a1o"}};
    for (const auto& [read, drawn] : misread)
        EXPECT_TRUE(page.showsOtherStroke(read, shapes(read, drawn))) << read << " drawn as " << drawn;
}

TEST(StrokeShapes, APageThatShowsTooLittleJudgesNothing)
{
    // Two 1 on the page tell too little of how it draws them.
    PageStrokes page;
    for (const std::string word : {"lola", "a1o", "lilo", "ala", "1a"})
        page.learn(word, shapes(word, word));
    EXPECT_FALSE(page.showsOtherStroke("oal", shapes("oal", "oa1")));

    // Letters that do not match the characters one to one (two letters touching, a speck read as one)
    // give no shapes to judge or learn from.
    EXPECT_TRUE(shapes("ola", "oa").empty());
    EXPECT_TRUE(shapes("oa", "ola").empty());
    EXPECT_TRUE(shapes("oao", "oao").empty());
}

} // namespace
} // namespace tessaly

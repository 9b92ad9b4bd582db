// The dots over i and j and the full stops found in the picture of a word, which tell an i from the
// l or 1 OCR may have read as one, and a hyphen from a full stop.
#include "document/ocr/small_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

// Whether the pixel at (x, y) of `rows` is ink, written '#'.
InkAt inkOf(const std::vector<std::string>& rows)
{
    return [&rows](int x, int y) {
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
    };
}

int dotsIn(const std::vector<std::string>& rows)
{
    const auto width = static_cast<int>(rows.front().size());
    return static_cast<int>(letterDots(width, static_cast<int>(rows.size()), inkOf(rows)).size());
}

TEST(SmallMarks, OnlyMarksAboveTheShortLettersAreDots)
{
    // "vi" then "a" and "s": short letters, the i's dot above them.
    const std::vector<std::string> dotted = {
        "..........##...............",
        "..........##...............",
        "...........................",
        "...........................",
        "##...##...##...####...####.",
        "##...##...##..#...#..#.....",
        ".##.##....##..#####...###..",
        ".##.##....##..#...#......#.",
        "..###.....##..#...#..####..",
        "..###.....##..######.......",
    };
    EXPECT_EQ(dotsIn(dotted), 1);
    // "vl": the same letters with a stem that rises from the line to the top, and no dot.
    std::vector<std::string> tall = dotted;
    tall[2].replace(10, 2, "##");
    tall[3].replace(10, 2, "##");
    EXPECT_EQ(dotsIn(tall), 0);
    // A piece just over the short letters' tops, as a dark level of grey breaks off the arm of an r
    // or the top of a semicolon, is not a dot.
    std::vector<std::string> arm = dotted;
    arm[3][20] = '#';
    EXPECT_EQ(dotsIn(arm), 1);
    // A piece with no short letter's stem under it, as a dark level of grey breaks off the flag of a
    // 1, is not a dot.
    std::vector<std::string> flag = dotted;
    for (std::size_t row = 4; row < flag.size(); ++row)
        flag[row].replace(10, 2, "..");
    EXPECT_EQ(dotsIn(flag), 0);
    // A full stop on the line and a hyphen between the short letters are not dots.
    const std::vector<std::string> stopAndHyphen = {
        "...........................",
        "...........................",
        "...........................",
        "...........................",
        "##...##........####...####.",
        "##...##.......#...#..#.....",
        ".##.##...###..#####...###..",
        ".##.##........#...#......#.",
        "..###.........#...#..####..",
        "..###...##....######.......",
    };
    EXPECT_EQ(dotsIn(stopAndHyphen), 0);
    EXPECT_EQ(dotsIn({"..", ".."}), 0);
}

TEST(SmallMarks, AnIAfterAnFMayShowNoDotOfItsOwn)
{
    const std::pair<const char*, int> cases[] = {
        {"viahos@hill-top.se", 2},
        {"kalle_dijkstra@ollo.fi", 2},
        {"office@flint.com", 1},
        {"team10@lowfield.net", 0},
    };
    for (const auto& [word, dots] : cases)
        EXPECT_EQ(leastLetterDots(word), dots) << word;

    // "viahos54@office.ollo.com", 10 pixels a letter: its i at 25, the i after the f at 125.
    const std::string word = "viahos54@office.ollo.com";
    const int width = 240;
    EXPECT_TRUE(showsEveryDot(word, width, {25, 125}));
    // The face joined the dot after the f to it.
    EXPECT_TRUE(showsEveryDot(word, width, {27}));
    // A dot after the f, but none over "viahos": its i is another letter.
    EXPECT_FALSE(showsEveryDot(word, width, {125}));
    EXPECT_FALSE(showsEveryDot(word, width, {}));
}

TEST(SmallMarks, AHyphenWhereThePictureShowsAFullStopIsOne)
{
    // "ab-cd", 6 pixels a letter, the letters as blocks; where the hyphen is read, a full stop, a
    // hyphen, or both.
    const std::vector<std::string> fullStop = {
        "..............................",
        "..............................",
        "..............................",
        "..............................",
        ".####..####........####..####.",
        ".####..####........####..####.",
        ".####..####........####..####.",
        ".####..####........####..####.",
        ".####..####..##....####..####.",
        ".####..####..##....####..####.",
    };
    std::vector<std::string> hyphen = fullStop;
    hyphen[6].replace(13, 4, "####");
    hyphen[7].replace(13, 4, "####");
    hyphen[8].replace(13, 2, "..");
    hyphen[9].replace(13, 2, "..");
    std::vector<std::string> both = fullStop;
    both[6].replace(13, 4, "####");
    const auto width = static_cast<int>(fullStop.front().size());
    const auto height = static_cast<int>(fullStop.size());
    EXPECT_TRUE(showsFullStopForHyphen("ab-cd", width, height, inkOf(fullStop)));
    EXPECT_FALSE(showsFullStopForHyphen("ab-cd", width, height, inkOf(hyphen)));
    EXPECT_FALSE(showsFullStopForHyphen("ab-cd", width, height, inkOf(both)));
    EXPECT_FALSE(showsFullStopForHyphen("ab.cd", width, height, inkOf(fullStop)));
}

// A word drawn from `letters` ('s' a short letter, 't' a tall one, 'i' a short one under a dot, '.' a
// full stop), 6 pixels a letter, its line falling one pixel every `run` pixels to the right (rising
// where `run` is below 0; level where it is 0).
std::vector<std::string> drawnWord(const std::string& letters, int run)
{
    const int width = static_cast<int>(letters.size()) * 6;
    const int fall = run == 0 ? 0 : width / std::abs(run);
    std::vector<std::string> rows(
        static_cast<std::size_t>(16 + fall), std::string(static_cast<std::size_t>(width), '.'));
    for (int x = 0; x < width; ++x) {
        const char letter = letters[static_cast<std::size_t>(x / 6)];
        const int across = x % 6;
        const int lower = run == 0 ? 0 : run > 0 ? x / run : (width - 1 - x) / -run;
        const auto ink = [&](int top, int bottom, int left, int right) {
            for (int y = top; y <= bottom && across >= left && across <= right; ++y)
                rows[static_cast<std::size_t>(y + lower)][static_cast<std::size_t>(x)] = '#';
        };
        if (letter == 's' || letter == 'i')
            ink(7, 13, 1, 4);
        if (letter == 't')
            ink(2, 13, 1, 4);
        if (letter == 'i')
            ink(3, 4, 2, 3);
        if (letter == '.')
            ink(12, 13, 2, 3);
    }
    return rows;
}

TEST(SmallMarks, MarksAreFoundOnAWordTurnedOnThePageAndOnOneOfMostlyTallLetters)
{
    // The full stop near one end of a long word stands a good part of the short letters above or
    // below the line through the middle of the word.
    for (const int run : {0, 24, -24}) {
        const std::vector<std::string> rows = drawnWord("s.ssssssssssssssss", run);
        EXPECT_TRUE(showsFullStopForHyphen("s-ssssssssssssssss", static_cast<int>(rows.front().size()),
            static_cast<int>(rows.size()), inkOf(rows)))
            << run;
    }
    // Figures and tall letters outnumber the short ones ("2024@lowfield"): the dot is still above
    // the short letters.
    const std::vector<std::string> tall = drawnWord("ttttsttittss", 0);
    EXPECT_EQ(dotsIn(tall), 1);
    // A piece of a figure's bar, which a dark level of grey breaks off, is wider than a dot.
    std::vector<std::string> bar = drawnWord("tssst", 0);
    bar[0].replace(13, 4, "####");
    EXPECT_EQ(dotsIn(bar), 0);
}

} // namespace
} // namespace tessaly

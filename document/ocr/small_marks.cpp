#include "document/ocr/small_marks.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace tessaly {
namespace {

int median(std::vector<int> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Letters are the marks of at least a third of the word's height.
bool isLetter(const InkMark& mark, int height)
{
    return 3 * mark.height() >= height;
}

// How far the line the letters stand on falls across the word, `height` pixels high, in pixels a
// pixel: the middle of the slopes between the feet of every two letters, which the feet of a p or an
// @ do not sway.
double slopeOfLine(const std::vector<InkMark>& marks, int height)
{
    std::vector<InkMark> letters;
    std::ranges::copy_if(
        marks, std::back_inserter(letters), [&](const InkMark& mark) { return isLetter(mark, height); });
    std::vector<double> slopes;
    for (std::size_t a = 0; a < letters.size(); ++a)
        for (std::size_t b = a + 1; b < letters.size(); ++b) {
            const double across
                = (letters[b].left + letters[b].right - letters[a].left - letters[a].right) / 2.0;
            if (std::abs(across) >= 2 * height)
                slopes.push_back((letters[b].bottom - letters[a].bottom) / across);
        }
    if (slopes.empty())
        return 0;
    const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    return *middle;
}

// The tops of the short letters (a, o, x) among the `tops` of a word's letters, `height` pixels high:
// the lowest tops, where at least a quarter of the letters have them. Most words have more short
// letters than tall ones, and the middle of all the tops is theirs; but not every word ("2024@lowfield",
// "hr.dept@oldmill").
int shortLettersTop(std::vector<int> tops, int height)
{
    std::ranges::sort(tops);
    const auto near = std::ranges::lower_bound(tops, tops.back() - std::max(2, height / 8));
    const auto lowest = static_cast<std::size_t>(tops.end() - near);
    if (lowest >= 2 && 4 * lowest >= tops.size())
        tops.erase(tops.begin(), near);
    return median(std::move(tops));
}

// The marks of a word's picture, and where its short letters (a, o, x) stand.
struct WordMarks {
    std::vector<InkMark> marks;
    InkAt levelled; // the word's ink as its marks were found, the word levelled
    int shortTop = 0;
    int shortHeight = 0; // 0 where the picture shows too few letters to tell
};

WordMarks wordMarks(int width, int height, const InkAt& ink)
{
    if (width <= 0 || height <= 0)
        return {};
    WordMarks word {inkMarks(width, height, ink), ink};
    // A page turned by a degree or two after straightening lifts one end of a long word by a good
    // part of its short letters: its columns are moved up or down to stand the letters on a level line.
    if (const double slope = slopeOfLine(word.marks, height); std::abs(slope) * width >= 2) {
        const int rise = static_cast<int>(std::ceil(std::abs(slope) * width));
        const int from = slope > 0 ? 0 : rise;
        word.levelled = [=, &ink](int x, int y) {
            const int at = y - from + static_cast<int>(std::lround(slope * x));
            return at >= 0 && at < height && ink(x, at);
        };
        word.marks = inkMarks(width, height + rise, word.levelled);
    }
    // Most letters stand on the line, so the middle of their feet is where it runs.
    std::vector<int> tops;
    std::vector<int> feet;
    for (const InkMark& mark : word.marks)
        if (isLetter(mark, height)) {
            tops.push_back(mark.top);
            feet.push_back(mark.bottom);
        }
    if (tops.size() < 3)
        return word;
    word.shortTop = shortLettersTop(std::move(tops), height);
    if (const int shortHeight = median(feet) - word.shortTop; shortHeight > 2)
        word.shortHeight = shortHeight;
    return word;
}

} // namespace

std::vector<int> letterDots(int width, int height, const InkAt& ink)
{
    const WordMarks word = wordMarks(width, height, ink);
    const int shortTop = word.shortTop;
    const int shortHeight = word.shortHeight;
    if (shortHeight == 0)
        return {};
    // Under a dot stands the stem of a short letter: the first ink below its middle is about where the
    // short letters start, not the foot of a 1 whose flag a dark level of grey broke off, nor nothing.
    const auto overAStem = [&](const InkMark& dot) {
        const int middle = (dot.left + dot.right) / 2;
        for (int y = dot.bottom + 1; y <= shortTop + shortHeight; ++y)
            if (word.levelled(middle, y) || word.levelled(middle - 1, y) || word.levelled(middle + 1, y))
                return 3 * std::abs(y - shortTop) <= shortHeight;
        return false;
    };
    std::vector<int> dots;
    for (const InkMark& mark : word.marks)
        // Ends above the short letters and starts well above them (not the arm of an r or the top
        // of a semicolon, which a dark level of grey breaks off); no taller than half of them, nor
        // wider than two thirds or than twice its height (not a piece of a figure's bar); not a
        // speck a tenth of their height; and more ink than a thin stroke across its box.
        if (mark.bottom < shortTop + shortHeight / 6 && 5 * (shortTop - mark.top) > shortHeight
            && 2 * mark.height() <= shortHeight && mark.width() <= 2 * mark.height() + 1
            && 3 * mark.width() <= 2 * shortHeight && 10 * mark.height() >= shortHeight
            && 10 * mark.width() >= shortHeight && 6 * mark.pixels >= mark.height() * mark.width()
            && overAStem(mark))
            dots.push_back((mark.left + mark.right) / 2);
    std::ranges::sort(dots);
    return dots;
}

bool showsFullStopForHyphen(std::string_view word, int width, int height, const InkAt& ink)
{
    if (word.find('-') == std::string_view::npos)
        return false;
    const WordMarks marked = wordMarks(width, height, ink);
    const std::vector<InkMark>& marks = marked.marks;
    const int shortTop = marked.shortTop;
    const int shortHeight = marked.shortHeight;
    if (shortHeight == 0)
        return false;
    const int foot = shortTop + shortHeight;
    const double letterWidth = static_cast<double>(width) / static_cast<double>(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '-')
            continue;
        // The small marks within two letters of where the hyphen is printed: no speck a tenth of
        // the short letters' height, no taller than half of them.
        const double printed = (static_cast<double>(i) + 0.5) * letterWidth;
        bool fullStop = false;
        bool hyphen = false;
        for (const InkMark& mark : marks) {
            if (std::abs((mark.left + mark.right) / 2.0 - printed) > 2 * letterWidth
                || 2 * mark.height() > shortHeight || 10 * mark.height() < shortHeight
                || 10 * mark.width() < shortHeight)
                continue;
            const int middle = (mark.top + mark.bottom) / 2;
            // A hyphen halfway up the short letters, at least as wide as high; a full stop on the
            // line they stand on, about as wide as high.
            if (middle > shortTop + shortHeight / 5 && middle < foot - shortHeight / 5
                && mark.width() >= mark.height() && 2 * mark.width() <= 3 * shortHeight)
                hyphen = true;
            else if (6 * std::abs(mark.bottom - foot) <= shortHeight && 5 * mark.height() <= 2 * shortHeight
                && 2 * mark.width() <= shortHeight && mark.width() <= 2 * mark.height()
                && mark.height() <= 2 * mark.width())
                fullStop = true;
        }
        if (fullStop && !hyphen)
            return true;
    }
    return false;
}

bool dottedAt(std::string_view word, std::size_t at)
{
    return at < word.size() && (word[at] == 'i' || word[at] == 'j');
}

bool dotMayJoinF(std::string_view word, std::size_t at)
{
    return dottedAt(word, at) && at > 0 && word[at - 1] == 'f';
}

bool showsEveryDot(std::string_view word, int width, const std::vector<int>& dots)
{
    if (std::ssize(dots) >= dottedLetters(word))
        return true;
    if (std::ssize(dots) < leastLetterDots(word))
        return false;
    // Either the face joins the dots after an f to it, or an i is another letter while a dot after an
    // f stands apart: each other i must have a dot of its own.
    const double letterWidth = static_cast<double>(width) / static_cast<double>(word.size());
    std::vector<bool> taken(dots.size(), false);
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (!dottedAt(word, i) || dotMayJoinF(word, i))
            continue;
        const double printed = (static_cast<double>(i) + 0.5) * letterWidth;
        std::size_t nearest = dots.size();
        for (std::size_t d = 0; d < dots.size(); ++d) {
            const double distance = std::abs(dots[d] - printed);
            if (!taken[d] && distance <= 2 * letterWidth
                && (nearest == dots.size() || distance < std::abs(dots[nearest] - printed)))
                nearest = d;
        }
        if (nearest == dots.size())
            return false;
        taken[nearest] = true;
    }
    return true;
}

int dottedLetters(std::string_view word)
{
    int letters = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        letters += dottedAt(word, i);
    return letters;
}

int leastLetterDots(std::string_view word)
{
    int dots = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        dots += dottedAt(word, i) && !dotMayJoinF(word, i);
    return dots;
}

} // namespace tessaly

#include "document/ocr/letter_dots.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaly {
namespace {

// A set of touching ink pixels.
struct Mark {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int pixels = 0;

    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

// The marks of the picture, pixels touching at a side or a corner.
std::vector<Mark> marksOf(int width, int height, const InkAt& ink)
{
    std::vector<Mark> marks;
    std::vector<bool> seen(static_cast<std::size_t>(width) * height, false);
    const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    std::vector<std::pair<int, int>> pending;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (seen[index(x, y)] || !ink(x, y))
                continue;
            Mark mark {y, y, x, x, 0};
            seen[index(x, y)] = true;
            pending.emplace_back(x, y);
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                mark = {std::min(mark.top, py), std::max(mark.bottom, py), std::min(mark.left, px),
                    std::max(mark.right, px), mark.pixels + 1};
                for (int ny = std::max(0, py - 1); ny <= std::min(height - 1, py + 1); ++ny)
                    for (int nx = std::max(0, px - 1); nx <= std::min(width - 1, px + 1); ++nx)
                        if (!seen[index(nx, ny)] && ink(nx, ny)) {
                            seen[index(nx, ny)] = true;
                            pending.emplace_back(nx, ny);
                        }
            }
            marks.push_back(mark);
        }
    return marks;
}

int median(std::vector<int> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

int countLetterDots(int width, int height, const InkAt& ink)
{
    if (width <= 0 || height <= 0)
        return 0;
    const std::vector<Mark> marks = marksOf(width, height, ink);
    // Letters are the marks of at least a third of the word's height. Most letters of a word are
    // short ones, so the middle of their tops is the height of the short letters and the middle of
    // their feet the line they stand on.
    std::vector<int> tops;
    std::vector<int> feet;
    for (const Mark& mark : marks)
        if (3 * mark.height() >= height) {
            tops.push_back(mark.top);
            feet.push_back(mark.bottom);
        }
    if (tops.size() < 3)
        return 0;
    const int shortTop = median(tops);
    const int shortHeight = median(feet) - shortTop;
    if (shortHeight <= 2)
        return 0;
    return static_cast<int>(std::ranges::count_if(marks, [&](const Mark& mark) {
        // Ends above the short letters; no taller than half of them, nor wider than two thirds; not
        // a speck a tenth of their height; and more ink than a thin stroke across its box.
        return mark.bottom < shortTop + shortHeight / 6 && 2 * mark.height() <= shortHeight
            && 3 * mark.width() <= 2 * shortHeight && 10 * mark.height() >= shortHeight
            && 10 * mark.width() >= shortHeight && 6 * mark.pixels >= mark.height() * mark.width();
    }));
}

int leastLetterDots(std::string_view word)
{
    int dots = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((word[i] == 'i' || word[i] == 'j') && (i == 0 || word[i - 1] != 'f'))
            ++dots;
    return dots;
}

} // namespace tessaly

/*
 * Finds the groups of ink pixels that touch at a side or a corner, by a depth-first fill from each
 * unlabelled ink pixel in reading order. The label grid it builds also records which pixels were
 * already asked about, so `ink` is called at most once per pixel.
 */
#include "document/ocr/ink_marks.h"

#include <algorithm>
#include <utility>

namespace tessaly {

std::vector<InkMark> inkMarks(int width, int height, const InkAt& ink, std::vector<int>* owners)
{
    std::vector<InkMark> marks;
    if (width <= 0 || height <= 0)
        return marks;
    constexpr int kUnseen = -2;
    constexpr int kGround = -1;
    std::vector<int> owner(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUnseen);
    const auto index
        = [&](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x; };
    // Each pixel is asked for once: a picture's pixels are looked up through calls.
    const auto seen = [&](int x, int y) {
        int& at = owner[index(x, y)];
        if (at == kUnseen)
            at = ink(x, y) ? static_cast<int>(marks.size()) : kGround;
        return at;
    };
    std::vector<std::pair<int, int>> pending;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Skips pixels already in a mark or known as ground; otherwise `seen` labels this one.
            if (owner[index(x, y)] != kUnseen || seen(x, y) == kGround)
                continue;
            InkMark mark {y, y, x, x, 0};
            pending.emplace_back(x, y);
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                mark = {std::min(mark.top, py), std::max(mark.bottom, py), std::min(mark.left, px),
                    std::max(mark.right, px), mark.pixels + 1};
                for (int ny = std::max(0, py - 1); ny <= std::min(height - 1, py + 1); ++ny)
                    for (int nx = std::max(0, px - 1); nx <= std::min(width - 1, px + 1); ++nx)
                        if (owner[index(nx, ny)] == kUnseen && seen(nx, ny) != kGround)
                            pending.emplace_back(nx, ny);
            }
            marks.push_back(mark);
        }
    if (owners != nullptr)
        *owners = std::move(owner);
    return marks;
}

} // namespace tessaly

#pragma once

#include <functional>
#include <vector>

namespace tessaly {

// Whether the pixel at (x, y) of a word's picture is ink; (0, 0) is the word's top left.
using InkAt = std::function<bool(int x, int y)>;

// A set of ink pixels that touch at a side or a corner.
struct InkMark {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int pixels = 0;

    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

// The marks of a picture `width` by `height` pixels, from the top. Where `owners` is given, it is
// filled with the index of the mark that holds each pixel, line by line, or -1 for the ground.
std::vector<InkMark> inkMarks(int width, int height, const InkAt& ink, std::vector<int>* owners = nullptr);

} // namespace tessaly

#pragma once

#include <functional>
#include <string_view>

namespace tessaly {

// Whether the pixel at (x, y) of a word's picture is ink; (0, 0) is the word's top left.
using InkAt = std::function<bool(int x, int y)>;

// The dots over letters (the dots of i and j) in the picture of a word `width` by `height` pixels:
// small marks wholly above the tops of the short letters. A full stop, a hyphen or a speck between
// the letters is not one.
int countLetterDots(int width, int height, const InkAt& ink);

// The dots over letters that the picture of `word` shows at least: one for each i and j, but an i
// after an f, whose dot many fonts join to the f's hook.
int leastLetterDots(std::string_view word);

} // namespace tessaly

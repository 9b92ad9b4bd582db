#pragma once

#include "document/ocr/ink_marks.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaly {

// How a letter is drawn: the share of each cell of a square grid that its ink covers, row by row from
// the top, the grid as high as the letter and its middle column on the letter's middle.
inline constexpr int kShapeCells = 12;
using LetterShape = std::array<float, static_cast<std::size_t>(kShapeCells) * kShapeCells>;

// The shapes of the l, 1, i and I of `word` in its picture, `width` by `height` pixels: one for each
// of its characters, none for the others. Empty where the picture's letters (the marks side by side,
// those over one another counted as one) are not as many as the word's characters.
std::vector<std::optional<LetterShape>> strokeShapes(
    std::string_view word, int width, int height, const InkAt& ink);

// How one page draws its l, 1 and i, learnt from the words OCR read on it, to tell where OCR took a
// 1 for an l, an l for a 1 or either for an i: "silval" for "silva1", "mxl" for "mx1". In many faces
// the two differ in a flag, a foot or a tail, the same on every line of the page, which OCR reading
// a word at a time does not always weigh.
class PageStrokes {
public:
    // Takes the shapes of the word read as `word` as those of the letters OCR read.
    void learn(std::string_view word, const std::vector<std::optional<LetterShape>>& shapes);

    // Whether an l, 1, i or I of `word`, drawn as `shapes`, is unlike the page's letter it was read as
    // and like its l or 1 instead. A capital I is taken for the l it is mended to.
    bool showsOtherStroke(std::string_view word, const std::vector<std::optional<LetterShape>>& shapes) const;

private:
    // A letter as the page draws it: the mean of its shapes, and how far they lie from it.
    struct Model {
        LetterShape mean {};
        float spread = 0;
    };
    void settle() const;

    std::map<char, std::vector<LetterShape>> samples_;
    mutable std::map<char, Model> models_; // made from the samples when first asked
    mutable bool settled_ = true;
};

} // namespace tessaly

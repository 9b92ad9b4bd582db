#include "document/ocr/marks_check.h"

#include "document/ocr/ocr_library.h"
#include "document/ocr/small_marks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace tessaly {
namespace {

// A picture's pixels, looked up once: each pixel of a word is read many times, and the library's
// accessors are calls through pointers.
struct PixelView {
    PixelView(const OcrLibrary& ocr, Pix* picture)
        : data(ocr.pictureData(picture))
        , wordsPerLine(ocr.wordsPerLine(picture))
        , width(ocr.width(picture))
        , height(ocr.height(picture))
    {
    }

    // The 32-bit word of line y that holds pixel x of `bits` bits; null outside the picture.
    const l_uint32* word(int x, int y, int bits) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return data + static_cast<std::ptrdiff_t>(y) * wordsPerLine + x * bits / 32;
    }

    // Of a 1-bit picture, where 1 is ink: none outside it.
    bool inkAt(int x, int y) const
    {
        const l_uint32* bits = word(x, y, 1);
        return bits != nullptr && ((*bits >> (31 - (x & 31))) & 1) != 0;
    }

    // Of an 8-bit picture, 0 black and 255 white: white outside it.
    int greyAt(int x, int y) const
    {
        const l_uint32* bytes = word(x, y, 8);
        return bytes == nullptr ? 255 : static_cast<int>((*bytes >> (8 * (3 - (x & 3)))) & 0xFF);
    }

    const l_uint32* data;
    int wordsPerLine;
    int width;
    int height;
};

} // namespace

MarksCheck::MarksCheck(const OcrLibrary& ocr, Pix* binarized, Pix* page)
    : ocr_(ocr)
    , binarized_(binarized != nullptr && ocr.depth(binarized) == 1 ? binarized : nullptr)
    , page_(page)
{
}

bool MarksCheck::missesMarks(const OcrBox& box, std::string_view text)
{
    // Only in the engine's own black and white: at darker levels of grey, letters break into pieces
    // that look like full stops and hyphens.
    if (binarized_ != nullptr) {
        const PixelView binarized(ocr_, binarized_);
        const InkAt ink = [&](int x, int y) { return binarized.inkAt(box.left + x, box.top + y); };
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        if (showsFullStopForHyphen(text, width, height, ink)
            || strokes_.showsOtherStroke(text, strokeShapes(text, width, height, ink)))
            return true;
    }
    // A word of one or two letters ("io" after a line's end) shows too little to tell how high its
    // short letters stand, and so where a dot would be.
    const int all = dottedLetters(text);
    if (all == 0 || std::ranges::count_if(text, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        }) < 3)
        return false;
    const std::optional<std::vector<int>> dots = dotsShown(box, all);
    return dots && !showsEveryDot(text, box.right - box.left, *dots);
}

void MarksCheck::learnStrokes(const OcrBox& box, std::string_view text)
{
    if (binarized_ == nullptr)
        return;
    const PixelView binarized(ocr_, binarized_);
    strokes_.learn(text, strokeShapes(text, box.right - box.left, box.bottom - box.top, [&](int x, int y) {
        return binarized.inkAt(box.left + x, box.top + y);
    }));
}

std::optional<std::vector<int>> MarksCheck::dotsShown(const OcrBox& box, int wanted)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    std::vector<int> dots;
    if (binarized_ != nullptr) {
        const PixelView binarized(ocr_, binarized_);
        dots = letterDots(
            width, height, [&](int x, int y) { return binarized.inkAt(box.left + x, box.top + y); });
    }
    if (std::ssize(dots) >= wanted)
        return dots;
    // A dot close above its stem, in a low resolution or a bold face, joins it in the engine's black
    // and white. Seen at darker levels of grey, between the word's ink and its ground, it stands apart.
    if (!grey_ && page_ != nullptr)
        grey_.reset(ocr_.toGrey(page_, 0));
    if (!grey_) {
        if (binarized_ == nullptr)
            return std::nullopt;
        return dots;
    }
    const PixelView grey(ocr_, grey_.get());
    // The word's ink is its darkest fiftieth, its ground the level three quarters of it reach.
    std::array<std::size_t, 256> pixelsAt {};
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            ++pixelsAt[static_cast<std::size_t>(grey.greyAt(x, y))];
    const auto level = [&](std::size_t share, std::size_t of) {
        const std::size_t wanted
            = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * share / of;
        std::size_t reached = 0;
        for (std::size_t grey = 0; grey < pixelsAt.size(); ++grey)
            if ((reached += pixelsAt[grey]) > wanted)
                return static_cast<int>(grey);
        return 255;
    };
    const int ink = level(1, 50);
    const int ground = level(3, 4);
    for (const int share : {20, 35, 50}) {
        const int threshold = ink + share * (ground - ink) / 100;
        std::vector<int> seen = letterDots(
            width, height, [&](int x, int y) { return grey.greyAt(box.left + x, box.top + y) <= threshold; });
        if (seen.size() > dots.size())
            dots = std::move(seen);
        if (std::ssize(dots) >= wanted)
            break;
    }
    return dots;
}

} // namespace tessaly

#include "document/ocr/marks_check.h"

#include "document/ocr/ocr_library.h"
#include "document/ocr/small_marks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tessaly {
namespace {

// The pixel at (x, y) of a 1-bit picture, where 1 is ink; none outside it.
bool inkAt(const OcrLibrary& ocr, Pix* picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= ocr.width(picture) || y >= ocr.height(picture))
        return false;
    const l_uint32* line
        = ocr.pictureData(picture) + static_cast<std::ptrdiff_t>(y) * ocr.wordsPerLine(picture);
    return ((line[x >> 5] >> (31 - (x & 31))) & 1) != 0;
}

// The grey level (0 black, 255 white) at (x, y) of an 8-bit picture; white outside it.
int greyAt(const OcrLibrary& ocr, Pix* picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= ocr.width(picture) || y >= ocr.height(picture))
        return 255;
    const l_uint32* line
        = ocr.pictureData(picture) + static_cast<std::ptrdiff_t>(y) * ocr.wordsPerLine(picture);
    return static_cast<int>((line[x >> 2] >> (8 * (3 - (x & 3)))) & 0xFF);
}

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
    if (binarized_ != nullptr
        && showsFullStopForHyphen(text, box.right - box.left, box.bottom - box.top,
            [&](int x, int y) { return inkAt(ocr_, binarized_, box.left + x, box.top + y); }))
        return true;
    int all = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        all += dottedAt(text, i);
    if (all == 0)
        return false;
    const std::optional<std::vector<int>> dots = dotsShown(box, all);
    return dots && !showsEveryDot(text, box.right - box.left, *dots);
}

std::optional<std::vector<int>> MarksCheck::dotsShown(const OcrBox& box, int wanted)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    std::vector<int> dots;
    if (binarized_ != nullptr)
        dots = letterDots(
            width, height, [&](int x, int y) { return inkAt(ocr_, binarized_, box.left + x, box.top + y); });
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
    // The word's ink is its darkest fiftieth, its ground the level three quarters of it reach.
    std::array<std::size_t, 256> pixelsAt {};
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            ++pixelsAt[static_cast<std::size_t>(greyAt(ocr_, grey_.get(), x, y))];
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
        std::vector<int> seen = letterDots(width, height,
            [&](int x, int y) { return greyAt(ocr_, grey_.get(), box.left + x, box.top + y) <= threshold; });
        if (seen.size() > dots.size())
            dots = std::move(seen);
        if (std::ssize(dots) >= wanted)
            break;
    }
    return dots;
}

} // namespace tessaly

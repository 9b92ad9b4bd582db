#include "document/ocr/page_preparation.h"

#include "document/ocr/ocr_library.h"

#include <cmath>

namespace tessaly {
namespace {

// The engine reads letters best at about 20 to 30 pixels of x-height, which 10 to 12 point type
// has at 300 dpi. At 150 or 200 dpi the model sees letters a few pixels high and confuses l, 1 and
// I; scaled up (with interpolation, which keeps the grey edges) they are read as at 300 dpi.
constexpr int kModelResolution = 300;
// Pages scanned at nearly the model's resolution are not worth the time of scaling.
constexpr int kLowestUnscaled = 260;
// No page is scaled to more pixels than this (an A3 page at 300 dpi), so that a large low
// resolution page costs no more than a large page at 300 dpi.
constexpr double kMostScaledPixels = 18e6;

// Skew is searched on the page reduced this many times: at 4 the library finds the turn of a page
// of text as well as at 2 for the turns that matter here (1.5 degrees and more), in less time.
constexpr int kSkewSearchReduction = 4;

// The engine copes with pages turned by less than this itself; turning the picture costs time and
// blurs the letters a little.
constexpr float kLeastTurn = 1.5F;

// A grey level darker than this is ink, for finding the lines of text.
constexpr int kInk = 130;

} // namespace

PreparedPage preparePage(const OcrLibrary& ocr, const Pix& page, int resolution)
{
    Pix* source = const_cast<Pix*>(&page);
    PreparedPage prepared;
    prepared.resolution = resolution;
    // The engine's own page layout analysis finds no text lines in many pages turned by two degrees
    // or more: it sees their blocks as pictures. The library finds the angle from the lines of text.
    // Finding the angle takes a few milliseconds; turning the page several times that, and is done
    // only where it is needed.
    float angle = 0;
    float confidence = 0;
    PixPtr straight;
    if (const PixPtr ink {ocr.toBlackAndWhite(source, kInk)};
        ink && ocr.findSkew(ink.get(), &angle, &confidence) == 0 && std::fabs(angle) >= kLeastTurn)
        straight.reset(ocr.deskew(source, kSkewSearchReduction, &angle, &confidence));
    if (straight)
        source = straight.get();

    const int width = ocr.width(source);
    const int height = ocr.height(source);
    if (resolution > 0 && resolution < kLowestUnscaled && ocr.depth(source) >= 8) {
        double factor = static_cast<double>(kModelResolution) / resolution;
        const double pixels = static_cast<double>(width) * height * factor * factor;
        if (pixels > kMostScaledPixels)
            factor *= std::sqrt(kMostScaledPixels / pixels);
        if (factor > 1.1) {
            PixPtr scaled(ocr.scale(source, static_cast<float>(factor), static_cast<float>(factor)));
            if (scaled) {
                prepared.picture = std::move(scaled);
                prepared.resolution = static_cast<int>(std::lround(resolution * factor));
                return prepared;
            }
        }
    }
    prepared.picture = std::move(straight);
    return prepared;
}

} // namespace tessaly

#include "document/ocr/decoded_picture.h"

#include <algorithm>
#include <cstring>

namespace tessaly {

std::string pictureTooLargeError(std::uint64_t width, std::uint64_t height)
{
    return "The picture is " + std::to_string(width) + " x " + std::to_string(height)
        + " pixels, more than the " + std::to_string(kMostPicturePixels / 1'000'000)
        + " million pixels a picture is read up to.";
}

PixPtr makeWhitePicture(const OcrLibrary& ocr, int width, int height)
{
    PixPtr picture(ocr.createPictureNoInit(width, height, 8));
    if (picture) {
        const std::size_t bytes = static_cast<std::size_t>(ocr.wordsPerLine(picture.get())) * 4
            * static_cast<std::size_t>(height);
        std::memset(ocr.pictureData(picture.get()), 0xFF, bytes);
    }
    return picture;
}

unsigned char* pictureRow(const OcrLibrary& ocr, Pix* picture, int y)
{
    l_uint32* words = ocr.pictureData(picture);
    return reinterpret_cast<unsigned char*>(
        words + static_cast<std::ptrdiff_t>(y) * ocr.wordsPerLine(picture));
}

namespace {

// A row with this few dark pixels or fewer is blank paper, specks of noise aside.
bool isBlankRow(const unsigned char* row, int width)
{
    int dark = 0;
    for (int x = 0; x < width; ++x)
        dark += row[x] < 128 ? 1 : 0;
    return dark <= width / 200;
}

} // namespace

void keepWholeLinesAbove(const OcrLibrary& ocr, Pix* picture, int cut)
{
    const int width = static_cast<int>(ocr.width(picture));
    const int height = static_cast<int>(ocr.height(picture));
    int from = std::clamp(cut, 0, height);
    while (from > 0 && !isBlankRow(pictureRow(ocr, picture, from - 1), width))
        --from;
    for (int y = from; y < height; ++y)
        std::memset(
            pictureRow(ocr, picture, y), 0xFF, static_cast<std::size_t>(ocr.wordsPerLine(picture)) * 4);
}

void finishGreyPicture(const OcrLibrary& ocr, Pix* picture)
{
    // The library keeps each 32-bit word's pixels from its most significant byte down; on a
    // little-endian machine the bytes written in order are swapped into place.
    ocr.swapWordBytes(picture);
}

} // namespace tessaly

#pragma once

#include "document/ocr/ocr_engine.h"
#include "document/ocr/ocr_library.h"

#include <cstdint>
#include <string>

namespace tessaly {

// A picture decoded to 8-bit grey for OCR, or why it could not be.
struct DecodedPicture {
    PixPtr picture; // empty when `error` says why
    int resolution = 0; // dots per inch, 0 when unknown
    std::string warning; // what was not read of a picture that was
    std::string error;
};

// More pixels than this in one picture or page are not decoded: about an A2 page at 300 dpi, as PDF
// pages are rendered, and the memory OCR needs for it is several times its pixels.
inline constexpr std::uint64_t kMostPicturePixels = 60'000'000;

inline constexpr const char* kPictureCutShortWarning
    = "The picture is cut short or damaged: only the part before the damage was read.";

inline constexpr const char* kPictureOutOfMemoryError = "There is not enough memory to read the picture.";

// The failure of a picture whose size passes kMostPicturePixels.
std::string pictureTooLargeError(std::uint64_t width, std::uint64_t height);

// A white grey picture of the given size, whose rows the decoders write in the order of their
// bytes (see pictureRow) and then hand to finishGreyPicture; empty when memory is short.
PixPtr makeWhitePicture(const OcrLibrary& ocr, int width, int height);

// The bytes of row `y`, left to right.
unsigned char* pictureRow(const OcrLibrary& ocr, Pix* picture, int y);

// Whitens the picture from the last row above `cut` that holds no ink down, so that a line of
// text the damage cut through is not read as a shorter text (half a line, read as another word).
void keepWholeLinesAbove(const OcrLibrary& ocr, Pix* picture, int cut);

// Puts the rows written through pictureRow in the order of the picture library's words.
void finishGreyPicture(const OcrLibrary& ocr, Pix* picture);

} // namespace tessaly

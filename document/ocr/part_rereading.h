#pragma once

#include "document/ocr/ocr_words.h"

#include <array>
#include <string>
#include <tesseract/capi.h>

namespace tessaly {

struct OcrLibrary;

// How much larger than the page each way of ReadAgain reads a part. The model then sees each letter
// with other pixels, and a character it misread only by chance of the grid comes out otherwise; each
// way of reading again sees other pixels again.
inline constexpr std::array<float, kWaysToReadAgain> kReadAgainEnlargements = {1.5F, 2.0F};

// Reads `part` of `page` again as one line of text, `enlargement` times as large, with `api`, which
// then holds that reading rather than the page's. `resolution` is the page's, 0 when unknown. Empty
// where the part cannot be read.
std::string readPartAgain(const OcrLibrary& ocr, TessBaseAPI* api, Pix* page, int resolution,
    const OcrBox& part, float enlargement);

} // namespace tessaly

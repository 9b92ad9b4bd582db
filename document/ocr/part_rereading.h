#pragma once

#include "document/ocr/ocr_words.h"

#include <string>
#include <tesseract/capi.h>

namespace tessaly {

struct OcrLibrary;

// Reads `part` of `page` again as one line of text, enlarged the `way`th of the ways ReadAgain knows,
// with `api`, which then holds that reading rather than the page's. `resolution` is the page's, 0
// when unknown. Empty where the part cannot be read.
std::string readPartAgain(
    const OcrLibrary& ocr, TessBaseAPI* api, Pix* page, int resolution, const OcrBox& part, int way);

} // namespace tessaly

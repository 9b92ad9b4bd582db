#pragma once

#include "document/ocr/ocr_engine.h"

namespace tessaly {

struct OcrLibrary;

// A page made ready for the engine, and the resolution it has then.
struct PreparedPage {
    PixPtr picture; // empty when the page is read as it is
    int resolution = 0;
};

// Turns a page scanned askew straight and scales a page scanned at a low resolution up to the
// resolution the engine's model was trained at. `resolution` is the page's dots per inch, 0 when
// unknown (the page is then not scaled).
PreparedPage preparePage(const OcrLibrary& ocr, const Pix& page, int resolution);

} // namespace tessaly

#pragma once

#include "document/load_options.h"
#include "document/ocr/ocr_engine.h"

#include <functional>
#include <string>
#include <vector>

namespace tessaly {

// A page to read by OCR: its picture and its resolution in dots per inch (0 when unknown). An empty
// picture reads as no text.
struct OcrPage {
    PixPtr picture;
    int resolution = 0;
};

// Gives the picture of page `index`. Each reading thread has a source of its own, so a source
// needs no locking.
using OcrPageSource = std::function<OcrPage(int index)>;

// The text of every page, in page order, or why there is none.
struct OcrPagesText {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    std::vector<std::string> pages;
};

// Reads `count` pages by OCR on every core (the calling thread and helpers from a budget the program
// shares, so that documents read side by side share the cores), one engine per thread, reporting the start
// and each finished page to `options.progress`. `openSource` is called on the calling thread, once for each
// thread that reads pages, and the sources are destroyed there too.
OcrPagesText readPagesByOcr(
    int count, const std::function<OcrPageSource()>& openSource, const LoadOptions& options);

} // namespace tessaly

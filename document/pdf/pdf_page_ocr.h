#pragma once

#include "document/load_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The texts OCR reads on the pages `indexes` of the PDF `bytes` (indexes from 0), in that order.
// A page that is a plain scan is read from its own picture, decoded straight from the file; any other
// page is rendered at 300 dots per inch in grey (less for a page so large that its picture would not
// fit in memory). A blank page reads as no text. The pages are read on every core, each thread
// with its own engine and its own document over the same bytes, which are opened and closed on the
// calling thread.
struct PdfOcrPages {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    std::vector<std::string> texts;
};
PdfOcrPages readPdfPagesByOcr(
    std::string_view bytes, const std::vector<int>& indexes, const LoadOptions& options);

} // namespace tessaly

#pragma once

#include "document/load_options.h"

#include <optional>
#include <string>

namespace poppler {
class page;
} // namespace poppler

namespace tessaly {

// The text OCR reads on a PDF page rendered at 300 dots per inch (less for a page so large that its
// picture would not fit in memory), with the gaps beside an address's "@" closed; nothing when the
// rendered page is blank. Runs on the calling thread with an engine from the pool. Throws
// OcrUnavailable when no engine starts.
std::optional<std::string> readPdfPageByOcr(const poppler::page& page, const LoadOptions& options);

struct OcrUnavailable {};

} // namespace tessaly

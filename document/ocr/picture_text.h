#pragma once

#include "document/document_text.h"
#include "document/load_options.h"

#include <string_view>

namespace tessaly {

// The text OCR reads on the picture file `bytes` (PNG, JPEG, TIFF with all its pages, BMP, GIF or
// WebP), pages in order with a line break between them. The picture's bytes themselves are never
// text. Without OCR in `options` the picture gives an empty text.
DocumentText pictureToText(std::string_view bytes, const LoadOptions& options);

inline constexpr const char* kPictureDamagedError
    = "The picture is damaged or of a kind that cannot be read.";

} // namespace tessaly

#pragma once

#include "document/ocr/decoded_picture.h"

#include <optional>
#include <string_view>

namespace tessaly {

// The JPEG `bytes` in grey. A file cut short (a partial download) or damaged gives what could be
// decoded, with a warning; one with more pixels than kMostPicturePixels is decoded at a half, a
// quarter or an eighth of its size, as fits, or refused from its header. Nothing when the picture
// is in CMYK, which the decoder does not turn into grey.
std::optional<DecodedPicture> decodeJpeg(const OcrLibrary& ocr, std::string_view bytes);

} // namespace tessaly

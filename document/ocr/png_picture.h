#pragma once

#include "document/ocr/decoded_picture.h"

#include <string_view>

namespace tessaly {

// The PNG `bytes` in grey, composed on white where transparent. A file cut short or damaged gives
// the rows before the damage, with a warning; one with more pixels than kMostPicturePixels is
// refused from its header, before any memory is taken for it.
DecodedPicture decodePng(const OcrLibrary& ocr, std::string_view bytes);

} // namespace tessaly

#pragma once

#include <span>

namespace tessaly {

// The OCR model that reads addresses rather than English: trained on address lines of random
// names, figures and separators in many faces, it has no leaning towards a letter after letters,
// nor any dictionary. Built into the program (`address_model/train.sh` makes it), so that it is
// there wherever OCR is, with no file to find or to let a confined reader open.
std::span<const unsigned char> addressModelData();

} // namespace tessaly

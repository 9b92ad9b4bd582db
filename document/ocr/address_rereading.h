#pragma once

#include "document/ocr/ocr_words.h"

#include <span>
#include <string_view>

namespace tessaly {

// Whether the words of an address, read again where they are printed, give `firstReading` once more.
// Each line the words stand on is read again as a whole, one way and, where that gives something
// else, the next: a second reading misreads too, and where a third gives the first, two readings of
// three agree. Blanks, letter case, the brackets and punctuation around the address, and the kind
// of dash do not count. False where a part cannot be read again.
bool readsAlikeAgain(
    std::span<const OcrWord> words, std::string_view firstReading, const ReadAgain& readAgain);

} // namespace tessaly

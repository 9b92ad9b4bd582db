#pragma once

#include "document/document_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// OCR often reads a blank beside the "@" of an address ("jane.doe @ example.org"). Closes such a gap
// when the text before it ends in address characters and the text after it reads as a domain name:
// a dot and a top-level name of letters, so that "12 units @ 4.50" stays apart. In the word of an
// "@" it also reads a leading "|" as the letter l, and joins a lower-case word split off at a dot,
// underscore or hyphen ("maya. jensen@example.org"), as OCR often leaves them.
std::string closeAddressGaps(std::string_view text);

// The page texts OCR read, gaps closed and joined as PDF pages are, or the failure of a document in
// which OCR found no text at all.
DocumentText joinOcrPages(const std::vector<std::string>& pages);

} // namespace tessaly

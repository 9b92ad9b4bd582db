#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Rules shared by the readers that see a document as pages of laid-out lines: PDF text layers and
// OCR. Both meet addresses wrapped at the end of a line.

// A character an address holds on either side of a line break it was wrapped at.
inline bool isAddressCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.';
}

// Joins each line that ends in "-" (trailing blanks allowed) with the next line when that line starts
// with a character an address may hold; the hyphen is kept and the line break and blanks dropped.
std::string joinHyphenatedLines(std::string_view text);

} // namespace tessaly

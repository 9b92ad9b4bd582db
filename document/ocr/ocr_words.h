#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A word OCR read, with how sure it is of its least certain character (0 to 100).
struct OcrWord {
    std::string text;
    float confidence = 100;
    bool startsLine = false;
    bool startsParagraph = false;
    bool inDictionary = false; // a word of the language, as OCR's dictionary has it
};

// OCR is sure of nearly every character it reads right in a printed address; below this it has
// most often read one letter for another (l for 1, an extra letter), and the address it gives is
// not the one on the page.
inline constexpr float kSureAddressCharacter = 90.0F;

// The text of a page's words, a line a line and a blank line between paragraphs, with the rules that
// keep OCR from giving an address the page does not show:
//   - an address wrapped at the end of a line, after a hyphen or a dot, is joined with the line
//     that continues it, so that it is read whole; where a line ends in a plain word and a full
//     stop and the next starts with an address, that may be a sentence's end or a wrapped
//     address, and the address is left out rather than given in part;
//   - an address (with the words OCR split off beside its "@") of which any character is read
//     with a confidence below `sure`, or whose domain does not end in a top-level domain (its last
//     label lost at a line's end or a column's edge), is left out;
//   - a capital I in an otherwise lower-case address is the letter l.
std::string layOutOcrWords(std::vector<OcrWord> words, float sure = kSureAddressCharacter);

// Whether `label` is a top-level domain, letter case ignored.
bool isTopLevelDomain(std::string_view label);

} // namespace tessaly

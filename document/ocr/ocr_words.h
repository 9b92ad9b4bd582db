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
//     that continues it, so that it is read whole; where the line before an address ends in a word
//     and a full stop that may as well end a sentence, or in a word OCR could not read, the address
//     is left out rather than given in part;
//   - an address (with the words OCR split off beside its "@") is left out when any of its
//     characters is read with a confidence below `sure`, its domain does not end in a top-level
//     domain (its last label lost at a line's end or a column's edge), it holds l and 1 that OCR
//     cannot tell apart, or it may be the end of a longer one (after a name's first digits, a
//     dash, or starting with a hyphen, a dot or an underscore);
//   - capital I, O and S in an otherwise lower-case address are mended to l, o, s, 0 or 5 where
//     their neighbours tell which; an address where they do not is left out.
std::string layOutOcrWords(std::vector<OcrWord> words, float sure = kSureAddressCharacter);

// Whether `label` is a top-level domain, letter case ignored.
bool isTopLevelDomain(std::string_view label);

} // namespace tessaly

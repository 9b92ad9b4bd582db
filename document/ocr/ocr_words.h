#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Where a word is on the page, in pixels.
struct OcrBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A word OCR read, with how sure it is of its least certain character (0 to 100).
struct OcrWord {
    std::string text;
    float confidence = 100;
    bool startsLine = false;
    bool startsParagraph = false;
    bool inDictionary = false; // a word of the language, as OCR's dictionary has it
    std::vector<OcrBox> boxes; // where it is printed; two boxes for a word wrapped over two lines
    bool gapClosed = false; // joined with the word after it over a blank that OCR may have made up
    bool marksMissing = false; // holds an i or j where the picture shows no dot, or a full stop's hyphen
    bool dashesJoined = false; // a hyphen read beside a dash ("mill-\u2014pond") made into one hyphen
};

// Reads the text in a part of the page again, another way for each `way` from 0 to
// kWaysToReadAgain - 1: empty where it cannot.
using ReadAgain = std::function<std::string(const OcrBox& part, int way)>;
inline constexpr int kWaysToReadAgain = 2;
// Reads the text in a part of the page with the model that knows addresses rather than English:
// empty where it cannot.
using ReadAsAddress = std::function<std::string(const OcrBox& part)>;

// The dashes OCR reads now and then for a hyphen (hyphen, en and em dash, soft hyphen), as UTF-8.
inline constexpr std::string_view kDashesReadForHyphens[] = {"\u2010", "\u2013", "\u2014", "\u00AD"};

// OCR is sure of nearly every character it reads right in a printed address; below this it has
// most often read one letter for another (l for 1, an extra letter), and the address it gives is
// not the one on the page.
inline constexpr float kSureAddressCharacter = 90.0F;
// An address read alike twice is kept with characters read less surely than that, but not below
// this: the start of an address after a line's end that OCR could not read is marked 0.
inline constexpr float kLeastConfirmedCharacter = 60.0F;

// The text of a page's words, a line a line and a blank line between paragraphs, with the rules that
// keep OCR from giving an address the page does not show:
//   - an address wrapped at the end of a line, after a hyphen or a dot, is joined with the line
//     that continues it, so that it is read whole (also after a word and a full stop that a label,
//     "at" or a bracket puts at an address's start), over as many lines as it takes; where the line
//     before an address ends in a word and a full stop that may as well end a sentence, or in a word
//     OCR could not read or misread ("oO:"), or in a lone letter (an initial whose full stop OCR lost),
//     the address is left out rather than given in part, also where specks of dirt OCR read before it
//     hide whether the line before continues in it; after running text and a word of the language and
//     a full stop ("by telephone."), the sentence ends there and the address stands on its own;
//   - an address (with the words OCR split off beside its "@") is left out when any of its
//     characters is read with a confidence below `sure` (unless read again, below), its domain does not end
//     in a top-level domain (its last label lost at a line's end or a column's edge), the next line
//     starts with what may be its last label ("co." / "Uk,"), it holds l and 1 that OCR cannot tell
//     apart or a pair of characters OCR makes of others ("ii" for "i.", "3o" for "30"), or it may be the end
//     of a longer one (after a name's first digits, a dash, a word like a local part's start ("lola.hol m@"),
//     or starting with a hyphen, a dot or an underscore);
//   - an address with an i or a j where the picture shows no dot over a letter, a hyphen where it
//     shows a full stop, or an l, 1 or i drawn as the page draws another of them, is left out;
//   - capital I, L, O and S in an otherwise lower-case address are mended to l, o, s, 0 or 5 where
//     their neighbours tell which; an address where they do not is left out, as is one where an O or
//     S stands beside the figure it would be (that figure read twice) or an L starts the local part
//     before a letter (an l, or "l." with its full stop lost);
//   - a hyphen and a dash side by side, as OCR reads some hyphens, are one hyphen;
//   - a domain that ends in the digit 1 is joined with the digits and domain OCR read after a blank
//     ("pixel1 1.online"), as the narrow 1 of many fonts makes OCR see one;
//   - an address with a character read below `sure`, joined over such a blank, or with a hyphen
//     made of a hyphen and a dash, is read again with `readAgain` where it is printed, and kept only
//     where the second reading agrees or, where it differs, a third one, made another way;
//   - an address kept so far whose local part ends in a letter is read with `readAsAddress`, and
//     left out where that reading has a figure there ("tollefseng@" for "tollefsen9@").
std::string layOutOcrWords(std::vector<OcrWord> words, float sure = kSureAddressCharacter,
    const ReadAgain& readAgain = {}, const ReadAsAddress& readAsAddress = {});

// Whether `word`, before an address after a blank, is a part of its local part that OCR split off:
// lower-case address characters ending in a dot, an underscore or a hyphen, which a sentence does not
// end a word with before an address, after the brackets and quotes that open it ("maya. jensen@",
// "<nell_ wallin@").
bool endsInSplitLocalPart(std::string_view word);

// Whether `label` is a top-level domain, letter case ignored.
bool isTopLevelDomain(std::string_view label);

} // namespace tessaly

#pragma once

#include <string_view>

namespace tessaly {

// What a control word means to the plain-text converter. Control words it does not know change
// nothing (they set formatting the text does not need).
enum class RtfAction : unsigned char {
    SkipDestination, // a group whose content is not displayed (font table, picture, field code...)
    TextDestination, // a group that holds displayed text even when marked with \*
    UnicodeText, // \ud: the Unicode alternative of \upr, displayed even inside the skipped \upr
    Text, // a symbol that stands for fixed text (\tab, \par, \emdash...)
    Unicode, // \uN
    UnicodeFallbackCount, // \ucN
    Binary, // \binN
    Hidden, // \v
    PlainFormatting, // \plain
    CodePage, // \ansicpgN
    CharacterSet, // \ansi, \mac, \pc, \pca: the code page they name is in `text`
    FontTable, // \fonttbl: not displayed, but its \fcharsetN words set the fonts' code pages
    Font, // \fN
    FontCharacterSet, // \fcharsetN
    DefaultFont, // \deffN
};

struct RtfKeyword {
    std::string_view word;
    RtfAction action;
    std::string_view text; // for Text: the UTF-8 text it stands for; for CharacterSet: the code page
};

// The converter's entry for control word `word`, or nullptr when it has none.
const RtfKeyword* findRtfKeyword(std::string_view word);

} // namespace tessaly

#pragma once

#include <string_view>

namespace tessaly {

// TeX's Computer Modern math fonts draw symbols at the codes of ASCII letters, digits and punctuation.
// A PDF that gives such a font no map to Unicode is read by the PDF library as the code itself for
// every glyph whose name it does not know: the angle brackets of "<hank@blimp.example.de>", set in
// the symbol font, read as "h" and "i" and become part of the address.
enum class TexMathFont {
    None,
    Symbols, // CMSY, and its bold cut CMBSY
    Extensions, // CMEX: large delimiters and operators
    MathItalic, // CMMI and CMMIB: letters, Greek and a few symbols
};

// The math font a PDF font name belongs to; a subset prefix ("ABCDEF+") is allowed.
TexMathFont texMathFontOf(std::string_view fontName);

// What `font` draws at the code the library read as the character `read`: UTF-8, empty for a piece
// drawn only together with another glyph that carries the meaning, or null when `read` may be a
// right reading (a letter the font really draws, a space, a delimiter other maps also give).
const char* texMathGlyph(TexMathFont font, char32_t read);

} // namespace tessaly

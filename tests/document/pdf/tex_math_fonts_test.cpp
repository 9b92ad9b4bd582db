/*
 * Checks two lookups for PDFs set in TeX's math fonts. texMathFontOf tells from a font's name
 * which math font it is. texMathGlyph gives, for a code read in that font, the UTF-8 of what the
 * font draws there, or null when the code's own reading stands.
 */
#include "document/pdf/tex_math_fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

TEST(TexMathFonts, NamesTheMathFontOfAPdfFontName)
{
    struct Case {
        const char* name;
        TexMathFont font;
    };
    // A subset prefix before "+" is looked past. CMSY and its bold CMBSY are Symbols, CMEX is
    // Extensions, and CMMI and CMMIB are MathItalic. The text font CMR, other families and an
    // empty name are None.
    const Case cases[] = {
        {"TTZVEI+CMSY10", TexMathFont::Symbols},
        {"CMSY7", TexMathFont::Symbols},
        {"ABCDEF+CMBSY10", TexMathFont::Symbols},
        {"UTEZFP+CMEX10", TexMathFont::Extensions},
        {"TQQOCI+CMMI10", TexMathFont::MathItalic},
        {"CMMIB10", TexMathFont::MathItalic},
        {"NFFSUD+CMR10", TexMathFont::None},
        {"Helvetica", TexMathFont::None},
        {"XYZ+LMMathSymbols10-Regular", TexMathFont::None},
        {"", TexMathFont::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texMathFontOf(c.name), c.font) << c.name;
}

// Codes from each row of the fonts' layouts, so that a table that slipped by one entry shows.
TEST(TexMathFonts, ReadsACodeAsWhatTheFontDraws)
{
    struct Case {
        TexMathFont font;
        char32_t read;
        const char* drawn; // null: the reading stands
    };
    // An empty drawn string means the code shows nothing, which differs from null. Codes 0x00 and
    // 0x7F test the ends of the tables, and a code already read as a Unicode symbol, or any code
    // under None, gives null.
    const Case cases[] = {
        {TexMathFont::Symbols, 'h', "⟨"},
        {TexMathFont::Symbols, 'i', "⟩"},
        {TexMathFont::Symbols, 0x00, "−"},
        {TexMathFont::Symbols, 0x1F, "≻"},
        {TexMathFont::Symbols, '-', "↖"},
        {TexMathFont::Symbols, '.', "↙"},
        {TexMathFont::Symbols, '0', "′"},
        {TexMathFont::Symbols, '@', "ℵ"},
        {TexMathFont::Symbols, ']', "⊎"},
        {TexMathFont::Symbols, 'b', "⌊"},
        {TexMathFont::Symbols, 'f', "{"},
        {TexMathFont::Symbols, 0x7F, "♠"},
        {TexMathFont::Symbols, 'A', nullptr}, // a calligraphic capital
        {TexMathFont::Symbols, '{', nullptr}, // the brace, read right from its own code
        {TexMathFont::Symbols, ' ', nullptr},
        {TexMathFont::Extensions, 'D', "⟨"},
        {TexMathFont::Extensions, 'E', "⟩"},
        {TexMathFont::Extensions, 0x0A, "⟨"},
        {TexMathFont::Extensions, '+', "⟩"},
        {TexMathFont::Extensions, '-', "\\"},
        {TexMathFont::Extensions, '0', "⎛"},
        {TexMathFont::Extensions, 'P', "∑"},
        {TexMathFont::Extensions, 'z', ""},
        {TexMathFont::Extensions, 0x7F, "⇓"},
        {TexMathFont::Extensions, '(', nullptr},
        {TexMathFont::MathItalic, 0x0B, "α"},
        {TexMathFont::MathItalic, '-', ""},
        {TexMathFont::MathItalic, '+', "⇁"},
        {TexMathFont::MathItalic, '?', "⋆"},
        {TexMathFont::MathItalic, '`', "ℓ"},
        {TexMathFont::MathItalic, 0x7F, "\u2040"},
        {TexMathFont::MathItalic, 'x', nullptr},
        {TexMathFont::MathItalic, '7', nullptr},
        {TexMathFont::MathItalic, '.', nullptr}, // the period, read right from its own code
        {TexMathFont::None, 'h', nullptr},
        {TexMathFont::Symbols, U'⟨', nullptr},
    };
    for (const Case& c : cases) {
        const char* drawn = texMathGlyph(c.font, c.read);
        if (!c.drawn)
            EXPECT_EQ(drawn, nullptr) << static_cast<int>(c.font) << " " << static_cast<unsigned>(c.read);
        else
            EXPECT_EQ(std::string(drawn ? drawn : "(null)"), c.drawn)
                << static_cast<int>(c.font) << " " << static_cast<unsigned>(c.read);
    }
}

} // namespace
} // namespace tessaly

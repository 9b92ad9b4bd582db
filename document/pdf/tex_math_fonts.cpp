#include "document/pdf/tex_math_fonts.h"

#include <array>

namespace tessaly {
namespace {

using GlyphTable = std::array<const char*, 128>;

// Codes 0 to 127 of each font, in the fonts' own layout. Null marks a code whose character, as read,
// is also what the font draws at some code: the calligraphic capitals of the symbol font and the
// letters and digits of math italic read as themselves, a space may be any of several codes, and the
// symbol font's braces, bar and backslash read as "{", "}", "|" and "\" from their right code.

constexpr GlyphTable kSymbols = {
    "−", "⋅", "×", "∗", "÷", "⋄", "±", "∓", "⊕", "⊖", "⊗", "⊘", "⊙", "◯", "∘", "∙", // 0x00
    "≍", "≡", "⊆", "⊇", "≤", "≥", "⪯", "⪰", "∼", "≈", "⊂", "⊃", "≪", "≫", "≺", "≻", // 0x10
    nullptr, "→", "↑", "↓", "↔", "↗", "↘", "≃", "⇐", "⇒", "⇑", "⇓", "⇔", "↖", "↙", "∝", // 0x20
    // 0x36 is the slash laid over a relation; 0x37 the bar of "↦", drawn before an arrow.
    "′", "∞", "∈", "∋", "△", "▽", "\u0338", "", "∀", "∃", "¬", "∅", "ℜ", "ℑ", "⊤", "⊥", // 0x30
    "ℵ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, // 0x40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "∪",
    nullptr, "⊎", "∧", "∨", // 0x50
    "⊢", "⊣", "⌊", "⌋", "⌈", "⌉", "{", "}", "⟨", "⟩", "|", "‖", "↕", "⇕", "\\", "≀", // 0x60
    "√", "⨿", "∇", "∫", "⊔", "⊓", "⊑", "⊒", "§", "†", "‡", nullptr, nullptr, nullptr, "♡", "♠", // 0x70
};

constexpr GlyphTable kExtensions = {
    "(", ")", "[", "]", "⌊", "⌋", "⌈", "⌉", "{", "}", "⟨", "⟩", "∣", "∥", "/", "\\", // 0x00
    "(", ")", "(", ")", "[", "]", "⌊", "⌋", "⌈", "⌉", "{", "}", "⟨", "⟩", "/", "\\", // 0x10
    nullptr, ")", "[", "]", "⌊", "⌋", "⌈", "⌉", nullptr, nullptr, "⟨", "⟩", "/", "\\", "/", nullptr, // 0x20
    "⎛", "⎞", "⎡", "⎤", "⎣", "⎦", "⎢", "⎥", "⎧", "⎫", "⎩", "⎭", "⎨", "⎬", "⎪", "⏐", // 0x30
    "⎝", "⎠", "⎜", "⎟", "⟨", "⟩", "⊔", "⊔", "∮", "∮", "⊙", "⊙", "⊕", "⊕", "⊗", "⊗", // 0x40
    "∑", "∏", "∫", "⋃", "⋂", "⨄", "⋀", "⋁", "∑", "∏", "∫", nullptr, nullptr, nullptr, "⋀", "⋁", // 0x50
    "∐", "∐", "ˆ", "ˆ", "ˆ", "˜", "˜", "˜", "[", "]", "⌊", "⌋", "⌈", "⌉", "{", "}", // 0x60
    // 0x75, 0x76 and 0x7A are pieces of a radical sign and a horizontal brace.
    "√", "√", "√", "√", "⎷", "", "", "‖", "↑", "↓", "", nullptr, nullptr, nullptr, "⇑", "⇓", // 0x70
};

constexpr GlyphTable kMathItalic = {
    "Γ", "Δ", "Θ", "Λ", "Ξ", "Π", "Σ", "Υ", "Φ", "Ψ", "Ω", "α", "β", "γ", "δ", "ϵ", // 0x00
    "ζ", "η", "θ", "ι", "κ", "λ", "μ", "ν", "ξ", "π", "ρ", "σ", "τ", "υ", "ϕ", "χ", // 0x10
    // 0x2C and 0x2D are the hooks of "↪" and "↩", drawn beside an arrow; 0x2C reads as a comma,
    // which the font also draws at 0x3B.
    nullptr, "ω", "ε", "ϑ", "ϖ", "ϱ", "ς", "φ", "↼", "↽", "⇀", "⇁", nullptr, "", nullptr, nullptr, // 0x20
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "⋆", // 0x30
    "∂", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, // 0x40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "♭",
    "♮", "♯", "⌣", "⌢", // 0x50
    "ℓ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, // 0x60
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ı",
    "ȷ", "℘", "\u20D7", "\u2040", // 0x70
};

} // namespace

TexMathFont texMathFontOf(std::string_view fontName)
{
    const std::size_t plus = fontName.find('+');
    if (plus != std::string_view::npos)
        fontName.remove_prefix(plus + 1);
    if (fontName.starts_with("CMSY") || fontName.starts_with("CMBSY"))
        return TexMathFont::Symbols;
    if (fontName.starts_with("CMEX"))
        return TexMathFont::Extensions;
    if (fontName.starts_with("CMMI"))
        return TexMathFont::MathItalic;
    return TexMathFont::None;
}

const char* texMathGlyph(TexMathFont font, char32_t read)
{
    if (read >= 128)
        return nullptr;
    switch (font) {
    case TexMathFont::Symbols:
        return kSymbols[read];
    case TexMathFont::Extensions:
        return kExtensions[read];
    case TexMathFont::MathItalic:
        return kMathItalic[read];
    case TexMathFont::None:
        break;
    }
    return nullptr;
}

} // namespace tessaly

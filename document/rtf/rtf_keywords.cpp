/*
 * Maps an RTF control word to the converter's action through a hash table built at compile time.
 * kKeywords lists each known word with its action and optional text. buildTable places every entry
 * into a 512-slot open-addressed table by hashWord, and findRtfKeyword hashes the looked-up word
 * the same way and probes forward until it meets the word or an empty slot. Because both sides
 * share the hash and the linear probing, a new word needs only a new kKeywords entry, as long as
 * the static_assert still holds.
 */
#include "document/rtf/rtf_keywords.h"

#include <array>
#include <cstdint>

namespace tessaly {
namespace {

using enum RtfAction;

// A word listed twice would always resolve to its earlier entry: that entry is inserted first, so
// it takes the earlier slot on the shared probe chain and lookup meets it first.
constexpr RtfKeyword kKeywords[] = {
    // Destinations that a word processor does not display.
    {"colortbl", SkipDestination, {}},
    {"stylesheet", SkipDestination, {}},
    {"info", SkipDestination, {}},
    {"pict", SkipDestination, {}},
    {"objdata", SkipDestination, {}},
    {"objclass", SkipDestination, {}},
    {"objname", SkipDestination, {}},
    {"themedata", SkipDestination, {}},
    {"colorschememapping", SkipDestination, {}},
    {"datastore", SkipDestination, {}},
    {"listtable", SkipDestination, {}},
    {"listoverridetable", SkipDestination, {}},
    {"fldinst", SkipDestination, {}},
    {"rsidtbl", SkipDestination, {}},
    {"revtbl", SkipDestination, {}},
    {"filetbl", SkipDestination, {}},
    {"generator", SkipDestination, {}},
    {"latentstyles", SkipDestination, {}},
    {"xmlnstbl", SkipDestination, {}},
    {"mmathPr", SkipDestination, {}},
    {"pgdsctbl", SkipDestination, {}},
    {"defchp", SkipDestination, {}},
    {"defpap", SkipDestination, {}},
    {"nonshppict", SkipDestination, {}},
    {"shprslt", SkipDestination, {}},
    {"sp", SkipDestination, {}},
    {"bkmkstart", SkipDestination, {}},
    {"bkmkend", SkipDestination, {}},
    {"xe", SkipDestination, {}},
    {"tc", SkipDestination, {}},
    {"pn", SkipDestination, {}},
    {"pntxta", SkipDestination, {}},
    {"pntxtb", SkipDestination, {}},
    {"template", SkipDestination, {}},
    {"docvar", SkipDestination, {}},
    {"userprops", SkipDestination, {}},
    {"upr", SkipDestination, {}},
    {"atnid", SkipDestination, {}},
    {"atnauthor", SkipDestination, {}},
    {"atntime", SkipDestination, {}},
    {"atnref", SkipDestination, {}},
    {"ftnsep", SkipDestination, {}},
    {"ftnsepc", SkipDestination, {}},
    {"aftnsep", SkipDestination, {}},
    {"aftnsepc", SkipDestination, {}},
    {"oldcprops", SkipDestination, {}},
    {"oldpprops", SkipDestination, {}},
    {"oldsprops", SkipDestination, {}},
    {"oldtprops", SkipDestination, {}},
    {"mhtmltag", SkipDestination, {}},
    {"htmltag", SkipDestination, {}},
    {"passwordhash", SkipDestination, {}},
    {"wgrffmtfilter", SkipDestination, {}},
    // Destinations with displayed text, read even when they are marked as optional.
    {"ud", UnicodeText, {}},
    {"fldrslt", TextDestination, {}},
    {"shpinst", TextDestination, {}},
    {"shptxt", TextDestination, {}},
    {"annotation", TextDestination, {}},
    {"footnote", TextDestination, {}},
    {"header", TextDestination, {}},
    {"footer", TextDestination, {}},
    // Symbols.
    {"par", Text, "\n"},
    {"line", Text, "\n"},
    {"sect", Text, "\n"},
    {"page", Text, "\n"},
    {"row", Text, "\n"},
    {"cell", Text, "\n"},
    {"nestcell", Text, "\n"},
    {"nestrow", Text, "\n"},
    {"tab", Text, "\t"},
    {"emdash", Text, "\xE2\x80\x94"},
    {"endash", Text, "\xE2\x80\x93"},
    {"lquote", Text, "\xE2\x80\x98"},
    {"rquote", Text, "\xE2\x80\x99"},
    {"ldblquote", Text, "\xE2\x80\x9C"},
    {"rdblquote", Text, "\xE2\x80\x9D"},
    {"bullet", Text, "\xE2\x80\xA2"},
    {"emspace", Text, " "},
    {"enspace", Text, " "},
    {"qmspace", Text, " "},
    // Unicode, binary data, hidden text and code pages.
    {"u", Unicode, {}},
    {"uc", UnicodeFallbackCount, {}},
    {"bin", Binary, {}},
    {"v", Hidden, {}},
    {"plain", PlainFormatting, {}},
    {"ansicpg", CodePage, {}},
    {"ansi", CharacterSet, "1252"},
    {"mac", CharacterSet, "10000"},
    {"pc", CharacterSet, "437"},
    {"pca", CharacterSet, "850"},
    {"fonttbl", FontTable, {}},
    {"f", Font, {}},
    {"fcharset", FontCharacterSet, {}},
    {"deff", DefaultFont, {}},
};

// The mask kTableSize - 1 replaces a modulo only because the size is a power of two; any other
// size would leave some slots unreachable.
constexpr std::size_t kTableSize = 512; // a power of two, well above the keyword count

// Mixes the length and three letters: cheap for the millions of control words in a document, and
// distinct enough for this table.
constexpr std::uint32_t hashWord(std::string_view word)
{
    // The letter reads below index into the word, so an empty word must return before them.
    if (word.empty())
        return 0;
    const auto letter = [&](std::size_t index) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(word[index]));
    };
    // Shifts bind tighter than ^, so each part gets its own byte. For "par": size 3 in the top
    // byte, then 'p', the middle letter 'a' (index 3 / 2 = 1) and the last letter 'r'. For a
    // one-letter word such as "u", all three letters are that same letter. Words that agree in
    // length, first, middle and last letter collide, which only lengthens a probe.
    const std::uint32_t key = static_cast<std::uint32_t>(word.size()) << 24 ^ letter(0) << 16
        ^ letter(word.size() / 2) << 8 ^ letter(word.size() - 1);
    // The multiply spreads every key bit upward, and the shift keeps the upper half, whose bits
    // depend on most of the key; the callers then keep only the low 9 bits of that.
    return (key * 0x9E3779B1u) >> 16;
}

// Open addressing: each slot holds an index into kKeywords plus one, 0 when empty.
constexpr std::array<std::uint16_t, kTableSize> buildTable()
{
    // Zero-initialised so every slot starts empty; storing index + 1 frees 0 to mean empty.
    std::array<std::uint16_t, kTableSize> table {};
    for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
        std::size_t slot = hashWord(kKeywords[i].word) & (kTableSize - 1);
        // Linear probing with wrap-around; this loop ends only because the static_assert keeps at
        // least one slot free.
        while (table[slot] != 0)
            slot = (slot + 1) & (kTableSize - 1);
        table[slot] = static_cast<std::uint16_t>(i + 1);
    }
    return table;
}

constexpr std::array<std::uint16_t, kTableSize> kTable = buildTable();

// Keeping the table under half full guarantees buildTable a free slot and gives findRtfKeyword an
// empty slot to stop at for unknown words, while keeping probe runs short.
static_assert(std::size(kKeywords) < kTableSize / 2);

} // namespace

const RtfKeyword* findRtfKeyword(std::string_view word)
{
    // Follows the same probe sequence buildTable used, so the first empty slot proves the word is
    // absent: an inserted word would have filled it.
    std::size_t slot = hashWord(word) & (kTableSize - 1);
    while (kTable[slot] != 0) {
        const RtfKeyword& keyword = kKeywords[kTable[slot] - 1];
        // Full-text comparison tells apart words that share a slot or a hash.
        if (keyword.word == word)
            return &keyword;
        slot = (slot + 1) & (kTableSize - 1);
    }
    return nullptr;
}

} // namespace tessaly

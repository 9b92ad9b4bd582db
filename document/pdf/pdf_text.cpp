#include "document/pdf/pdf_text.h"

#include "document/page_text.h"
#include "document/pdf/pdf_page_ocr.h"
#include "document/pdf/pdf_pages.h"
#include "document/pdf/tex_math_fonts.h"
#include "document/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-font.h>
#include <poppler/cpp/poppler-page.h>
#include <vector>

namespace tessaly {
namespace {

// Whether the document says a TeX system made it ("pdfTeX", "XeTeX", "LuaTeX", "dvipdfmx", "dvips").
// Only such documents set pages in TeX's math fonts, and asking for a page's fonts makes the library
// build every font of the page once more, so other documents are spared the question.
bool madeByTex(const poppler::document& document)
{
    for (const poppler::ustring& value : {document.get_producer(), document.get_creator()}) {
        std::string name;
        for (const unsigned short c : value)
            name += c < 0x80 ? static_cast<char>(std::tolower(c)) : '?';
        if (name.find("tex") != std::string::npos || name.find("dvi") != std::string::npos)
            return true;
    }
    return false;
}

// Whether the page draws with one of TeX's math fonts.
bool usesTexMathFont(const poppler::document& document, int index)
{
    const std::unique_ptr<poppler::font_iterator> fonts(document.create_font_iterator(index));
    if (!fonts || !fonts->has_next())
        return false;
    for (const poppler::font_info& font : fonts->next()) {
        if (texMathFontOf(font.name()) != TexMathFont::None)
            return true;
    }
    return false;
}

// The word's characters in UTF-8, each glyph of a TeX math font as what that font draws. Returns
// whether a glyph was read otherwise than the library read it.
bool appendWord(std::string& out, const poppler::text_box& word)
{
    const poppler::ustring text = word.text();
    bool reread = false;
    int glyph = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++glyph) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            if (const char* drawn = texMathGlyph(texMathFontOf(word.get_font_name(glyph)), c)) {
                out += drawn;
                reread = true;
                continue;
            }
        }
        appendUtf8(out, c);
    }
    return reread;
}

// A word begins a new line when it stands beside or below the previous one rather than after it.
bool beginsLine(const poppler::rectf& previous, const poppler::rectf& word)
{
    const double middle = (word.top() + word.bottom()) / 2;
    return middle < previous.top() || middle > previous.bottom() || word.left() < previous.left();
}

// The page's text word by word in reading order, asking for each character's font so that TeX's
// math fonts are read as what they draw; nothing when no character needs it. Three times slower than
// the page's plain text, so only for pages that need it.
std::optional<std::string> texPageText(const poppler::page& page)
{
    const std::vector<poppler::text_box> words = page.text_list(poppler::page::text_list_include_font);
    bool reread = false;
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            if (beginsLine(words[i - 1].bbox(), words[i].bbox()))
                out += '\n';
            else if (words[i - 1].has_space_after())
                out += ' ';
        }
        reread = appendWord(out, words[i]) || reread;
    }
    if (!reread)
        return std::nullopt;
    return out;
}

// The page's text without the form feed and line break the library ends every page with: pages are
// joined with one line break, so an address wrapped at its hyphen from one page onto the next is
// joined like one wrapped within a page. A page with an address and a TeX math font is read by its
// characters' fonts, so the symbols around an address do not read as letters of it; the font check is
// made only for pages with an address in documents a TeX system made.
std::string pageText(const poppler::document& document, const poppler::page& page, int index)
{
    const poppler::byte_array utf8 = page.text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    std::string_view text(utf8.data(), utf8.size());
    if (text.find('@') != std::string_view::npos && madeByTex(document) && usesTexMathFont(document, index)) {
        if (std::optional<std::string> reread = texPageText(page))
            return std::move(*reread);
    }
    if (text.ends_with('\f'))
        text.remove_suffix(1);
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    return std::string(text);
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n\f") == std::string_view::npos;
}

} // namespace

DocumentText pdfToText(std::string_view bytes, const LoadOptions& options)
{
    std::mutex pageReadLock;
    const auto readPage = [&](const poppler::document& document, const poppler::page& page, int index) {
        std::string text = pageText(document, page, index);
        if (options.pageRead) {
            const std::lock_guard lock(pageReadLock);
            options.pageRead();
        }
        return text;
    };
    PdfPages pages = options.pageRead ? readPdfPages(bytes, readPage) : readPdfPages(bytes, pageText);
    if (!pages.ok)
        return documentFailure(pages.error);

    // Pages without text (scanned pages) are read by OCR once every page's text is known, so that
    // a typed PDF costs nothing more and the scanned pages share all the cores.
    std::vector<int> scanned;
    if (options.readByOcr)
        for (std::size_t index = 0; index < pages.texts.size(); ++index)
            if (isBlank(pages.texts[index]))
                scanned.push_back(static_cast<int>(index));
    if (!scanned.empty()) {
        PdfOcrPages read = readPdfPagesByOcr(bytes, scanned, options);
        if (!read.ok) {
            DocumentText result = documentFailure(std::move(read.error));
            result.cancelled = read.cancelled;
            return result;
        }
        for (std::size_t i = 0; i < scanned.size(); ++i)
            pages.texts[static_cast<std::size_t>(scanned[i])] = std::move(read.texts[i]);
        if (std::ranges::all_of(pages.texts, isBlank))
            return documentFailure(kNoReadableTextError);
    }

    std::size_t size = pages.texts.size();
    for (const std::string& text : pages.texts)
        size += text.size();
    std::string raw;
    raw.reserve(size);
    for (std::size_t index = 0; index < pages.texts.size(); ++index) {
        if (index > 0)
            raw.push_back('\n');
        raw.append(pages.texts[index]);
    }

    DocumentText result;
    result.text = joinHyphenatedLines(raw);
    result.ok = true;
    return result;
}

} // namespace tessaly

#include "document/pdf_text.h"

#include "document/pdf_page_ocr.h"
#include "document/pdf_pages.h"

#include <algorithm>
#include <poppler/cpp/poppler-page.h>
#include <vector>

namespace tessaly {
namespace {

DocumentText failure(std::string reason)
{
    DocumentText result;
    result.error = std::move(reason);
    return result;
}

bool isAddressCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.';
}

// The page's text without the form feed and line break the library ends every page with: pages are
// joined with one line break, so an address wrapped at its hyphen from one page onto the next is
// joined like one wrapped within a page.
std::string pageText(const poppler::page& page, int)
{
    const poppler::byte_array utf8 = page.text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    std::string_view text(utf8.data(), utf8.size());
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

std::string joinHyphenatedLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            out.append(text.substr(lineStart));
            break;
        }
        std::size_t contentEnd = lineEnd;
        if (contentEnd > lineStart && text[contentEnd - 1] == '\r')
            --contentEnd;
        std::size_t lastVisible = contentEnd;
        while (lastVisible > lineStart && (text[lastVisible - 1] == ' ' || text[lastVisible - 1] == '\t'))
            --lastVisible;
        const bool nextStartsAddress = lineEnd + 1 < text.size() && isAddressCharacter(text[lineEnd + 1]);
        if (lastVisible > lineStart && text[lastVisible - 1] == '-' && nextStartsAddress) {
            out.append(text.substr(lineStart, lastVisible - lineStart));
        } else {
            out.append(text.substr(lineStart, lineEnd + 1 - lineStart));
        }
        lineStart = lineEnd + 1;
    }
    return out;
}

DocumentText pdfToText(std::string_view bytes, const LoadOptions& options)
{
    PdfPages pages = readPdfPages(bytes, pageText);
    if (!pages.ok)
        return failure(pages.error);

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
            DocumentText result = failure(std::move(read.error));
            result.cancelled = read.cancelled;
            return result;
        }
        for (std::size_t i = 0; i < scanned.size(); ++i)
            pages.texts[static_cast<std::size_t>(scanned[i])] = std::move(read.texts[i]);
        if (std::ranges::all_of(pages.texts, isBlank))
            return failure(kNoReadableTextError);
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

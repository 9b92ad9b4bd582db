#include "document/pdf_text.h"

#include "document/file_reader.h"

#include <climits>
#include <memory>
#include <new>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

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

// The library reports every problem of a damaged file on the standard error stream; the loader
// reports the outcome itself.
void ignoreLibraryMessage(const std::string&, void*)
{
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

DocumentText pdfToText(std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return failure(kOutOfMemoryError);
    poppler::set_debug_error_function(ignoreLibraryMessage, nullptr);

    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document)
        return failure(kPdfDamagedError);
    if (document->is_locked())
        return failure(kPdfPasswordError);

    std::string raw;
    const int pages = document->pages();
    for (int index = 0; index < pages; ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (index > 0)
            raw.push_back('\n');
        if (!page)
            continue;
        const poppler::byte_array utf8
            = page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
        raw.append(utf8.data(), utf8.size());
    }

    DocumentText result;
    result.text = joinHyphenatedLines(raw);
    result.ok = true;
    return result;
}

} // namespace tessaly

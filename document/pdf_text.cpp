#include "document/pdf_text.h"

#include "document/ocr_engine.h"
#include "document/pdf_page_ocr.h"
#include "document/pdf_pages.h"

#include <algorithm>
#include <atomic>
#include <mutex>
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

struct LoadCancelled { };

// Reads each page's text layer, and a page without one by OCR; reports every page read.
class PageTextOrOcr {
public:
    PageTextOrOcr(const LoadOptions& options, int pages)
        : options_(options)
        , pages_(pages)
    {
    }

    std::string operator()(const poppler::page& page, int index)
    {
        if (options_.cancelRequested())
            throw LoadCancelled();
        std::string text = pageText(page, index);
        if (isBlank(text) && options_.readByOcr) {
            std::optional<std::string> read = readPdfPageByOcr(page, options_);
            if (options_.cancelRequested())
                throw LoadCancelled();
            pagesReadByOcr_.fetch_add(1);
            if (read)
                text = std::move(*read);
        }
        reportPageDone();
        return text;
    }

    bool anyPageReadByOcr() const { return pagesReadByOcr_.load() > 0; }

private:
    void reportPageDone()
    {
        if (!options_.progress)
            return;
        std::lock_guard lock(progressMutex_);
        options_.progress(++done_, pages_);
    }

    const LoadOptions& options_;
    const int pages_;
    std::atomic<int> pagesReadByOcr_ {0};
    std::mutex progressMutex_;
    int done_ = 0;
};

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
    PageTextOrOcr reader(options, options.progress ? countPdfPages(bytes) : 0);
    PdfPages pages;
    try {
        pages = readPdfPages(bytes, std::ref(reader));
    } catch (const LoadCancelled&) {
        DocumentText cancelled = failure(kLoadCancelledError);
        cancelled.cancelled = true;
        return cancelled;
    } catch (const OcrUnavailable&) {
        return failure(kOcrUnavailableError);
    }
    if (!pages.ok)
        return failure(pages.error);
    if (reader.anyPageReadByOcr() && std::ranges::all_of(pages.texts, isBlank))
        return failure(kNoReadableTextError);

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

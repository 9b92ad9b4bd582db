#include "document/pdf/pdf_pages.h"

#include "document/file_reader.h"
#include "document/helper_reservation.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <mutex>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace tessaly {
namespace {

using Document = std::unique_ptr<poppler::document>;

// The library reports every problem of a damaged file on the standard error stream; the loader
// reports the outcome itself.
void ignoreLibraryMessage(const std::string&, void*)
{
}

// The library builds its tables (character names, encodings, font lists: files read from disk) when
// a first document opens and drops them when the last one closes, so a process reading documents one
// after another would build them for each. One small document kept open for the process's life
// keeps them.
void keepPdfLibraryTables()
{
    static constexpr char kSmallDocument[]
        = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>"
          "endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 "
          "R>>\n%%EOF\n";
    static const poppler::document* const kept
        = poppler::document::load_from_raw_data(kSmallDocument, static_cast<int>(sizeof(kSmallDocument) - 1));
    static_cast<void>(kept);
}

// A document over `bytes` without a copy. The documents are opened and closed on the calling thread:
// a helper thread only reads pages of the one document it is given, and a document it could not
// open leaves the pages to the others.
Document openDocument(std::string_view bytes)
{
    keepPdfLibraryTables();
    return Document(poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
}

std::string readOnePage(const poppler::document& document, int index, const PdfPageReader& readPage)
{
    const std::unique_ptr<poppler::page> page(document.create_page(index));
    return page ? readPage(document, *page, index) : std::string();
}

// Hands out runs of consecutive pages: neighbouring pages often share objects that the library
// decompresses once per document, so a thread that keeps to a run repeats less of that work.
class PageQueue {
public:
    PageQueue(int first, int pages, int run)
        : m_next(first)
        , m_pages(pages)
        , m_run(run)
    {
    }

    // The next run [begin, end), or an empty one when every page is taken or the reading stopped.
    std::pair<int, int> take()
    {
        if (m_stopped.load(std::memory_order_relaxed))
            return {m_pages, m_pages};
        const int begin = std::min(m_next.fetch_add(m_run), m_pages);
        return {begin, std::min(begin + m_run, m_pages)};
    }

    void stop() { m_stopped.store(true, std::memory_order_relaxed); }

private:
    std::atomic<int> m_next;
    std::atomic<bool> m_stopped {false};
    const int m_pages;
    const int m_run;
};

} // namespace

PdfPages readPdfPages(std::string_view bytes, const PdfPageReader& readPage, unsigned threads)
{
    PdfPages result;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = kOutOfMemoryError;
        return result;
    }
    static std::once_flag quietLibrary;
    std::call_once(quietLibrary, [] { poppler::set_debug_error_function(ignoreLibraryMessage, nullptr); });

    std::vector<Document> documents;
    documents.push_back(openDocument(bytes));
    if (!documents.front()) {
        result.error = kPdfDamagedError;
        return result;
    }
    if (documents.front()->is_locked()) {
        result.error = kPdfPasswordError;
        return result;
    }
    const int pages = std::max(documents.front()->pages(), 0);
    result.texts.resize(static_cast<std::size_t>(pages));
    result.ok = true;
    if (pages == 0)
        return result;
    result.texts[0] = readOnePage(*documents.front(), 0, readPage);

    // The pages after the first are shared by the calling thread and its helpers.
    const int helpersWanted
        = static_cast<int>(std::min<long>(threads == 0 ? INT_MAX : threads, pages - 1)) - 1;
    const HelperReservation reservation(threads == 0 ? std::max(helpersWanted, 0) : 0);
    const int workers = 1 + (threads == 0 ? reservation.count() : std::max(helpersWanted, 0));
    while (static_cast<int>(documents.size()) < workers) {
        Document document = openDocument(bytes);
        if (!document || document->is_locked())
            break;
        documents.push_back(std::move(document));
    }

    const int run = std::clamp((pages - 1) / (std::max(workers, 1) * 8), 1, 16);
    PageQueue queue(1, pages, run);
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&](const poppler::document& document) {
        try {
            for (auto [begin, end] = queue.take(); begin < end; std::tie(begin, end) = queue.take()) {
                for (int index = begin; index < end; ++index)
                    result.texts[static_cast<std::size_t>(index)] = readOnePage(document, index, readPage);
            }
        } catch (...) {
            queue.stop();
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };

    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < documents.size(); ++i) {
        try {
            helpers.emplace_back(work, std::cref(*documents[i]));
        } catch (const std::system_error&) {
            break; // no more threads to be had: the others share the pages
        }
    }
    work(*documents.front());
    for (std::jthread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace tessaly

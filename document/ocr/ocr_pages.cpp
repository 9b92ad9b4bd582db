#include "document/ocr/ocr_pages.h"

#include "document/helper_reservation.h"
#include "document/ocr/ocr_library.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tessaly {
namespace {

// What the threads of one OCR run share.
class OcrRun {
public:
    OcrRun(int count, const LoadOptions& options)
        : count_(count)
        , options_(options)
        , texts_(static_cast<std::size_t>(count))
    {
    }

    // Reads pages until none is left, the load is cancelled or no engine starts. What goes
    // wrong on a helper thread, such as running out of memory for a page's picture, must not
    // leave the thread, which would end the program: it stops every thread, and result()
    // throws it on the caller's.
    void work(const OcrPageSource& source)
    {
        try {
            readPages(source);
        } catch (...) {
            const std::lock_guard lock(progressMutex_);
            if (!failure_)
                failure_ = std::current_exception();
            failed_.store(true);
        }
    }

    OcrPagesText result()
    {
        if (failure_)
            std::rethrow_exception(failure_);
        OcrPagesText result;
        if (options_.cancelRequested()) {
            result.cancelled = true;
            result.error = kLoadCancelledError;
        } else if (engineMissing_.load()) {
            result.error = kOcrUnavailableError;
        } else {
            result.ok = true;
            result.pages = std::move(texts_);
        }
        return result;
    }

private:
    void readPages(const OcrPageSource& source)
    {
        limitOcrToCallingThread();
        std::unique_ptr<OcrEngine> engine = OcrEngine::acquire();
        if (!engine) {
            engineMissing_.store(true);
            return;
        }
        for (int index = next_.fetch_add(1); index < count_; index = next_.fetch_add(1)) {
            if (options_.cancelRequested() || engineMissing_.load() || failed_.load())
                break;
            OcrPage page = source(index);
            if (page.picture)
                texts_[static_cast<std::size_t>(index)]
                    = engine->read(*page.picture, page.resolution, options_);
            reportPageDone();
        }
        OcrEngine::release(std::move(engine));
    }

    void reportPageDone()
    {
        std::lock_guard lock(progressMutex_);
        ++done_;
        if (options_.progress && !options_.cancelRequested())
            options_.progress(done_, count_);
    }

    const int count_;
    const LoadOptions& options_;
    std::vector<std::string> texts_;
    std::atomic<int> next_ {0};
    std::atomic<bool> engineMissing_ {false};
    std::atomic<bool> failed_ {false};
    std::exception_ptr failure_; // the first failure of any thread
    std::mutex progressMutex_;
    int done_ = 0;
};

} // namespace

OcrPagesText readPagesByOcr(
    int count, const std::function<OcrPageSource()>& openSource, const LoadOptions& options)
{
    if (options.progress)
        options.progress(0, count);
    OcrRun run(count, options);
    if (count <= 0)
        return run.result();
    if (ocrLibrary() == nullptr) {
        OcrPagesText missing;
        missing.error = kOcrLibraryMissingError;
        return missing;
    }
    const HelperReservation helpers(
        std::min(count, static_cast<int>(std::thread::hardware_concurrency())) - 1);
    std::vector<OcrPageSource> sources;
    for (int i = 0; i <= helpers.count(); ++i)
        sources.push_back(openSource());
    {
        std::vector<std::jthread> workers;
        workers.reserve(sources.size() - 1);
        for (std::size_t i = 1; i < sources.size(); ++i) {
            try {
                workers.emplace_back([&run, &source = sources[i]] { run.work(source); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the others share the pages
            }
        }
        run.work(sources.front());
    }
    return run.result();
}

} // namespace tessaly

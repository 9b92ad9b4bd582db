#include "document/ocr_pages.h"

#include <algorithm>
#include <atomic>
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

    // Reads pages until none is left, the load is cancelled or no engine starts.
    void work(const OcrPageSource& source)
    {
        limitOcrToCallingThread();
        std::unique_ptr<OcrEngine> engine = OcrEngine::acquire();
        if (!engine) {
            engineMissing_.store(true);
            return;
        }
        for (int index = next_.fetch_add(1); index < count_; index = next_.fetch_add(1)) {
            if (options_.cancelRequested() || engineMissing_.load())
                break;
            OcrPage page = source(index);
            if (page.picture)
                texts_[static_cast<std::size_t>(index)]
                    = engine->read(*page.picture, page.resolution, options_);
            reportPageDone();
        }
        OcrEngine::release(std::move(engine));
    }

    OcrPagesText result()
    {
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
    std::mutex progressMutex_;
    int done_ = 0;
};

// Helper threads taken from a budget the whole program shares, of one fewer than the machine's cores
// (the calling thread reads too): documents read by OCR side by side, as the command-line extractor
// reads them, share the cores instead of each starting an engine for every core.
class HelperReservation {
public:
    explicit HelperReservation(int wanted)
    {
        const int budget = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U)) - 1;
        int busy = busy_.load();
        do {
            count_ = std::clamp(budget - busy, 0, wanted);
        } while (count_ > 0 && !busy_.compare_exchange_weak(busy, busy + count_));
    }
    HelperReservation(const HelperReservation&) = delete;
    HelperReservation& operator=(const HelperReservation&) = delete;
    ~HelperReservation() { busy_.fetch_sub(count_); }

    int count() const { return count_; }

private:
    static inline std::atomic<int> busy_ {0};
    int count_ = 0;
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

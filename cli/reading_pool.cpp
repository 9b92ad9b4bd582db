#include "cli/reading_pool.h"

#include <system_error>
#include <utility>

namespace tessaly::cli {

ReadingPool::ReadingPool(const std::vector<Source>& sources, const ScanRules& rules, unsigned threads)
    : sources_(sources)
    , results_(sources.size())
    , chunks_(sources.size())
    , done_(sources.size(), false)
    , window_(std::size_t {threads} * 8)
{
    // Where the system grants fewer threads than asked, the documents are read by fewer.
    try {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this, rules] { work(rules); });
    } catch (const std::system_error&) {
        if (threads_.empty())
            throw;
    }
}

ReadingPool::~ReadingPool()
{
    stop();
    for (std::thread& thread : threads_)
        thread.join();
}

std::variant<std::vector<std::string>, SourceResult> ReadingPool::takeMore(std::size_t index)
{
    std::unique_lock lock(mutex_);
    if (!done_[index] && chunks_[index].empty()) {
        awaited_ = index;
        ready_.wait(lock, [&] { return done_[index] || !chunks_[index].empty() || failure_; });
    }
    if (failure_)
        std::rethrow_exception(failure_);
    if (!chunks_[index].empty())
        return std::exchange(chunks_[index], {});
    SourceResult result = std::move(results_[index]);
    taken_ = index + 1;
    // Readers wait when they are a whole window ahead, and are woken once half of it is
    // free, so that each wake-up is worth several documents; a reader that holds a long
    // document's addresses waits for its document's turn.
    if (handOversWaiting_ > 0 || (readersWaiting_ > 0 && next_ <= taken_ + window_ / 2))
        room_.notify_all();
    return result;
}

void ReadingPool::stop()
{
    stopping_.store(true);
    std::lock_guard lock(mutex_);
    room_.notify_all();
}

// An exception leaving a reading thread would end the program: it is handed to the output's
// thread instead, and every other reader stops.
void ReadingPool::work(const ScanRules& rules)
{
    try {
        read(rules);
    } catch (...) {
        stopping_.store(true);
        std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::current_exception();
        ready_.notify_all();
        room_.notify_all();
    }
}

void ReadingPool::read(const ScanRules& rules)
{
    SourceScanner scanner(rules);
    while (true) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            ++readersWaiting_;
            room_.wait(lock,
                [&] { return stopping_.load() || next_ >= sources_.size() || next_ < taken_ + window_; });
            --readersWaiting_;
            if (stopping_.load() || next_ >= sources_.size())
                return;
            index = next_++;
        }
        const Source& source = sources_[index];
        SourceResult result
            = scanner.scan(source, stopping_, [&](std::string& chunk) { handOver(index, chunk); });
        std::lock_guard lock(mutex_);
        results_[index] = std::move(result);
        done_[index] = true;
        // Only the result the output waits for is worth a wake-up.
        if (index == awaited_)
            ready_.notify_one();
    }
}

// A long document's addresses go to the output while it is read, so that they are held
// once. A document that is not the next one in order waits for its turn first; the next
// one is never held up, so the output always moves.
void ReadingPool::handOver(std::size_t index, std::string& chunk)
{
    std::unique_lock lock(mutex_);
    ++handOversWaiting_;
    room_.wait(lock, [&] { return stopping_.load() || taken_ == index; });
    --handOversWaiting_;
    chunks_[index].push_back(std::move(chunk));
    chunk.clear();
    if (index == awaited_)
        ready_.notify_one();
}

} // namespace tessaly::cli

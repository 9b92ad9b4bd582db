#pragma once

#include "cli/source_scan.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tessaly::cli {

// Documents are read by several threads at once and their results taken in order, so that
// the output is the same whatever the number of threads. Readers stay at most a few
// documents ahead of the output, which bounds the memory held by finished results.
class ReadingPool {
public:
    ReadingPool(const std::vector<Source>& sources, const ScanRules& rules, unsigned threads);
    ReadingPool(const ReadingPool&) = delete;
    ReadingPool& operator=(const ReadingPool&) = delete;
    ~ReadingPool();

    // More of document `index`, the next one in order: the addresses it handed over while
    // being read, or, once it is read, its result (with the addresses found since). Throws
    // what stopped a reading thread, such as running out of memory; the pool stops then.
    std::variant<std::vector<std::string>, SourceResult> takeMore(std::size_t index);

    void stop();

private:
    void work(const ScanRules& rules);
    void read(const ScanRules& rules);
    void handOver(std::size_t index, std::string& chunk);

    const std::vector<Source>& sources_;
    std::vector<SourceResult> results_;
    std::vector<std::vector<std::string>> chunks_;
    std::vector<bool> done_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::size_t awaited_ = static_cast<std::size_t>(-1);
    int readersWaiting_ = 0;
    int handOversWaiting_ = 0;
    std::atomic<bool> stopping_ {false};
    std::exception_ptr failure_; // the first exception of a reading thread
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::vector<std::thread> threads_;
};

} // namespace tessaly::cli

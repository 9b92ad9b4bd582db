#pragma once

#include <algorithm>
#include <atomic>
#include <thread>

namespace tessaly {

// Helper threads taken from one budget the whole program shares, of one fewer than the machine's
// cores (the calling thread works too): documents read side by side, as the command-line extractor
// reads them, share the cores instead of each starting a thread (or an OCR engine) for every core.
// Given back when destroyed.
class HelperReservation {
public:
    explicit HelperReservation(int wanted)
    {
        const int shared = budget_.load();
        const int budget
            = shared >= 0 ? shared : static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U)) - 1;
        int busy = busy_.load();
        do {
            count_ = std::clamp(budget - busy, 0, wanted);
        } while (count_ > 0 && !busy_.compare_exchange_weak(busy, busy + count_));
    }
    HelperReservation(const HelperReservation&) = delete;
    HelperReservation& operator=(const HelperReservation&) = delete;
    ~HelperReservation() { busy_.fetch_sub(count_); }

    int count() const { return count_; }

    // A process that shares the cores with others like it (one of several readers) takes only
    // its share of helpers.
    static void setBudget(int helpers) { budget_.store(std::max(helpers, 0)); }

private:
    static inline std::atomic<int> busy_ {0};
    static inline std::atomic<int> budget_ {-1}; // -1: one fewer than the cores
    int count_ = 0;
};

} // namespace tessaly

#pragma once

#include <atomic>
#include <functional>

namespace tessaly {

// How far a load that reads pages by OCR has come: `done` of `total` pages read.
using LoadProgress = std::function<void(int done, int total)>;

// What a caller may ask of a load besides the path.
struct LoadOptions {
    // Pictures and PDF pages without a text layer are read by OCR; when off they give no text.
    bool readByOcr = true;
    // Called after each page read by OCR, from whichever thread read it, never two calls at once.
    LoadProgress progress;
    // Set from any thread to stop the load; it then fails with `cancelled` set.
    const std::atomic<bool>* cancel = nullptr;

    bool cancelRequested() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
};

inline constexpr const char* kLoadCancelledError = "The load was cancelled.";

} // namespace tessaly

#pragma once

#include "document/load_options.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Pix;

namespace tessaly {

// Frees a Leptonica picture.
struct PixDeleter {
    void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// One OCR engine, used by one thread at a time. Engines are costly to start (they load the language
// model), so a finished engine goes back to a process-wide pool for the next page or load.
class OcrEngine {
public:
    // Takes an idle engine from the pool or starts one; empty when the English model cannot be loaded.
    static std::unique_ptr<OcrEngine> acquire();
    // Hands the engine back to the pool.
    static void release(std::unique_ptr<OcrEngine> engine);

    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    // The text OCR reads on `page`, lines ending in line breaks, or nothing when `options` cancel the
    // load. `resolution` is the picture's dots per inch, 0 when unknown.
    std::string read(const Pix& page, int resolution, const LoadOptions& options);

private:
    struct Impl;
    explicit OcrEngine(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Keeps the engine's own OpenMP threads from starting on the calling thread: pages are already read
// on every core, and the extra threads only fight over them.
void limitOcrToCallingThread();

inline constexpr const char* kOcrUnavailableError
    = "Text recognition is not available: its English language data could not be loaded.";

} // namespace tessaly

// The main window's load of one document: read in a reader, off the user-interface thread,
// with a progress dialog that can cancel once the load takes more than a moment (a large
// mailbox, pages read by OCR, a document that makes its reader hang).
#include "document/background_loader.h"
#include "reader/reader_pool.h"
#include "ui/main_window.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace tessaly {
namespace {

constexpr std::string_view kLoadCaption = "Select File";
// A load that ends within this time shows no dialog at all.
constexpr std::chrono::milliseconds kQuietLoad {500};

// How far the load has come, as the loading thread reports it.
struct LoadState {
    std::atomic<int> done {-1}; // pages read by OCR; -1 until the load reads by OCR
    std::atomic<int> total {0};
    std::atomic<std::uint64_t> bytes {0}; // of the document, read by its reader
};

std::string sizeText(std::uint64_t bytes)
{
    if (bytes >= (std::uint64_t {1} << 20))
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes >> 10) + " KB";
}

std::string progressLabel(const std::string& path, const LoadState& state)
{
    const int done = state.done.load();
    if (done < 0)
        return "Reading " + fileNameOf(path) + "\r" + sizeText(state.bytes.load()) + " read";
    const int total = state.total.load();
    const int page = std::min(done + 1, total);
    return "Reading " + fileNameOf(path) + " by OCR\rPage " + std::to_string(page) + " of "
        + std::to_string(total);
}

// Clears a flag as the scope ends, also when the load throws (runs out of memory): a window
// left marked as loading would refuse every drop and every close.
class ClearedOnExit {
public:
    explicit ClearedOnExit(bool& flag)
        : flag_(flag)
    {
    }
    ClearedOnExit(const ClearedOnExit&) = delete;
    ClearedOnExit& operator=(const ClearedOnExit&) = delete;
    ~ClearedOnExit() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace

std::shared_ptr<ReaderPool> Main::readers()
{
    if (!readers_)
        readers_ = std::make_shared<ReaderPool>(ReaderPoolSettings {});
    return readers_;
}

std::optional<DocumentText> Main::loadShowingProgress(const std::string& path)
{
    const auto state = std::make_shared<LoadState>();
    BackgroundLoader loader({path}, [state, pool = readers()](const std::string& file, std::stop_token stop) {
        LoadOptions options;
        options.stop = std::move(stop);
        options.progress = [state](int done, int total) {
            state->total.store(total);
            state->done.store(done);
        };
        ReadProgress progress;
        progress.bytes = [state](std::uint64_t bytes) { state->bytes.store(bytes); };
        return pool->readFile(file, options, progress);
    });

    batchRunning_ = true;
    const ClearedOnExit running(batchRunning_);
    closeRequested_ = false;
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<ProgressDialog> dialog;
    std::string shown;
    // Cancel ends the reader: the loader, as it is destroyed, stops the load and waits for it.
    std::optional<LoadedDocument> loaded = loader.waitForNextUnless([&] {
        const int done = state->done.load();
        if (done < 0 && std::chrono::steady_clock::now() - started < kQuietLoad)
            return false;
        if (!dialog)
            dialog = services_.dialogs.openProgress(kLoadCaption);
        const std::string label = progressLabel(path, *state);
        if (label != shown) {
            if (done < 0)
                dialog->setProgress(label, 0, 0);
            else
                dialog->setProgress(label, done, state->total.load());
            shown = label;
        }
        return dialog->wasCancelled() || closeRequested_;
    });
    batchRunning_ = false;
    if (!loaded && closeRequested_) {
        closeRequested_ = false;
        dialog.reset();
        close();
    }
    if (!loaded || loaded->content.cancelled)
        return std::nullopt;
    return std::move(loaded->content);
}

} // namespace tessaly

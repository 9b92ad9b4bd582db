// The main window's load of one document: read off the user-interface thread, with a progress
// dialog that can cancel once the load reads pages by OCR, which takes seconds a page.
#include "document/background_loader.h"
#include "ui/main_window.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace tessaly {
namespace {

constexpr std::string_view kLoadCaption = "Select File";
// Long enough to let the loader work, short enough to keep the window responsive.
constexpr std::chrono::milliseconds kWaitSlice {25};

// The pages read so far, as the loading thread reports them.
struct OcrProgress {
    std::atomic<int> done {-1}; // -1 until the load starts reading by OCR
    std::atomic<int> total {0};
};

std::string progressLabel(const std::string& path, int done, int total)
{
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

std::optional<DocumentText> Main::loadShowingProgress(const std::string& path)
{
    const auto progress = std::make_shared<OcrProgress>();
    BackgroundLoader loader({path}, [progress](const std::string& file, std::stop_token stop) {
        LoadOptions options;
        options.stop = std::move(stop);
        options.progress = [progress](int done, int total) {
            progress->total.store(total);
            progress->done.store(done);
        };
        return loadDocumentText(file, options);
    });

    batchRunning_ = true;
    const ClearedOnExit running(batchRunning_);
    closeRequested_ = false;
    std::unique_ptr<ProgressDialog> dialog;
    int shown = -1;
    std::optional<LoadedDocument> loaded;
    while (!(loaded = loader.waitForNext(kWaitSlice))) {
        const int done = progress->done.load();
        if (done < 0)
            continue;
        if (!dialog)
            dialog = services_.dialogs.openProgress(kLoadCaption);
        if (done != shown) {
            const int total = progress->total.load();
            dialog->setProgress(progressLabel(path, done, total), done, total);
            shown = done;
        }
        if (dialog->wasCancelled() || closeRequested_)
            break; // the loader, as it is destroyed, stops the OCR and waits for it
    }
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

// The main window's scan of several dropped documents: loaded off the user-interface thread,
// scanned into the list on it, with a progress dialog that can cancel.
#include "document/background_loader.h"
#include "document/folder_walk.h"
#include "product_info.h"
#include "reader/reader_pool.h"
#include "ui/main_window.h"
#include "ui/platform/local_paths.h"
#include "ui/result_list_model.h"
#include "ui/services/command_guard.h"

#include <QLineEdit>

#include <sys/stat.h>
#include <utility>

namespace tessaly {
namespace {

constexpr std::string_view kBatchCaption = "Scanning Documents";
// The message lists this many unreadable files and counts the rest.
constexpr std::size_t kMostListed = 20;

struct Unreadable {
    std::string path;
    std::string reason;
};

bool isFolder(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void showUnreadable(DialogServices& dialogs, const std::vector<Unreadable>& unreadable)
{
    Message message;
    message.prompt = std::string(product::kName) + " could not read "
        + (unreadable.size() == 1 ? std::string("this file:") : std::to_string(unreadable.size()) + " files:")
        + "\r";
    for (std::size_t i = 0; i < unreadable.size() && i < kMostListed; ++i)
        message.prompt += "\r" + unreadable[i].path + ": " + unreadable[i].reason;
    if (unreadable.size() > kMostListed)
        message.prompt += "\rand " + std::to_string(unreadable.size() - kMostListed) + " more.";
    message.title = "Scan Documents";
    message.icon = MessageIcon::Exclamation;
    dialogs.showMessage(message);
}

} // namespace

void Main::openDroppedPaths(const std::vector<std::string>& paths)
{
    // One file is selected as Select File would; several files or a folder are scanned.
    if (paths.size() == 1 && !isFolder(paths.front())) {
        selectFile(paths.front());
        return;
    }
    // Running out of memory anywhere in the scan (the walk through a large folder, the loading
    // thread, the list) ends it with a message and the list as it was before the drop. The file
    // box and the document change only once the scan is complete.
    const std::size_t countBefore = results_.count();
    runCommandWithinMemory(
        services_.dialogs, [&] { scanDroppedPaths(paths); },
        [&] {
            batchRunning_ = false;
            while (results_.count() > countBefore)
                results_.removeAt(results_.count() - 1);
            model_->showAppendedEntries();
        });
}

void Main::scanDroppedPaths(const std::vector<std::string>& paths)
{
    std::vector<std::string> documents;
    std::vector<bool> inFolder; // found in a dropped folder rather than dropped itself
    std::vector<Unreadable> unreadable;
    for (const std::string& path : paths) {
        if (isFolder(path))
            walkFolder(
                path,
                [&](const std::string& file) {
                    documents.push_back(file);
                    inFolder.push_back(true);
                },
                [&](const std::string& folder, const std::string& reason) {
                    unreadable.push_back({folder, reason});
                });
        else {
            documents.push_back(path);
            inFolder.push_back(false);
        }
    }

    batchRunning_ = true;
    ScanBatch batch(*this);
    std::optional<ScanDocument> lastRead;
    {
        std::unique_ptr<ProgressDialog> progress = services_.dialogs.openProgress(kBatchCaption);
        BackgroundLoader loader(documents, [pool = readers()](const std::string& path, std::stop_token stop) {
            LoadOptions options;
            options.stop = std::move(stop);
            return pool->readFile(path, options);
        });
        const int total = static_cast<int>(documents.size());
        bool cancelled = false;
        for (int n = 0; n < total && !cancelled; ++n) {
            progress->setProgress("Reading " + fileNameOf(documents[static_cast<std::size_t>(n)]) + "\r"
                    + std::to_string(n + 1) + " of " + std::to_string(total),
                n, total);
            std::optional<LoadedDocument> document
                = loader.waitForNextUnless([&] { return cancelled = progress->wasCancelled(); });
            if (!document)
                break;
            if (!document->content.ok) {
                // A folder's pictures without text are no trouble, as a folder of photos is common.
                if (!inFolder[document->index] || document->content.error != kNoReadableTextError)
                    unreadable.push_back({document->path, document->content.error});
                continue;
            }
            const bool underLimit = batch.addDocument(document->content.text);
            model_->showAppendedEntries();
            lastRead = ScanDocument {document->path, std::move(document->content.text)};
            if (!underLimit)
                break;
        }
    }
    batchRunning_ = false;

    batch.finish();
    if (lastRead) {
        txtFileScan->setText(pathForDisplay(lastRead->path));
        RTF1 = std::move(*lastRead);
    }
    if (!unreadable.empty())
        showUnreadable(services_.dialogs, unreadable);
}

} // namespace tessaly

#pragma once

#include "document/document_loader.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tessaly {

// One document read by a BackgroundLoader.
struct LoadedDocument {
    std::size_t index = 0; // its position in the list given to the loader
    std::string path;
    DocumentText content;
};

// Loads documents one after another on a thread of its own, so that the user-interface
// thread stays free: it takes each document in order when it is ready, and in between keeps
// the window painted and the Cancel button working. The same holds for one slow document
// (a long conversion): the waits are short, the loading is not.
//
// The loader stays at most a couple of documents ahead of the taker, as a document's text can
// be large. Destroying the loader cancels it: the load under way is asked to stop through its
// stop token and the thread is joined. What ends the loading thread with an exception (running
// out of memory, no thread to be had) is thrown to the taker instead, once the documents
// loaded before it have been taken.
class BackgroundLoader {
public:
    // How a document is read; a long conversion may check the token and give up early.
    using LoadFunction = std::function<DocumentText(const std::string& path, std::stop_token stop)>;

    explicit BackgroundLoader(std::vector<std::string> paths, LoadFunction load = loadUntilStopped);
    BackgroundLoader(const BackgroundLoader&) = delete;
    BackgroundLoader& operator=(const BackgroundLoader&) = delete;
    ~BackgroundLoader();

    std::size_t count() const { return paths_.size(); }
    // The next document in order, once it is loaded, or std::nullopt when it is not ready
    // within `wait` (or every document has been taken). Throws what ended the loading.
    std::optional<LoadedDocument> waitForNext(std::chrono::milliseconds wait);
    // The next document in order, waiting for it in short slices and asking `cancelled` before
    // each: std::nullopt once it says yes. The caller keeps its window answering in `cancelled`
    // (painting progress, reading its Cancel button), so a slow document never freezes it.
    std::optional<LoadedDocument> waitForNextUnless(const std::function<bool()>& cancelled);
    // True once every document has been taken.
    bool finished() const;

    // A load that OCR stops early when asked to.
    static DocumentText loadUntilStopped(const std::string& path, std::stop_token stop)
    {
        LoadOptions options;
        options.stop = std::move(stop);
        return loadDocumentText(path, options);
    }

private:
    void run(std::stop_token stop);
    void loadAll(std::stop_token stop);

    static constexpr std::size_t kMostAhead = 2;

    const std::vector<std::string> paths_;
    const LoadFunction load_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<LoadedDocument> ready_;
    std::exception_ptr failure_;
    std::size_t taken_ = 0;
    std::jthread thread_; // last, so that it is stopped and joined before anything it uses goes
};

} // namespace tessaly

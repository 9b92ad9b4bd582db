#include "document/background_loader.h"

#include <system_error>
#include <utility>

namespace tessaly {
namespace {

// Long enough to let the loader work, short enough to keep a window answering between slices.
constexpr std::chrono::milliseconds kWaitSlice {25};

} // namespace

BackgroundLoader::BackgroundLoader(std::vector<std::string> paths, LoadFunction load)
    : paths_(std::move(paths))
    , load_(std::move(load))
{
    try {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error&) {
        // No thread to be had (the user's limit on them is reached): each document is read when
        // it is asked for, on the taker's thread, which waits for it.
    }
}

BackgroundLoader::~BackgroundLoader()
{
    thread_.request_stop();
    changed_.notify_all();
    // The jthread joins as it is destroyed.
}

void BackgroundLoader::run(std::stop_token stop)
{
    // An exception leaving this thread would end the program; the taker can tell the user.
    try {
        loadAll(stop);
    } catch (...) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
        changed_.notify_all();
    }
}

void BackgroundLoader::loadAll(std::stop_token stop)
{
    for (std::size_t index = 0; index < paths_.size(); ++index) {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return index < taken_ + kMostAhead; }))
                return;
        }
        LoadedDocument document;
        document.index = index;
        document.path = paths_[index];
        document.content = load_(document.path, stop);
        if (stop.stop_requested())
            return;
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(document));
        changed_.notify_all();
    }
}

std::optional<LoadedDocument> BackgroundLoader::waitForNext(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    if (taken_ >= paths_.size())
        return std::nullopt;
    if (!thread_.joinable()) {
        LoadedDocument document;
        document.index = taken_;
        document.path = paths_[taken_];
        lock.unlock();
        document.content = load_(document.path, {});
        lock.lock();
        ++taken_;
        return document;
    }
    if (!changed_.wait_for(lock, wait, [&] { return !ready_.empty() || failure_; }))
        return std::nullopt;
    if (ready_.empty())
        std::rethrow_exception(failure_);
    LoadedDocument document = std::move(ready_.front());
    ready_.pop_front();
    ++taken_;
    changed_.notify_all();
    return document;
}

bool BackgroundLoader::finished() const
{
    std::lock_guard lock(mutex_);
    return taken_ >= paths_.size();
}

std::optional<LoadedDocument> BackgroundLoader::waitForNextUnless(const std::function<bool()>& cancelled)
{
    while (!cancelled()) {
        if (std::optional<LoadedDocument> document = waitForNext(kWaitSlice))
            return document;
        if (finished())
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tessaly

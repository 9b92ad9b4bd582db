/*
 * Reads a ZIP archive held in memory through libzip. open builds a read-only archive over the
 * caller's bytes, and the constructor records every entry's name in index order. read streams one
 * entry's decompressed bytes, chunk by chunk, to a callback that may stop it early. readAhead runs
 * the same read on a second thread and hands the chunks over through a bounded ChunkQueue, so
 * decompression overlaps the caller's work. readPrefix uses read to keep only the leading bytes of
 * a named entry. The buffer given to open is referenced, not owned, so it must outlive the
 * archive.
 */
#include "document/zip_archive.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <zip.h>

namespace tessaly {
namespace {

// The size of each read from libzip, and so the size of every chunk that read and readAhead pass
// on.
constexpr std::size_t kChunkSize = 128 * 1024;
// Chunks decompressed ahead of the reader: enough to ride out uneven speeds, few enough to stay small.
constexpr std::size_t kChunksAhead = 4;

// archive_ is kept as void*, and every use converts it here.
zip_t* asZip(void* archive)
{
    return static_cast<zip_t*>(archive);
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(std::string_view bytes)
{
    zip_error_t error;
    // The error record must be finalised on every path after this.
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // A failed zip_open_from_source leaves the source with the caller, so it is freed here;
        // once the open succeeds, the archive owns the source and zip_discard frees both.
        zip_source_free(source);
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::ZipArchive(void* archive)
    : archive_(archive)
{
    const zip_int64_t count = zip_get_num_entries(asZip(archive_), 0);
    // A negative count (an error) reserves nothing and skips the loop.
    names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(asZip(archive_), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        // A missing name becomes an empty string so that each position in names_ stays equal to
        // its libzip entry index, which readPrefix relies on.
        names_.emplace_back(name ? name : "");
    }
}

ZipArchive::~ZipArchive()
{
    zip_discard(asZip(archive_));
}

bool ZipArchive::contains(std::string_view name) const
{
    // A linear scan comparing raw name bytes exactly.
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

ZipArchive::ReadResult ZipArchive::read(
    std::size_t index, const std::function<bool(std::string_view)>& consume) const
{
    zip_file_t* file = zip_fopen_index(asZip(archive_), index, 0);
    // Also the result for an index past the last entry.
    if (!file)
        return ReadResult::Damaged;
    // One buffer serves every chunk, so each view given to consume is valid only during that call.
    std::string buffer(kChunkSize, '\0');
    ReadResult result = ReadResult::Complete;
    for (;;) {
        // A negative count is a read error and zero is the end of the entry.
        const zip_int64_t count = zip_fread(file, buffer.data(), buffer.size());
        if (count < 0) {
            result = ReadResult::Damaged;
            break;
        }
        if (count == 0)
            break;
        if (!consume(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
            result = ReadResult::Stopped;
            break;
        }
    }
    zip_fclose(file);
    return result;
}

std::uint64_t ZipArchive::declaredSize(std::size_t index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Returns 0 both when the entry cannot be examined and when no size is recorded, so 0 does not
    // mean the entry is empty.
    if (zip_stat_index(asZip(archive_), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return stat.size;
}

namespace {

// Chunks passed from the decompressing thread to the reading one; both wait while it is full or
// empty, and either side can end the exchange. Buffers go back and forth, so nothing is allocated
// per chunk.
class ChunkQueue {
public:
    // Waits for room and copies `chunk` into a buffer the reader has given back; false once the reader
    // has stopped.
    bool push(std::string_view chunk)
    {
        std::unique_lock lock(mutex_);
        // Only kChunksAhead chunks may wait unread; a stop releases a push blocked here.
        changed_.wait(lock, [&] { return stopped_ || chunks_.size() < kChunksAhead; });
        if (stopped_)
            return false;
        std::string buffer;
        // A buffer the reader gave back keeps its capacity, so only the first few pushes allocate.
        if (!spare_.empty()) {
            buffer.swap(spare_.back());
            spare_.pop_back();
        }
        // The copy touches only the local buffer, so it runs unlocked while the reader can pop.
        lock.unlock();
        buffer.assign(chunk);
        lock.lock();
        chunks_.push_back(std::move(buffer));
        // One condition variable serves both sides, so every change wakes all waiters.
        changed_.notify_all();
        return true;
    }

    // Waits for the next chunk, which replaces `chunk`; false once every chunk has been taken.
    bool pop(std::string& chunk)
    {
        std::unique_lock lock(mutex_);
        // Gives the last chunk's buffer back for reuse; the first call's empty string is skipped.
        if (chunk.capacity() > 0)
            spare_.push_back(std::move(chunk));
        changed_.wait(lock, [&] { return finished_ || !chunks_.empty(); });
        // Chunks already queued are still delivered after finish, until none are left.
        if (chunks_.empty())
            return false;
        chunk = std::move(chunks_.front());
        chunks_.pop_front();
        changed_.notify_all();
        return true;
    }

    void finish()
    {
        const std::lock_guard lock(mutex_);
        // Set by the decompressing thread when its read ends, whether normally or by an exception.
        finished_ = true;
        changed_.notify_all();
    }

    void stop()
    {
        const std::lock_guard lock(mutex_);
        // Makes a blocked or later push return false, which turns the decompressing read's result
        // into Stopped.
        stopped_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;
    std::vector<std::string> spare_;
    bool finished_ = false;
    bool stopped_ = false;
};

} // namespace

ZipArchive::ReadResult ZipArchive::readAhead(
    std::size_t index, const std::function<bool(std::string_view)>& consume) const
{
    ChunkQueue queue;
    // Written by the thread and read only after join.
    ReadResult decompressed = ReadResult::Complete;
    std::exception_ptr failure; // from the decompressing thread, such as running out of memory
    std::thread decompressor;
    try {
        // The lambda captures locals by reference; every path that starts the thread joins it
        // before they go away.
        decompressor = std::thread([&] {
            try {
                decompressed = read(index, [&](std::string_view chunk) { return queue.push(chunk); });
            } catch (...) {
                failure = std::current_exception();
            }
            // Runs even after an exception, so the reader's pop never waits forever.
            queue.finish();
        });
    } catch (const std::system_error&) {
        // std::thread reports that no thread could start by throwing std::system_error.
        return read(index, consume); // no thread to spare: decompress in turn
    }
    bool stopped = false;
    try {
        for (std::string chunk; queue.pop(chunk);) {
            if (!consume(chunk)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        // Stopping first releases a push waiting for room, so the join cannot hang.
        queue.stop();
        decompressor.join();
        throw;
    }
    // Also needed on a normal end: after the consumer stops early, the decompressor may be blocked
    // on a full queue.
    queue.stop();
    decompressor.join();
    if (failure)
        std::rethrow_exception(failure);
    // An early stop by the consumer wins over whatever the decompressor reports.
    return stopped ? ReadResult::Stopped : decompressed;
}

std::string ZipArchive::readPrefix(std::string_view name, std::size_t limit) const
{
    const auto found = std::find(names_.begin(), names_.end(), name);
    // A missing name gives the same result as an empty entry.
    if (found == names_.end())
        return {};
    std::string prefix;
    read(static_cast<std::size_t>(found - names_.begin()), [&](std::string_view chunk) {
        // The callback returns false once the prefix reaches limit, so limit - prefix.size() never
        // underflows; with limit 200 and a 128 KiB chunk, 200 bytes are kept and the read stops.
        // The read's result is ignored, so a damaged entry yields what was read before the damage.
        prefix.append(chunk.substr(0, limit - prefix.size()));
        return prefix.size() < limit;
    });
    return prefix;
}

} // namespace tessaly

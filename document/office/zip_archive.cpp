#include "document/office/zip_archive.h"

#include "document/helper_reservation.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <zip.h>
#include <zlib.h>

namespace tessaly {
namespace {

constexpr std::size_t kChunkSize = 128 * 1024;
// Chunks decompressed ahead of the reader: enough to ride out uneven speeds, few enough to stay small.
constexpr std::size_t kChunksAhead = 4;

zip_t* asZip(void* archive)
{
    return static_cast<zip_t*>(archive);
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        std::vector<LocalZipEntry> entries = findLocalZipEntries(bytes);
        if (entries.empty())
            return nullptr;
        return std::unique_ptr<ZipArchive>(new ZipArchive(bytes, std::move(entries)));
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::ZipArchive(std::string_view bytes, std::vector<LocalZipEntry> entries)
    : bytes_(bytes)
    , localEntries_(std::move(entries))
{
    names_.reserve(localEntries_.size());
    for (const LocalZipEntry& entry : localEntries_)
        names_.push_back(entry.name);
}

ZipArchive::ZipArchive(void* archive)
    : archive_(archive)
{
    const zip_int64_t count = zip_get_num_entries(asZip(archive_), 0);
    names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(asZip(archive_), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        names_.emplace_back(name ? name : "");
    }
}

ZipArchive::~ZipArchive()
{
    if (archive_ != nullptr)
        zip_discard(asZip(archive_));
}

bool ZipArchive::contains(std::string_view name) const
{
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

ZipArchive::ReadResult ZipArchive::read(
    std::size_t index, const std::function<bool(std::string_view)>& consume) const
{
    std::uint32_t crc = 0;
    std::uint32_t expectedCrc = 0;
    const ReadResult inflated = inflateUnchecked(
        index,
        [&](std::string_view chunk) {
            crc = crc32Of(crc, chunk);
            return consume(chunk);
        },
        expectedCrc);
    if (inflated != ReadResult::Unsupported)
        return inflated == ReadResult::Complete && crc != expectedCrc ? ReadResult::Damaged : inflated;
    return readThroughLibrary(index, consume);
}

std::uint32_t ZipArchive::crc32Of(std::uint32_t crc, std::string_view chunk)
{
    // Several times faster than zlib's, and a good part of reading an entry of repeated markup.
    return libdeflate_crc32(crc, chunk.data(), chunk.size());
}

ZipArchive::ReadResult ZipArchive::readThroughLibrary(
    std::size_t index, const std::function<bool(std::string_view)>& consume) const
{
    if (archive_ == nullptr) {
        switch (readLocalZipEntry(bytes_, localEntries_[index], consume)) {
        case LocalReadResult::Complete:
            return ReadResult::Complete;
        case LocalReadResult::Stopped:
            return ReadResult::Stopped;
        case LocalReadResult::Damaged:
            return ReadResult::Damaged;
        }
    }
    zip_file_t* file = zip_fopen_index(asZip(archive_), index, 0);
    if (!file)
        return ReadResult::Damaged;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
    ReadResult result = ReadResult::Complete;
    for (;;) {
        const zip_int64_t count = zip_fread(file, buffer.get(), kChunkSize);
        if (count < 0) {
            result = ReadResult::Damaged;
            break;
        }
        if (count == 0)
            break;
        if (!consume(std::string_view(buffer.get(), static_cast<std::size_t>(count)))) {
            result = ReadResult::Stopped;
            break;
        }
    }
    zip_fclose(file);
    return result;
}

ZipArchive::ReadResult ZipArchive::inflateUnchecked(
    std::size_t index, const std::function<bool(std::string_view)>& consume, std::uint32_t& expectedCrc) const
{
    if (archive_ == nullptr)
        return ReadResult::Unsupported; // read, and checked, by the local header reader
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t kNeeded
        = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (zip_stat_index(asZip(archive_), index, 0, &stat) != 0 || (stat.valid & kNeeded) != kNeeded
        || stat.encryption_method != ZIP_EM_NONE
        || (stat.comp_method != ZIP_CM_DEFLATE && stat.comp_method != ZIP_CM_STORE))
        return ReadResult::Unsupported;
    zip_file_t* file = zip_fopen_index(asZip(archive_), index, ZIP_FL_COMPRESSED);
    if (!file)
        return ReadResult::Damaged;
    expectedCrc = stat.crc;
    z_stream stream {};
    const bool deflated = stat.comp_method == ZIP_CM_DEFLATE;
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        zip_fclose(file);
        throw std::bad_alloc();
    }
    // Buffers no larger than the entry says it needs, and not cleared: most parts are small, and
    // clearing two full chunks for each cost more than inflating it. An entry that understates
    // its size is still read in chunks of a useful size.
    const auto bufferFor = [](zip_uint64_t size) {
        return static_cast<std::size_t>(std::clamp<zip_uint64_t>(size, 16 * 1024, kChunkSize));
    };
    const std::size_t inputSize = bufferFor(stat.comp_size);
    const std::size_t outputSize = deflated ? bufferFor(stat.size) : 0;
    const std::unique_ptr<char[]> input = std::make_unique_for_overwrite<char[]>(inputSize);
    const std::unique_ptr<char[]> output = std::make_unique_for_overwrite<char[]>(outputSize);
    std::uint64_t produced = 0;
    ReadResult result = ReadResult::Complete;
    for (bool ended = false; !ended;) {
        if (stream.avail_in == 0) {
            const zip_int64_t count = zip_fread(file, input.get(), inputSize);
            if (count < 0 || (count == 0 && deflated)) {
                result = ReadResult::Damaged; // unreadable, or the compressed data ends too soon
                break;
            }
            if (count == 0)
                break;
            if (!deflated) {
                produced += static_cast<std::uint64_t>(count);
                if (!consume(std::string_view(input.get(), static_cast<std::size_t>(count)))) {
                    result = ReadResult::Stopped;
                    break;
                }
                continue;
            }
            stream.next_in = reinterpret_cast<Bytef*>(input.get());
            stream.avail_in = static_cast<uInt>(count);
        }
        stream.next_out = reinterpret_cast<Bytef*>(output.get());
        stream.avail_out = static_cast<uInt>(outputSize);
        const int inflated = inflate(&stream, Z_NO_FLUSH);
        if (inflated == Z_MEM_ERROR) {
            inflateEnd(&stream);
            zip_fclose(file);
            throw std::bad_alloc();
        }
        if (inflated == Z_STREAM_END)
            ended = true;
        else if (inflated != Z_OK && !(inflated == Z_BUF_ERROR && stream.avail_in == 0)) {
            result = ReadResult::Damaged;
            break;
        }
        const std::size_t count = outputSize - stream.avail_out;
        produced += count;
        if (count > 0 && !consume(std::string_view(output.get(), count))) {
            result = ReadResult::Stopped;
            break;
        }
    }
    if (deflated)
        inflateEnd(&stream);
    zip_fclose(file);
    if (result == ReadResult::Complete && produced != stat.size)
        result = ReadResult::Damaged;
    return result;
}

std::uint64_t ZipArchive::declaredSize(std::size_t index) const
{
    if (archive_ == nullptr)
        return localEntries_[index].declaredSize;
    zip_stat_t stat;
    zip_stat_init(&stat);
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
        changed_.wait(lock, [&] { return stopped_ || chunks_.size() < kChunksAhead; });
        if (stopped_)
            return false;
        std::string buffer;
        if (!spare_.empty()) {
            buffer.swap(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        buffer.assign(chunk);
        lock.lock();
        chunks_.push_back(std::move(buffer));
        changed_.notify_all();
        return true;
    }

    // Waits for the next chunk, which replaces `chunk`; false once every chunk has been taken.
    bool pop(std::string& chunk)
    {
        std::unique_lock lock(mutex_);
        if (chunk.capacity() > 0)
            spare_.push_back(std::move(chunk));
        changed_.wait(lock, [&] { return finished_ || !chunks_.empty(); });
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
        finished_ = true;
        changed_.notify_all();
    }

    void stop()
    {
        const std::lock_guard lock(mutex_);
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
    // Starting a thread costs more than decompressing a small part in turn. A size that lies only
    // loses the parallel work: what is produced is capped as it comes either way.
    constexpr std::uint64_t kWorthAThread = 256 * 1024;
    if (declaredSize(index) < kWorthAThread)
        return read(index, consume);
    // The decompressing thread is one of the helpers all documents read at once share.
    const HelperReservation helper(1);
    if (helper.count() == 0)
        return read(index, consume);
    ChunkQueue queue;
    ReadResult decompressed = ReadResult::Complete;
    // The checksum is taken here rather than on the decompressing thread, which is the slower one.
    std::uint32_t crc = 0;
    std::uint32_t expectedCrc = 0;
    bool checkHere = false;
    std::exception_ptr failure; // from the decompressing thread, such as running out of memory
    std::thread decompressor;
    try {
        decompressor = std::thread([&] {
            try {
                const auto push = [&](std::string_view chunk) { return queue.push(chunk); };
                decompressed = inflateUnchecked(index, push, expectedCrc);
                if (decompressed == ReadResult::Unsupported)
                    decompressed = readThroughLibrary(index, push);
                else
                    checkHere = true;
            } catch (...) {
                failure = std::current_exception();
            }
            queue.finish();
        });
    } catch (const std::system_error&) {
        return read(index, consume); // no thread to spare: decompress in turn
    }
    bool stopped = false;
    try {
        for (std::string chunk; queue.pop(chunk);) {
            crc = crc32Of(crc, chunk);
            if (!consume(chunk)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        queue.stop();
        decompressor.join();
        throw;
    }
    queue.stop();
    decompressor.join();
    if (failure)
        std::rethrow_exception(failure);
    if (stopped)
        return ReadResult::Stopped;
    return checkHere && decompressed == ReadResult::Complete && crc != expectedCrc ? ReadResult::Damaged
                                                                                   : decompressed;
}

std::string ZipArchive::readPrefix(std::string_view name, std::size_t limit) const
{
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found == names_.end())
        return {};
    std::string prefix;
    read(static_cast<std::size_t>(found - names_.begin()), [&](std::string_view chunk) {
        prefix.append(chunk.substr(0, limit - prefix.size()));
        return prefix.size() < limit;
    });
    return prefix;
}

} // namespace tessaly

#pragma once

#include "document/document_loader.h"
#include "reader/reader_process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

inline constexpr std::uint64_t kDefaultReaderMemory = std::uint64_t {1} << 30; // 1 GiB

struct ReaderPoolSettings {
    unsigned readers = 1; // at most this many at once
    // A large zip archive is read by up to this many readers at once, each a share of its
    // members; the pool grows past `readers` for that, with readers no other document waits for.
    unsigned archiveShares = 1;
    std::uint64_t memoryBytes = kDefaultReaderMemory; // each reader's address space
    // A reader that sends nothing (no page read, no text) for this long is ended.
    std::chrono::milliseconds noProgressLimit {60'000};
    // A document that takes longer than this in all is given up; zero: no limit.
    std::chrono::milliseconds totalLimit {0};
    // Each reader's CPU time backstop; a reader is replaced once it has used half of it.
    std::uint64_t cpuSeconds = 3600;
    std::string program; // empty: readerProgramPath()
    // Readers are started as copies of one that loaded the libraries, which costs a program that
    // starts several a fork each instead of a start. It makes the program the reaper of its
    // orphaned descendants, which suits a command-line program, not a desktop window.
    bool copyWarmReader = false;
};

// How far a load in a reader has come: bytes of the document read, then pages read by OCR.
struct ReadProgress {
    std::function<void(std::uint64_t bytes)> bytes;
};

inline constexpr const char* kReaderOutOfMemoryError = "The reader ran out of memory.";
inline constexpr const char* kReaderTookTooLongError = "The reader took too long.";
inline constexpr const char* kReaderStoppedError = "The reader stopped unexpectedly.";

// The tessaly-reader program beside this one: TESSALY_READER_PROGRAM when set, else the
// program's own folder, else ../lib/tessaly from it (where the package installs it).
std::string readerProgramPath();

// Warm readers, started when first needed and reused from document to document: each
// document is read in a confined process of its own, so that a parser's fault, a hang or a
// memory bomb costs that document alone. Any thread may read through the pool; a reader that
// failed in any way is replaced, never reused.
class ReaderPool {
public:
    explicit ReaderPool(ReaderPoolSettings settings);
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;
    ~ReaderPool();

    // Reads the regular file open at `fd` from its start, as loadDocumentText would. Honours
    // `options.cancel` and `options.stop` within a fraction of a second; their pages progress
    // is called on this thread.
    DocumentText read(int fd, const LoadOptions& options, const ReadProgress& progress = {});
    // Opens `path` the way loadDocumentText does (a folder or a named pipe is refused before
    // it is opened) and reads it.
    DocumentText readFile(
        const std::string& path, const LoadOptions& options, const ReadProgress& progress = {});
    // The same for bytes the caller read (from a pipe, say).
    DocumentText readBytes(std::string_view bytes, const LoadOptions& options);
    // Reads as `read` and `readBytes` do, handing the text to `parts` part by part, each member of
    // an archive named, as the loader's part-by-part reading does (a mailbox's text comes
    // message by message).
    DocumentText readParts(int fd, const LoadOptions& options, DocumentTextSink& parts);
    DocumentText readBytesParts(std::string_view bytes, const LoadOptions& options, DocumentTextSink& parts);

    // What confines the readers, in a sentence; starts one if none is running.
    std::string confinementSummary();

private:
    using Reader = std::unique_ptr<reader::ReaderProcess>;
    Reader acquire(const LoadOptions& options, std::string& error);
    // An idle reader, or a new one while there is room for it; null rather than waiting.
    Reader tryAcquire();
    Reader startReader(std::string& error);
    void release(Reader reader);
    void retire(Reader reader);
    DocumentText readWith(reader::ReaderProcess& reader, std::uint64_t size, const LoadOptions& options,
        const ReadProgress& progress, DocumentTextSink* parts, bool& reusable);
    DocumentText request(
        int fd, const LoadOptions& options, const ReadProgress& progress, DocumentTextSink* parts);
    // A large zip archive read by as many readers as are free, each a share of its members;
    // std::nullopt when the document is no such archive, or no second reader is free.
    std::optional<DocumentText> readShared(int fd, const LoadOptions& options, DocumentTextSink& parts);

    const ReaderPoolSettings settings_;
    unsigned helperThreads_ = 0; // each reader's share of the cores beyond its own
    reader::ReaderLaunch launch_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Reader> idle_;
    unsigned live_ = 0;
    std::mutex spawnerMutex_;
    Reader spawner_; // with copyWarmReader: the reader that readers are copies of
    bool spawnerFailed_ = false;
    std::atomic<bool> startedOne_ {false}; // with copyWarmReader: the first reader, started without a copier
};

} // namespace tessaly

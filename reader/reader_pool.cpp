#include "reader/reader_pool.h"

#include "document/document_format.h"
#include "document/file_descriptor.h"
#include "document/file_reader.h"
#include "reader/pool_outcomes.h"
#include "reader/protocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaly {
namespace {

using namespace reader;
using Clock = std::chrono::steady_clock;

// The document's text is the one large allocation of a load: a text there is no room for fails
// its document alone, as it does when the document is read in this process.
bool appendWithinMemory(std::string& text, std::string_view piece)
{
    try {
        text.append(piece);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

bool reserveWithinMemory(std::string& text, std::uint64_t size)
{
    try {
        text.reserve(size);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

std::string programFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    const std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/') + 1);
}

bool isProgram(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string readerProgramPath()
{
    if (const char* named = std::getenv("TESSALY_READER_PROGRAM"); named != nullptr && *named != '\0')
        return named;
    const std::string folder = programFolder();
    for (const char* relative : {"tessaly-reader", "../lib/tessaly/tessaly-reader"})
        if (isProgram(folder + relative))
            return folder + relative;
    return "/usr/lib/tessaly/tessaly-reader";
}

ReaderPool::ReaderPool(ReaderPoolSettings settings)
    : settings_(std::move(settings))
{
    launch_.program = settings_.program.empty() ? readerProgramPath() : settings_.program;
    launch_.memoryBytes = settings_.memoryBytes;
    launch_.cpuSeconds = settings_.cpuSeconds;
    // Counted once: asking costs system calls for every document.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    helperThreads_ = std::max(cores / std::max(settings_.readers, 1u), 1u) - 1;
    // Room for every reader, so that giving one back never allocates.
    idle_.reserve(std::max({settings_.readers, settings_.archiveShares, 1u}));
}

ReaderPool::~ReaderPool() = default; // the idle readers are killed and reaped as they go

ReaderPool::Reader ReaderPool::acquire(const LoadOptions& options, std::string& error)
{
    std::unique_lock lock(mutex_);
    while (true) {
        if (!idle_.empty()) {
            Reader reader = std::move(idle_.back());
            idle_.pop_back();
            return reader;
        }
        if (live_ < std::max(settings_.readers, 1u)) {
            ++live_;
            lock.unlock();
            Reader reader;
            try {
                reader = startReader(error);
            } catch (...) {
                lock.lock();
                --live_;
                throw;
            }
            lock.lock();
            if (reader)
                return reader;
            --live_;
            // Another reader may come free; with none left, the document cannot be read.
            if (live_ == 0)
                return nullptr;
        }
        released_.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
        if (options.cancelRequested())
            return nullptr;
    }
}

ReaderPool::Reader ReaderPool::startReader(std::string& error)
{
    // The first reader is started as it is: a run of one document then waits for one start, not
    // for the copier's start and a copy. The copier starts with the second.
    if (settings_.copyWarmReader && !startedOne_.exchange(true))
        return ReaderProcess::start(launch_, error);
    if (settings_.copyWarmReader) {
        std::lock_guard lock(spawnerMutex_);
        if (!spawner_ && !spawnerFailed_) {
            // The copies are children of a process that ends at once: they come to this one.
            spawnerFailed_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0;
            reader::ReaderLaunch launch = launch_;
            launch.spawner = true;
            std::string ignored;
            if (!spawnerFailed_)
                spawner_ = ReaderProcess::start(launch, ignored);
            spawnerFailed_ = !spawner_;
        }
        if (spawner_) {
            if (Reader reader = ReaderProcess::spawn(*spawner_, error))
                return reader;
            // The copying reader is gone: readers are started as they were before.
            spawner_.reset();
            spawnerFailed_ = true;
            error.clear();
        }
    }
    return ReaderProcess::start(launch_, error);
}

void ReaderPool::release(Reader reader)
{
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(reader));
    released_.notify_one();
}

void ReaderPool::retire(Reader reader)
{
    reader.reset();
    std::lock_guard lock(mutex_);
    --live_;
    released_.notify_one();
}

DocumentText ReaderPool::read(int fd, const LoadOptions& options, const ReadProgress& progress)
{
    return request(fd, options, progress, nullptr);
}

DocumentText ReaderPool::readParts(int fd, const LoadOptions& options, DocumentTextSink& parts)
{
    if (std::optional<DocumentText> shared = readShared(fd, options, parts))
        return std::move(*shared);
    return request(fd, options, {}, &parts);
}

DocumentText ReaderPool::request(
    int fd, const LoadOptions& options, const ReadProgress& progress, DocumentTextSink* parts)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return documentFailure(describeFileError(errno));
    if (!S_ISREG(info.st_mode))
        return documentFailure(kNotRegularFileError);
    // A reader that died while it waited is found out by the request; the next one is asked.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        Reader reader = acquire(options, error);
        if (!reader)
            return options.cancelRequested() ? cancelledLoad() : documentFailure(error);
        const Request request = requestFor(options, parts != nullptr, helperThreads_);
        if (!sendFrame(reader->socket(), encode(request), fd)) {
            retire(std::move(reader));
            continue;
        }
        bool reusable = false;
        DocumentText text;
        try {
            text = readWith(
                *reader, static_cast<std::uint64_t>(info.st_size), options, progress, parts, reusable);
        } catch (...) {
            // Memory ran out here, not in the reader: the caller says so, as of a load in process.
            retire(std::move(reader));
            throw;
        }
        if (reusable)
            release(std::move(reader));
        else
            retire(std::move(reader));
        return text;
    }
    return documentFailure(kReaderStoppedError);
}

DocumentText ReaderPool::readWith(ReaderProcess& reader, std::uint64_t size, const LoadOptions& options,
    const ReadProgress& progress, DocumentTextSink* parts, bool& reusable)
{
    // The parts' text as it streams in, before the result: scanned here while the reader reads on.
    std::uint64_t streamed = 0;
    const std::uint64_t bound = textBound(size, options);
    const Clock::time_point started = Clock::now();
    Clock::time_point lastSign = started;
    std::optional<Result> result;
    std::string text;
    bool outOfMemory = false;
    std::string frame;
    while (true) {
        if (options.cancelRequested()) {
            reader.kill();
            return cancelledLoad();
        }
        const Clock::time_point now = Clock::now();
        if (now - lastSign > settings_.noProgressLimit
            || (settings_.totalLimit.count() > 0 && now - started > settings_.totalLimit)) {
            reader.kill();
            return documentFailure(kReaderTookTooLongError);
        }
        pollfd wait {reader.socket(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const Receipt receipt = receiveFrame(reader.socket(), frame);
        if (receipt == Receipt::Closed || receipt == Receipt::Failed)
            return documentFailure(deathReason(reader.reap(), outOfMemory));
        if (receipt == Receipt::Invalid)
            break;
        lastSign = Clock::now();
        const std::optional<FrameType> type = frameType(frame);
        if (result) {
            // Only text follows a result, and no more than it announced.
            if (type != FrameType::Text || frame.size() - 1 > result->textSize - text.size())
                break;
            if (!appendWithinMemory(text, std::string_view(frame).substr(1))) {
                reader.kill();
                return documentFailure(kOutOfMemoryError);
            }
        } else if (parts != nullptr && (type == FrameType::Part || type == FrameType::Text)) {
            const std::string_view content = std::string_view(frame).substr(1);
            streamed += content.size();
            if (streamed > bound)
                break;
            if (type == FrameType::Part)
                parts->beginPart(content);
            else
                parts->append(content);
            continue;
        } else if (type == FrameType::Progress) {
            const std::optional<Progress> step = decodeProgress(frame);
            if (!step)
                break;
            if (step->kind == ProgressKind::Bytes && progress.bytes)
                progress.bytes(step->done);
            else if (step->kind == ProgressKind::Pages && options.progress)
                options.progress(static_cast<int>(std::min<std::uint64_t>(step->done, INT32_MAX)),
                    static_cast<int>(std::min<std::uint64_t>(step->total, INT32_MAX)));
            continue;
        } else if (type == FrameType::Fault) {
            const std::optional<Fault> fault = decodeFault(frame);
            outOfMemory = fault && fault->kind == FaultKind::OutOfMemory;
            continue;
        } else if (type == FrameType::Result) {
            result = decodeResult(frame);
            if (!result || result->textSize > bound || (parts != nullptr && result->textSize != 0))
                break;
            if (!reserveWithinMemory(
                    text, std::min<std::uint64_t>(result->textSize, std::uint64_t {64} << 20))) {
                reader.kill();
                return documentFailure(kOutOfMemoryError);
            }
        } else {
            break;
        }
        if (result && text.size() == result->textSize) {
            reader.cpuMilliseconds = result->cpuMilliseconds;
            if (result->outcome == Outcome::Failed)
                return documentFailure(result->message.empty() ? kReaderStoppedError : result->message);
            reusable = reader.cpuMilliseconds < settings_.cpuSeconds * 500;
            DocumentText done;
            done.ok = true;
            done.text = std::move(text);
            done.warning = std::move(result->message);
            return done;
        }
    }
    // The reader broke the protocol: it is not trusted with another document.
    reader.kill();
    return documentFailure(kReaderStoppedError);
}

DocumentText ReaderPool::readFile(
    const std::string& path, const LoadOptions& options, const ReadProgress& progress)
{
    // Checked before opening: opening a named pipe for reading would wait for a writer.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return documentFailure(describeFileError(errno));
    if (!S_ISREG(info.st_mode))
        return documentFailure(kNotRegularFileError);
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return documentFailure(describeFileError(errno));
    // Plain text needs no parser: its bytes are its text, read here without a copy through
    // a socket.
    char head[kFormatSample];
    const ssize_t got = ::pread(file.get(), head, sizeof(head), 0);
    if (got < 0)
        return documentFailure(describeFileError(errno));
    // A compressed file or an archive is parsed, so a reader unpacks it.
    const std::string_view headBytes(head, static_cast<std::size_t>(got));
    if (detectDocumentFormat(headBytes) == DocumentFormat::PlainText
        && !(options.readArchives && looksPacked(headBytes))) {
        FileBytes bytes = readOpenRegularFile(file.get());
        if (!bytes.ok)
            return documentFailure(std::move(bytes.error));
        return plainDocumentText(std::move(bytes.bytes));
    }
    return read(file.get(), options, progress);
}

namespace {

// A file in memory holding `bytes`, which a reader can be handed as it is handed a document's
// file; -1, with `error` set, when there is no room.
int memoryFileOf(std::string_view bytes, std::string& error)
{
    FileDescriptor file(::memfd_create("tessaly-document", MFD_CLOEXEC));
    if (file.get() < 0) {
        error = describeFileError(errno);
        return -1;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t written = ::write(file.get(), bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = describeFileError(errno);
            return -1;
        }
        at += static_cast<std::size_t>(written);
    }
    return ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0); // the caller keeps it; this copy closes
}

} // namespace

DocumentText ReaderPool::readBytes(std::string_view bytes, const LoadOptions& options)
{
    std::string error;
    const FileDescriptor file(memoryFileOf(bytes, error));
    return file.get() < 0 ? documentFailure(std::move(error)) : read(file.get(), options);
}

DocumentText ReaderPool::readBytesParts(
    std::string_view bytes, const LoadOptions& options, DocumentTextSink& parts)
{
    std::string error;
    const FileDescriptor file(memoryFileOf(bytes, error));
    return file.get() < 0 ? documentFailure(std::move(error)) : readParts(file.get(), options, parts);
}

std::string ReaderPool::confinementSummary()
{
    std::string error;
    Reader reader = acquire({}, error);
    if (!reader)
        return "Readers could not be started: " + error;
    const int abi = reader->landlockAbi();
    release(std::move(reader));
    if (abi > 0)
        return "Documents are read in confined readers: seccomp and Landlock (version " + std::to_string(abi)
            + ").";
    return "Documents are read in confined readers: seccomp alone, without Landlock (the system does not "
           "offer "
           "it, or it was switched off).";
}

} // namespace tessaly

#include "document/file_reader.h"

#include "document/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessaly {
namespace {

FileBytes failure(std::string reason)
{
    FileBytes result;
    result.error = std::move(reason);
    return result;
}

// A large file read into ordinary 4 KiB pages spends most of its time faulting them in, one
// at a time. Asking for huge pages before the buffer is first touched cuts that to a few
// hundred faults; where the system offers none, the advice is ignored.
void preferHugePages(char* data, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t {2} << 20;
    if (size < 2 * kHugePage)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Files from this size on are read in two halves at once.
constexpr std::size_t kSplitReadSize = std::size_t {32} << 20;

struct SpanRead {
    std::size_t filled = 0;
    int error = 0;
};

// Reads up to `length` bytes from `offset` on; stops early at the end of the file.
SpanRead readSpan(int fd, char* into, std::size_t offset, std::size_t length)
{
    SpanRead span;
    while (span.filled < length) {
        const ssize_t count
            = ::pread(fd, into + span.filled, length - span.filled, static_cast<off_t>(offset + span.filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            span.error = errno;
            break;
        }
        if (count == 0)
            break;
        span.filled += static_cast<std::size_t>(count);
    }
    return span;
}

// Reads a file whose size says nothing of its content (files under /proc, some FUSE files report
// 0) to its end, in steps; more than `limit` bytes is refused as more than memory holds.
FileBytes readToEnd(int fd, std::size_t limit)
{
    constexpr std::size_t kFirstStep = 64 * 1024;
    FileBytes result;
    std::size_t filled = 0;
    try {
        result.bytes.resize(kFirstStep);
        while (true) {
            if (filled == result.bytes.size()) {
                if (filled >= limit)
                    return failure(kOutOfMemoryError);
                result.bytes.resize(std::min(limit, filled * 2));
            }
            const ssize_t count = ::read(fd, result.bytes.data() + filled, result.bytes.size() - filled);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return failure(describeFileError(errno));
            }
            if (count == 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
    } catch (const std::bad_alloc&) {
        return failure(kOutOfMemoryError);
    } catch (const std::length_error&) {
        return failure(kOutOfMemoryError);
    }
    result.bytes.resize(filled);
    result.bytes.shrink_to_fit();
    result.ok = true;
    return result;
}

} // namespace

std::string describeFileError(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        return "The file does not exist.";
    case EACCES:
    case EPERM:
        return "Permission denied.";
    case ENOMEM:
    case EFBIG:
    case EOVERFLOW:
        return kOutOfMemoryError;
    case EISDIR:
        return kNotRegularFileError;
    case EIO:
        return "The file could not be read because of an input/output error.";
    default:
        return std::string("The file could not be read: ") + std::strerror(errorNumber) + ".";
    }
}

FileBytes readRegularFile(const std::string& path)
{
    // Checked before opening: opening a named pipe for reading would wait for a writer.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return failure(describeFileError(errno));
    if (!S_ISREG(info.st_mode))
        return failure(kNotRegularFileError);

    // O_NONBLOCK and the second check cover a file replaced by a pipe between the two calls.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return failure(describeFileError(errno));
    if (::fstat(file.get(), &info) != 0)
        return failure(describeFileError(errno));
    if (!S_ISREG(info.st_mode))
        return failure(kNotRegularFileError);
    return readOpenRegularFile(file.get());
}

FileBytes readOpenRegularFile(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return failure(describeFileError(errno));
    if (!S_ISREG(info.st_mode))
        return failure(kNotRegularFileError);

    // Larger than the machine's memory: refused before the allocation, which the system might grant
    // and then end the program for when the pages are touched.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::size_t memory = pages > 0 && pageSize > 0
        ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize)
        : std::numeric_limits<std::size_t>::max();
    if (static_cast<unsigned long long>(info.st_size) >= memory)
        return failure(kOutOfMemoryError);
    if (info.st_size == 0)
        return ::lseek(fd, 0, SEEK_SET) == 0 ? readToEnd(fd, memory) : failure(describeFileError(errno));

    FileBytes result;
    try {
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
        preferHugePages(result.bytes.data(), result.bytes.capacity());
        result.bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return failure(kOutOfMemoryError);
    } catch (const std::length_error&) {
        return failure(kOutOfMemoryError);
    }

    // A file that shrinks while it is read gives what it still holds; one that grows is read up to the
    // size it had when it was opened. A large file is read in two halves at once, which halves the
    // time spent copying it and faulting in its pages.
    const std::size_t size = result.bytes.size();
    std::size_t firstHalf = size >= kSplitReadSize ? size / 2 : size;
    SpanRead second;
    std::thread secondReader;
    if (firstHalf < size) {
        try {
            secondReader = std::thread(
                [&] { second = readSpan(fd, result.bytes.data() + firstHalf, firstHalf, size - firstHalf); });
        } catch (const std::system_error&) {
            firstHalf = size; // no thread to be had: read it all here
        }
    }
    const SpanRead first = readSpan(fd, result.bytes.data(), 0, firstHalf);
    if (secondReader.joinable())
        secondReader.join();
    if (first.error != 0 || second.error != 0)
        return failure(describeFileError(first.error != 0 ? first.error : second.error));
    const std::size_t filled = first.filled < firstHalf ? first.filled : firstHalf + second.filled;
    result.bytes.resize(filled);
    result.ok = true;
    return result;
}

} // namespace tessaly

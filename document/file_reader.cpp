#include "document/file_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {
namespace {

FileBytes failure(std::string reason)
{
    FileBytes result;
    result.error = std::move(reason);
    return result;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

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

    // Larger than the machine's memory: refused before the allocation, which the system might grant
    // and then end the program for when the pages are touched.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0
        && static_cast<unsigned long long>(info.st_size)
            >= static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize))
        return failure(kOutOfMemoryError);

    FileBytes result;
    try {
        result.bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return failure(kOutOfMemoryError);
    } catch (const std::length_error&) {
        return failure(kOutOfMemoryError);
    }

    // A file that shrinks while it is read gives what it still holds; one that grows is read up to the
    // size it had when it was opened.
    std::size_t filled = 0;
    while (filled < result.bytes.size()) {
        const ssize_t count = ::read(file.get(), result.bytes.data() + filled, result.bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failure(describeFileError(errno));
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    result.bytes.resize(filled);
    result.ok = true;
    return result;
}

} // namespace tessaly

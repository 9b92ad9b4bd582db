#pragma once

#include <string>

namespace tessaly {

// The whole content of a regular file, or why it could not be read.
struct FileBytes {
    bool ok = false;
    std::string bytes;
    std::string error; // a sentence a message can show, when !ok
};

// Reads the regular file at `path` into memory. Anything else (a folder, a named pipe, a device) is
// refused before it is opened for reading, so nothing can block. A file that reports size 0 is read to
// its end, as files under /proc and some FUSE files have content they do not report.
FileBytes readRegularFile(const std::string& path);
// The same for a file already open: read whole from its start, whatever its offset.
FileBytes readOpenRegularFile(int fd);

// A sentence that names the cause of a failed file operation.
std::string describeFileError(int errorNumber);

inline constexpr const char* kNotRegularFileError = "It is not a regular file.";
inline constexpr const char* kOutOfMemoryError = "There is not enough memory to read the file.";

} // namespace tessaly

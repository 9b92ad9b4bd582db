#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Writes `bytes` to the file at `path` through a temporary file in the same folder that
// replaces the target only once it is complete, so a failed write leaves an existing file as
// it was. Returns an empty string on success, otherwise the reason a message can show.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

// The new content of a file, written in full to a temporary file beside it before it takes
// the file's place. For writers that open the file by name themselves: they write to
// temporaryPath(), and commit() puts the result in place. Without a successful commit the
// temporary file is removed and the target is left as it was.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Why the temporary file could not be made; empty when it is ready.
    const std::string& error() const { return error_; }
    const std::string& temporaryPath() const { return temporary_; }
    // The open temporary file, for writing to it directly.
    int descriptor() const { return fd_; }

    // Flushes the temporary file to disk and renames it over the target. Returns an empty
    // string on success, otherwise the reason.
    std::string commit();

private:
    std::string target_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace tessaly

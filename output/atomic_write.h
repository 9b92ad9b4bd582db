#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Writes `bytes` to the file at `path` and returns an empty string on success, otherwise the
// reason a message can show.
//
// A file the user may not write is refused, by the rule the kernel applies to a truncation
// (so root may write it). A link is followed, also one whose target does not exist yet.
// Normally the content goes to a temporary file in the same folder that replaces the target
// only once it is complete, so a failed write leaves an existing file as it was. Before the
// rename the temporary file is given the replaced file's owner, group, access ACL and mode, so
// that a save never changes who may read the file (a setgid folder's group or a folder's default
// ACL would otherwise be given to it). Where that rename would lose what the file is (a second
// hard link, another owner, a group the user may not give, a folder the user may not write
// into), the complete content is written into the file itself instead, after its room on the
// disk has been reserved.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

// The new content of a file, written in full to a temporary file before it takes the file's
// place. For writers that open the file by name themselves: they write to temporaryPath(),
// and commit() puts the result in place by the same rules as writeFileAtomically(). Without a
// successful commit the target is left as it was. The temporary file is always removed.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Why the target cannot be written or the temporary file could not be made; empty when
    // it is ready.
    const std::string& error() const { return error_; }
    const std::string& temporaryPath() const { return temporary_; }
    // The open temporary file, for writing to it directly.
    int descriptor() const { return fd_; }

    // Flushes the temporary file and puts its content in place. Returns an empty string on
    // success, otherwise the reason.
    std::string commit();

private:
    std::string target_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool inPlace_ = false;
    bool renamed_ = false;
};

} // namespace tessaly

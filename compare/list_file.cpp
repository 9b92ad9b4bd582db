/*
 * Reads and writes list files of one entry per line. LineSplitter keeps the unfinished line and
 * whether a chunk ended in CR between feed calls, and finish must follow the last feed to give an
 * unterminated last line. loadListFile feeds it 64 KiB reads of a regular file and keeps lines
 * while the pane has room, counting the rest. saveListFile writes each entry with CR LF through an
 * atomic file write.
 */
#include "compare/list_file.h"

#include "compare/list_pane.h"
#include "document/file_descriptor.h"
#include "output/atomic_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {
namespace {

// Cuts a byte stream into lines as it arrives, so that a line end split across two reads
// (CR at the end of one, LF at the start of the next) still counts once.
class LineSplitter {
public:
    template<typename Sink> void feed(std::string_view bytes, Sink&& sink)
    {
        std::size_t start = 0;
        // A CR that ended the last chunk and an LF starting this one are one line end: for "a\r"
        // then "\nb", "a" is given once and this chunk starts at "b".
        if (afterCr_ && !bytes.empty() && bytes.front() == '\n')
            start = 1;
        afterCr_ = false;
        for (std::size_t i = start; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n')
                continue;
            // line_ may already hold the start of this line from earlier chunks.
            line_.append(bytes.substr(start, i - start));
            sink(std::move(line_));
            line_.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            else if (c == '\r' && i + 1 == bytes.size())
                afterCr_ = true;
            start = i + 1;
        }
        // pendingLine_ tells finish whether a line is unfinished; an empty chunk leaves it as it
        // was.
        if (start < bytes.size()) {
            line_.append(bytes.substr(start));
            pendingLine_ = true;
        } else {
            pendingLine_ = !line_.empty();
        }
    }

    // The last line, when the bytes did not end with a line end.
    template<typename Sink> void finish(Sink&& sink)
    {
        if (pendingLine_)
            sink(std::move(line_));
        line_.clear();
        pendingLine_ = false;
    }

private:
    std::string line_;
    bool afterCr_ = false;
    bool pendingLine_ = false;
};

// The C library's message for the error number, with a full stop added.
std::string reasonFor(int error)
{
    return std::string(std::strerror(error)) + ".";
}

} // namespace

std::vector<std::string> splitListLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    const auto keep = [&lines](std::string&& line) { lines.push_back(std::move(line)); };
    LineSplitter splitter;
    splitter.feed(bytes, keep);
    splitter.finish(keep);
    return lines;
}

std::string listFileBytes(const std::vector<std::string>& entries)
{
    // Two bytes per entry for CR LF, so one allocation holds the whole file.
    std::size_t size = 0;
    for (const std::string& entry : entries)
        size += entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& entry : entries) {
        bytes += entry;
        bytes += "\r\n";
    }
    return bytes;
}

ListLoad loadListFile(const std::string& path, ListPane& pane)
{
    ListLoad result;
    // Non-blocking open and a check of what was opened: a pipe or device could block or
    // never end, and a folder has no lines.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        result.error = reasonFor(errno);
        return result;
    }
    struct stat info { };
    if (::fstat(file.get(), &info) != 0) {
        result.error = reasonFor(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = "It is not a regular file.";
        return result;
    }

    const std::size_t room = pane.room();
    std::vector<std::string> lines;
    // About one line per 8 bytes, plus 16, but never more than the pane can take, so a large file
    // reserves no more than room.
    lines.reserve(std::min<std::size_t>(room, static_cast<std::size_t>(info.st_size) / 8 + 16));
    const auto keep = [&](std::string&& line) {
        if (lines.size() < room)
            lines.push_back(std::move(line));
        else
            ++result.leftOut;
    };

    LineSplitter splitter;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // On a read error finish is not called, so a partial last line is dropped, while the
            // lines already kept still go to the pane.
            result.error = reasonFor(errno);
            break;
        }
        if (got == 0) {
            splitter.finish(keep);
            break;
        }
        splitter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), keep);
    }
    // keep stopped at room, so addAll takes every line.
    pane.addAll(std::move(lines));
    return result;
}

std::string saveListFile(const std::string& path, const ListPane& pane)
{
    return writeFileAtomically(path, listFileBytes(pane.entries()));
}

} // namespace tessaly

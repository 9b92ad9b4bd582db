/*
 * Buffers bytes and writes them out with write(2), looping over partial writes and interrupted
 * calls, and records whether writing stopped at a closed pipe or at another error.
 */
#include "cli/output_sink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tessaly::cli {

OutputSink::OutputSink(int fd)
    : fd_(fd)
{
    buffer_.reserve(kFlushSize * 2);
}

OutputSink::~OutputSink()
{
    flush();
}

void OutputSink::flush()
{
    std::size_t written = 0;
    while (!broken() && written < buffer_.size()) {
        const ssize_t result = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (result >= 0) {
            written += static_cast<std::size_t>(result);
        } else if (errno == EPIPE) {
            readerGone_ = true;
        } else if (errno != EINTR) {
            failure_ = std::strerror(errno);
        }
    }
    // Once broken, unwritten bytes are dropped too, and later writes only refill the buffer.
    buffer_.clear();
}

} // namespace tessaly::cli

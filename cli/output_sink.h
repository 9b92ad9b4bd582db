#pragma once

#include <string>
#include <string_view>

namespace tessaly::cli {

// Standard output, written in large pieces. A reader that went away (a closed pipe) or a full
// disk ends the writing; the program asks which before it goes on.
class OutputSink {
public:
    explicit OutputSink(int fd);
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    ~OutputSink();

    void write(std::string_view bytes)
    {
        buffer_.append(bytes);
        if (buffer_.size() >= kFlushSize)
            flush();
    }
    void flush();

    // The reader closed the pipe: the program should end quietly.
    bool readerGone() const { return readerGone_; }
    // Another write error, with its reason; empty while writing works.
    const std::string& failure() const { return failure_; }
    bool broken() const { return readerGone_ || !failure_.empty(); }

private:
    static constexpr std::size_t kFlushSize = 64 * 1024;

    int fd_;
    std::string buffer_;
    bool readerGone_ = false;
    std::string failure_;
};

} // namespace tessaly::cli

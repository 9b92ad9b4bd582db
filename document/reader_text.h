#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

// The decoded text a reader sees in a document, gathered up to a limit. A piece that does not fit is
// left out whole, so no address is cut, and nothing is taken after it.
class ReaderText {
public:
    explicit ReaderText(std::uint64_t limit)
        : limit_(limit)
    {
    }

    void append(std::string_view piece)
    {
        if (full_)
            return;
        if (piece.size() > room()) {
            full_ = true;
            return;
        }
        text_.append(piece);
    }

    // Ends the current line, so that the next piece does not run into the last one.
    void lineBreak()
    {
        if (!text_.empty() && text_.back() != '\n')
            append("\n");
    }

    // Stops the gathering: what comes next would pass the limit.
    void markFull() { full_ = true; }
    bool full() const { return full_; }
    std::uint64_t room() const { return full_ ? 0 : limit_ - text_.size(); }
    const std::string& text() const { return text_; }
    std::string take() && { return std::move(text_); }

private:
    std::uint64_t limit_;
    std::string text_;
    bool full_ = false;
};

} // namespace tessaly

#pragma once

// C++17 only, like every file that includes qpdf: clang 14 cannot read its headers as C++20.
#include <qpdf/Pipeline.hh>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tessaly {

// Where qpdf pipes a stream's decoded bytes. A stream of a hostile file may decode to far more than
// it declares (a small compressed stream of gigabytes), so each sink takes only what it expects and
// stops the decoding by throwing past it; qpdf then reports the stream as not decoded.

// Appends to `into` up to `most` bytes in all.
class BoundedStringSink : public Pipeline {
public:
    BoundedStringSink(std::string& into, std::size_t most);
    void write(unsigned char const* data, std::size_t length) override;
    void finish() override { }
    bool overflowed() const { return overflowed_; }

private:
    std::string& into_;
    std::size_t most_;
    bool overflowed_ = false;
};

// Hands `rows` rows of `rowBytes` bytes each, whole, to `takeRow` as they come.
class RowSink : public Pipeline {
public:
    using RowTaker = std::function<void(const unsigned char* row)>;
    RowSink(std::size_t rowBytes, int rows, RowTaker takeRow);
    void write(unsigned char const* data, std::size_t length) override;
    void finish() override { }
    // Every row arrived, and nothing after them.
    bool complete() const { return !overflowed_ && taken_ == rows_ && partial_.empty(); }

private:
    void take(const unsigned char* row);

    std::size_t rowBytes_;
    int rows_;
    RowTaker takeRow_;
    std::vector<unsigned char> partial_; // the start of a row split between writes
    int taken_ = 0;
    bool overflowed_ = false;
};

} // namespace tessaly

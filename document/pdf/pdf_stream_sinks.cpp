/*
 * Gives qpdf bounded places to pour a stream's decoded bytes: a string with a byte cap, and a row
 * splitter with a row count. Each sink's write sets its overflowed flag before throwing, so the
 * caller can tell a stream that ran past its bounds from other decoding failures once qpdf reports
 * the throw.
 */
#include "document/pdf/pdf_stream_sinks.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tessaly {
namespace {

[[noreturn]] void stopDecoding()
{
    throw std::length_error("the stream holds more than it declares");
}

} // namespace

BoundedStringSink::BoundedStringSink(std::string& into, std::size_t most)
    : Pipeline("bounded string", nullptr)
    , into_(into)
    , most_(most)
{
}

void BoundedStringSink::write(unsigned char const* data, std::size_t length)
{
    // Room left, kept from going below zero: with most 10 and 8 held, room is 2, so a write of 3
    // overflows.
    if (length > most_ - std::min(most_, into_.size())) {
        overflowed_ = true;
        stopDecoding();
    }
    into_.append(reinterpret_cast<const char*>(data), length);
}

RowSink::RowSink(std::size_t rowBytes, int rows, RowTaker takeRow)
    : Pipeline("rows", nullptr)
    , rowBytes_(rowBytes)
    , rows_(rows)
    , takeRow_(std::move(takeRow))
{
}

void RowSink::write(unsigned char const* data, std::size_t length)
{
    while (length > 0) {
        // Checked before each row, so bytes past the last row throw even when they come in the
        // same write.
        if (taken_ == rows_) {
            overflowed_ = true;
            stopDecoding();
        }
        // A whole row is passed straight from qpdf's buffer, with no copy.
        if (partial_.empty() && length >= rowBytes_) {
            take(data);
            data += rowBytes_;
            length -= rowBytes_;
            continue;
        }
        // With rowBytes 100, 60 held and a write of 70, 40 bytes finish the row and the next pass
        // keeps the other 30.
        const std::size_t part = std::min(rowBytes_ - partial_.size(), length);
        partial_.insert(partial_.end(), data, data + part);
        data += part;
        length -= part;
        if (partial_.size() == rowBytes_) {
            take(partial_.data());
            partial_.clear();
        }
    }
}

void RowSink::take(const unsigned char* row)
{
    ++taken_;
    takeRow_(row);
}

} // namespace tessaly

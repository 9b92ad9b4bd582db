#include "document/pdf/pdf_stream_sinks.h"

#include "document/ocr/decoded_picture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tessaly {
namespace {

std::size_t rowBytesOf(ImagePixels pixels, int width)
{
    const auto pixelsInRow = static_cast<std::size_t>(width);
    switch (pixels) {
    case ImagePixels::Grey1:
        return (pixelsInRow + 7) / 8;
    case ImagePixels::Grey8:
        return pixelsInRow;
    case ImagePixels::Rgb8:
        return pixelsInRow * 3;
    }
    return pixelsInRow;
}

// libpng's default weights for turning colour grey (those of sRGB's primaries), in 15-bit fixed point.
constexpr unsigned kRedWeight = 6968;
constexpr unsigned kGreenWeight = 23434;
constexpr unsigned kBlueWeight = 32768 - kRedWeight - kGreenWeight;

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
    if (length > most_ - std::min(most_, into_.size())) {
        overflowed_ = true;
        stopDecoding();
    }
    into_.append(reinterpret_cast<const char*>(data), length);
}

GreyRowSink::GreyRowSink(const OcrLibrary& ocr, Pix* picture, ImagePixels pixels)
    : Pipeline("grey rows", nullptr)
    , ocr_(ocr)
    , picture_(picture)
    , pixels_(pixels)
    , width_(static_cast<int>(ocr.width(picture)))
    , height_(static_cast<int>(ocr.height(picture)))
    , rowBytes_(rowBytesOf(pixels, width_))
{
}

void GreyRowSink::write(unsigned char const* data, std::size_t length)
{
    while (length > 0) {
        if (y_ == height_) {
            overflowed_ = true;
            stopDecoding();
        }
        if (partial_.empty() && length >= rowBytes_) {
            takeRow(data);
            data += rowBytes_;
            length -= rowBytes_;
            continue;
        }
        const std::size_t part = std::min(rowBytes_ - partial_.size(), length);
        partial_.insert(partial_.end(), data, data + part);
        data += part;
        length -= part;
        if (partial_.size() == rowBytes_) {
            takeRow(partial_.data());
            partial_.clear();
        }
    }
}

void GreyRowSink::takeRow(const unsigned char* row)
{
    unsigned char* into = pictureRow(ocr_, picture_, y_++);
    switch (pixels_) {
    case ImagePixels::Grey1:
        for (int x = 0; x < width_; ++x)
            into[x] = ((row[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0xFF : 0;
        break;
    case ImagePixels::Grey8:
        std::memcpy(into, row, rowBytes_);
        break;
    case ImagePixels::Rgb8:
        for (int x = 0; x < width_; ++x, row += 3)
            into[x] = static_cast<unsigned char>(
                (kRedWeight * row[0] + kGreenWeight * row[1] + kBlueWeight * row[2] + 16384) >> 15);
        break;
    }
}

} // namespace tessaly

#pragma once

#include "document/ocr/ocr_library.h"

#include <qpdf/Pipeline.hh>

#include <cstddef>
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

// How an image's decoded rows hold their pixels.
enum class ImagePixels {
    Grey1, // one bit a pixel, 1 white; rows start on a byte
    Grey8,
    Rgb8,
};

// Writes an image's decoded rows into the 8-bit grey `picture` of its size as they come (through
// pictureRow: the caller finishes the picture), colour turned grey with the weights the PNG decoder
// uses, so that a page reads alike whether scanned to a picture file or to a PDF.
class GreyRowSink : public Pipeline {
public:
    GreyRowSink(const OcrLibrary& ocr, Pix* picture, ImagePixels pixels);
    void write(unsigned char const* data, std::size_t length) override;
    void finish() override { }
    // Every row arrived, and nothing after them.
    bool complete() const { return !overflowed_ && y_ == height_ && partial_.empty(); }

private:
    void takeRow(const unsigned char* row);

    const OcrLibrary& ocr_;
    Pix* picture_;
    ImagePixels pixels_;
    int width_;
    int height_;
    std::size_t rowBytes_;
    std::vector<unsigned char> partial_; // the start of a row split between writes
    int y_ = 0;
    bool overflowed_ = false;
};

} // namespace tessaly

#pragma once

#include "document/ocr/decoded_picture.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tessaly {

class PdfScanImages;

// A PDF opened to take its scanned pages' pictures straight from the file: decoding a page's one
// picture costs a fraction of drawing the page, and gives the same pixels when nothing else is drawn.
// The pages read so are the plain scans PdfScanImages finds, whose picture is within
// kMostPicturePixels and decodes whole to its declared size; colour is turned grey with the weights
// the PNG decoder uses. Any other page gives nothing: the caller draws it.
//
// The bytes are read in place and must outlive the object. One object serves one thread.
class PdfPagePictures {
public:
    explicit PdfPagePictures(std::string_view bytes);
    ~PdfPagePictures();
    PdfPagePictures(const PdfPagePictures&) = delete;
    PdfPagePictures& operator=(const PdfPagePictures&) = delete;

    // How many pages the file has, 0 when it could not be opened or is encrypted.
    int pageCount() const;

    // The picture of page `index` (from 0) in grey with its resolution, when the page is a plain scan.
    std::optional<DecodedPicture> page(const OcrLibrary& ocr, int index);

private:
    std::unique_ptr<PdfScanImages> images_;
};

} // namespace tessaly

#pragma once

#include "document/ocr/decoded_picture.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tessaly {

// A PDF opened to take its scanned pages' pictures straight from the file: decoding a page's one
// picture costs a fraction of drawing the page, and gives the same pixels when nothing else is drawn.
//
// A page counts as scanned only when its contents draw one image XObject over the whole page (its
// crop box, within two points), placed upright without turning or mirroring, at no more than the
// resolution pages are drawn at for OCR, on a page that is not turned; and the image is 8-bit grey
// or colour in JPEG or Flate (or 1-bit grey in Flate), without masks or a decode array, within
// kMostPicturePixels, and decodes whole to its declared size. Any other page, and any page whose
// file or streams show damage, gives nothing: the caller draws it.
//
// The bytes are read in place and must outlive the object. One object serves one thread; nothing is
// ever written to the standard error stream, and no file is opened.
class PdfPagePictures {
public:
    explicit PdfPagePictures(std::string_view bytes);
    ~PdfPagePictures();
    PdfPagePictures(const PdfPagePictures&) = delete;
    PdfPagePictures& operator=(const PdfPagePictures&) = delete;

    // How many pages the file has, 0 when it could not be opened (or is encrypted).
    int pageCount() const;

    // The picture of page `index` (from 0) in grey with its resolution, when the page is a plain scan.
    std::optional<DecodedPicture> page(const OcrLibrary& ocr, int index);

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

} // namespace tessaly

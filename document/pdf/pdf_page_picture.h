#pragma once

#include "document/ocr/decoded_picture.h"
#include "document/pdf/pdf_scan_image.h"

#include <optional>

namespace tessaly {

// The picture of page `index` (from 0) of `images`' PDF in grey, with its resolution, when the page
// is a plain scan: decoding a page's one picture costs a fraction of drawing the page, and gives the
// same pixels when nothing else is drawn. The pages read so are the plain scans PdfScanImages finds,
// whose picture is within kMostPicturePixels and decodes whole to its declared size; colour is
// turned grey with the weights the PNG decoder uses. Any other page gives nothing: the caller draws it.
std::optional<DecodedPicture> scannedPagePicture(const OcrLibrary& ocr, PdfScanImages& images, int index);

} // namespace tessaly

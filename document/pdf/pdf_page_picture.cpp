/*
 * Turns a plain-scan PDF page's one picture into an 8-bit grey picture for OCR, so the page need
 * not be drawn. scannedPagePicture asks PdfScanImages to find the page's image, turns away one
 * above kMostPicturePixels, then decodes JPEG bytes whole or streams Flate rows through toGrey
 * into a white picture. A decode that is cut short, warns, fails or has another size gives
 * nothing, and the caller draws the page. find must come first: jpegBytes and flateRows read the
 * image it found.
 */
#include "document/pdf/pdf_page_picture.h"

#include "document/ocr/jpeg_picture.h"

#include <cstdint>
#include <cstring>

namespace tessaly {
namespace {

// libpng's default weights for turning colour grey (those of sRGB's primaries), in 15-bit fixed
// point: a page reads alike whether scanned to a PNG or to a PDF.
constexpr unsigned kRedWeight = 6968;
constexpr unsigned kGreenWeight = 23434;
// The three weights sum to 32768, so white (255, 255, 255) stays 255 after the 15-bit shift.
constexpr unsigned kBlueWeight = 32768 - kRedWeight - kGreenWeight;

void toGrey(ScanPixels pixels, const unsigned char* row, int width, unsigned char* into)
{
    switch (pixels) {
    case ScanPixels::Grey1:
        for (int x = 0; x < width; ++x)
            into[x] = ((row[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0xFF : 0;
        break;
    case ScanPixels::Grey8:
        std::memcpy(into, row, static_cast<std::size_t>(width));
        break;
    case ScanPixels::Rgb8:
        for (int x = 0; x < width; ++x, row += 3)
            into[x] = static_cast<unsigned char>(
                (kRedWeight * row[0] + kGreenWeight * row[1] + kBlueWeight * row[2] + 16384) >> 15);
        break;
    }
}

std::optional<DecodedPicture> decodeJpegImage(
    const OcrLibrary& ocr, PdfScanImages& images, const ScanImage& image)
{
    const std::optional<std::string> bytes = images.jpegBytes();
    if (!bytes)
        return std::nullopt;
    std::optional<DecodedPicture> decoded = decodeJpeg(ocr, *bytes);
    // A JPEG cut short or damaged is drawn as before; so is one whose size is not the declared one.
    if (!decoded || !decoded->picture || !decoded->warning.empty() || !decoded->error.empty()
        || static_cast<int>(ocr.width(decoded->picture.get())) != image.width
        || static_cast<int>(ocr.height(decoded->picture.get())) != image.height)
        return std::nullopt;
    return decoded;
}

std::optional<DecodedPicture> decodeFlateImage(
    const OcrLibrary& ocr, PdfScanImages& images, const ScanImage& image)
{
    DecodedPicture decoded;
    decoded.picture = makeWhitePicture(ocr, image.width, image.height);
    if (!decoded.picture)
        return std::nullopt;
    Pix* picture = decoded.picture.get();
    int y = 0;
    const bool whole = images.flateRows([&](const unsigned char* row) {
        // y counts the rows handed over; flateRows is false unless every declared row arrived.
        toGrey(image.pixels, row, image.width, pictureRow(ocr, picture, y++));
    });
    if (!whole)
        return std::nullopt;
    finishGreyPicture(ocr, picture);
    return decoded;
}

} // namespace

std::optional<DecodedPicture> scannedPagePicture(const OcrLibrary& ocr, PdfScanImages& images, int index)
{
    const std::optional<ScanImage> image = images.find(index);
    // The product is taken in 64 bits so that large dimensions cannot overflow int.
    if (!image
        || static_cast<std::uint64_t>(image->width) * static_cast<std::uint64_t>(image->height)
            > kMostPicturePixels)
        return std::nullopt;
    std::optional<DecodedPicture> picture = image->coding == ScanCoding::Jpeg
        ? decodeJpegImage(ocr, images, *image)
        : decodeFlateImage(ocr, images, *image);
    if (picture) {
        picture->resolution = image->resolution;
        ocr.setResolution(picture->picture.get(), image->resolution, image->resolution);
    }
    return picture;
}

} // namespace tessaly

#pragma once

// C++17 only, like every file that includes qpdf: clang 14 cannot read its headers as C++20.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

enum class ScanCoding { Jpeg, Flate };

// How an image's decoded rows hold their pixels.
enum class ScanPixels {
    Grey1, // one bit a pixel, 1 white; rows start on a byte
    Grey8,
    Rgb8,
};

// The one image of a scanned page, as its dictionary declares it, and its dots per inch as placed.
struct ScanImage {
    ScanCoding coding = ScanCoding::Flate;
    ScanPixels pixels = ScanPixels::Grey8;
    int width = 0;
    int height = 0;
    int resolution = 0;
};

// A PDF opened through qpdf to find the pages that are plain scans and read their pictures' data.
//
// A page is a plain scan when its contents draw one image XObject over the whole page (its crop
// box, within two points), placed upright without turning or mirroring, at no more than the
// resolution pages are drawn at for OCR, on a page that is not turned; and the image is 8-bit grey
// or colour in JPEG or Flate, or 1-bit grey in Flate, without masks, a decode array or optional
// content. Anything qpdf has to mend on the way (a damaged stream, a wrong length) makes the page no
// plain scan, and qpdf's own errors are caught: nothing here throws, and nothing is written to the
// standard error stream. The file is read from memory (no file is opened, as the confined reader
// allows) and `bytes` must outlive the object. One object serves one thread.
class PdfScanImages {
public:
    explicit PdfScanImages(std::string_view bytes);
    ~PdfScanImages();
    PdfScanImages(const PdfScanImages&) = delete;
    PdfScanImages& operator=(const PdfScanImages&) = delete;

    // How many pages the file has; 0 when it could not be opened or is encrypted (decrypting is left
    // to the drawing library).
    int pageCount() const;

    // The image of page `index` (from 0) when the page is a plain scan; the reads below read it.
    std::optional<ScanImage> find(int index);

    // The found JPEG's bytes as stored.
    std::optional<std::string> jpegBytes();

    // Decodes the found Flate image, handing each row to `takeRow` as it comes; false, possibly after
    // some rows, when the data is damaged or holds not exactly the declared rows.
    using RowTaker = std::function<void(const unsigned char* row)>;
    bool flateRows(const RowTaker& takeRow);

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

} // namespace tessaly

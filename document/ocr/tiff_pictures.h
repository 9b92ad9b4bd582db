#pragma once

#include "document/ocr/decoded_picture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The pages of a TIFF picture that are read, told from their headers without decoding any: at
// most kMostTiffPages and kMostTiffPixels in all, each within kMostPicturePixels. A file whose list
// of pages is damaged or loops back gives the pages before the damage.
struct TiffPageList {
    std::vector<int> directories; // the pages' indexes in the file, in order
    std::string warning; // what was left out
    std::string error; // when no page is read
};

inline constexpr int kMostTiffPages = 500;
// About 230 A4 pages at 300 dpi: what OCR reads in minutes, not hours.
inline constexpr std::uint64_t kMostTiffPixels = 2'000'000'000;

TiffPageList listTiffPages(std::string_view bytes);

// Decodes pages of one TIFF picture; one reader per thread.
class TiffPageReader {
public:
    explicit TiffPageReader(std::string_view bytes);
    ~TiffPageReader();
    TiffPageReader(const TiffPageReader&) = delete;
    TiffPageReader& operator=(const TiffPageReader&) = delete;

    // The page at index `directory` in grey; one damaged partway gives its rows before the damage
    // with a warning.
    DecodedPicture page(const OcrLibrary& ocr, int directory);

private:
    struct File;
    std::unique_ptr<File> file_;
};

} // namespace tessaly

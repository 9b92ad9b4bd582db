// libFuzzer target: finding a PDF's scanned pages and reading their pictures' data through qpdf.
#include "document/pdf/pdf_scan_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tessaly::PdfScanImages images(bytes);
    for (int index = 0; index < images.pageCount() && index < 8; ++index) {
        const std::optional<tessaly::ScanImage> image = images.find(index);
        if (!image)
            continue;
        if (image->width <= 0 || image->height <= 0 || image->resolution <= 0)
            __builtin_trap();
        // The pixel budget the caller keeps before decoding.
        if (static_cast<std::uint64_t>(image->width) * static_cast<std::uint64_t>(image->height) > 60'000'000)
            continue;
        if (image->coding == tessaly::ScanCoding::Jpeg) {
            images.jpegBytes();
            continue;
        }
        int rows = 0;
        const bool whole = images.flateRows([&rows](const unsigned char*) { ++rows; });
        // Whole data holds the declared rows, never more.
        if ((whole && rows != image->height) || rows > image->height)
            __builtin_trap();
    }
    return 0;
}

#pragma once

// One-page PDFs that show a picture the way scanners and picture-to-PDF tools write them, with the
// parts that a test changes given as text.
#include "document/pdf_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::testing {

struct ScanPage {
    std::string pageEntries; // the page's size and anything else of its dictionary
    std::string contents; // draws the picture, named /Im0, and whatever else
    std::string imageEntries; // the picture's dictionary without its /Length
    std::string imageData;
    std::optional<std::size_t> declaredLength; // a wrong /Length of the picture's data
    std::vector<std::string> moreObjects; // numbered from 7 on
};

// A page of `width` x `height` pixels at `resolution` dots per inch, the picture drawn over all of it.
inline ScanPage pageOfPicture(
    int width, int height, int resolution, std::string imageEntries, std::string data)
{
    const std::string across = std::to_string(width * 72.0 / resolution);
    const std::string down = std::to_string(height * 72.0 / resolution);
    ScanPage page;
    page.pageEntries = "/MediaBox [0 0 " + across + " " + down + "]";
    page.contents = "q " + across + " 0 0 " + down + " 0 0 cm /Im0 Do Q";
    page.imageEntries
        = "/Width " + std::to_string(width) + " /Height " + std::to_string(height) + " " + imageEntries;
    page.imageData = std::move(data);
    return page;
}

inline std::string makeScanPdf(const ScanPage& page)
{
    PdfWriter writer;
    const auto object = [&](const std::string& body) { writer.object(body); };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R " + page.pageEntries
        + " /Resources << /XObject << /Im0 5 0 R >> /Font << /F1 6 0 R >> >> /Contents 4 0 R >>");
    object("<< /Length " + std::to_string(page.contents.size()) + " >>\nstream\n" + page.contents
        + "\nendstream");
    object("<< /Type /XObject /Subtype /Image " + page.imageEntries + " /Length "
        + std::to_string(page.declaredLength.value_or(page.imageData.size())) + " >>\nstream\n"
        + page.imageData + "\nendstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const std::string& more : page.moreObjects)
        object(more);
    return writer.finish();
}

// `bytes` as a zlib stream of stored (uncompressed) blocks, which any Flate decoder reads.
inline std::string storedZlib(std::string_view bytes)
{
    std::string stream = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t size = std::min<std::size_t>(bytes.size() - at, 65535);
        const bool last = at + size == bytes.size();
        stream += static_cast<char>(last ? 1 : 0);
        stream += {static_cast<char>(size & 0xFF), static_cast<char>(size >> 8),
            static_cast<char>(~size & 0xFF), static_cast<char>((~size >> 8) & 0xFF)};
        stream.append(bytes.substr(at, size));
        at += size;
    } while (at < bytes.size());
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    for (const char byte : bytes) {
        low = (low + static_cast<unsigned char>(byte)) % 65521;
        high = (high + low) % 65521;
    }
    const std::uint32_t adler = high << 16 | low;
    stream += {static_cast<char>(adler >> 24), static_cast<char>(adler >> 16), static_cast<char>(adler >> 8),
        static_cast<char>(adler)};
    return stream;
}

// The compressed pixels of a PNG (its IDAT chunks joined), which a PDF picture holds as they are,
// with the PNG predictors named in its /DecodeParms.
inline std::string pngPixelData(std::string_view png)
{
    std::string data;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(png[at + i]);
        if (png.substr(at + 4, 4) == "IDAT")
            data.append(png.substr(at + 8, length));
        at += 12 + length;
    }
    return data;
}

} // namespace tessaly::testing

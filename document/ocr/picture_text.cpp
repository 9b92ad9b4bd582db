#include "document/ocr/picture_text.h"

#include "document/ocr/ocr_library.h"
#include "document/ocr/ocr_pages.h"
#include "document/ocr/ocr_text.h"

#include <cstdint>
#include <libdeflate.h>

namespace tessaly {
namespace {

bool isTiff(std::string_view bytes)
{
    return bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4));
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t bigEndian32(std::string_view bytes)
{
    const auto byte
        = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Whether every chunk of a PNG is whole and matches its checksum, up to the closing IEND. The
// PNG decoder under the picture library writes its complaints about a damaged file to the
// standard error stream, among the program's own reports; a file that fails here is not
// handed to it.
bool pngChunksIntact(std::string_view bytes)
{
    std::size_t at = kPngSignature.size();
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = bigEndian32(bytes.substr(at));
        if (length > bytes.size() - at - 12)
            return false;
        const std::string_view typeAndData = bytes.substr(at + 4, 4 + std::size_t {length});
        const std::uint32_t crc = bigEndian32(bytes.substr(at + 8 + length));
        if (libdeflate_crc32(0, typeAndData.data(), typeAndData.size()) != crc)
            return false;
        if (typeAndData.starts_with("IEND"))
            return true;
        at += 12 + std::size_t {length};
    }
    return false;
}

// Whether a JPEG holds an end marker anywhere, as one cut short (the usual damage) mostly
// does not; the JPEG decoder, like the PNG one, writes its complaint about a missing end to
// the standard error stream. Without the two bytes the decoder could not end the picture
// either, so no readable file is refused; data that phones append after the end stays.
bool jpegEndPresent(std::string_view bytes)
{
    return bytes.find("\xff\xd9") != std::string_view::npos;
}

bool isJpeg(std::string_view bytes)
{
    return bytes.starts_with("\xff\xd8\xff");
}

// Every page of the picture, each its own copy so that threads never share one.
std::vector<PixPtr> decodePages(const OcrLibrary& ocr, std::string_view bytes)
{
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
    std::vector<PixPtr> pages;
    if (isTiff(bytes)) {
        PIXA* all = ocr.readTiffPages(data, bytes.size());
        if (all == nullptr)
            return pages;
        const l_int32 count = ocr.pageCount(all);
        for (l_int32 i = 0; i < count; ++i)
            pages.emplace_back(ocr.page(all, i, L_COPY));
        ocr.destroyPages(&all);
    } else if ((!bytes.starts_with(kPngSignature) || pngChunksIntact(bytes))
        && (!isJpeg(bytes) || jpegEndPresent(bytes))) {
        pages.emplace_back(ocr.readPicture(data, bytes.size()));
    }
    std::erase_if(pages, [](const PixPtr& page) { return !page; });
    return pages;
}

} // namespace

DocumentText pictureToText(std::string_view bytes, const LoadOptions& options)
{
    if (!options.readByOcr) {
        DocumentText skipped;
        skipped.ok = true;
        return skipped;
    }
    const OcrLibrary* ocr = ocrLibrary();
    if (ocr == nullptr)
        return documentFailure(kOcrLibraryMissingError);
    std::vector<PixPtr> pages = decodePages(*ocr, bytes);
    if (pages.empty())
        return documentFailure(kPictureDamagedError);

    const auto source = [&pages, ocr]() -> OcrPageSource {
        return [&pages, ocr](int index) {
            PixPtr& picture = pages[static_cast<std::size_t>(index)];
            const int resolution = ocr->horizontalResolution(picture.get());
            return OcrPage {std::move(picture), resolution};
        };
    };
    OcrPagesText read = readPagesByOcr(static_cast<int>(pages.size()), source, options);
    if (!read.ok) {
        DocumentText result = documentFailure(std::move(read.error));
        result.cancelled = read.cancelled;
        return result;
    }
    return joinOcrPages(read.pages);
}

} // namespace tessaly

#include "document/ocr/picture_text.h"

#include "document/ocr/decoded_picture.h"
#include "document/ocr/jpeg_picture.h"
#include "document/ocr/ocr_library.h"
#include "document/ocr/ocr_pages.h"
#include "document/ocr/ocr_text.h"
#include "document/ocr/png_picture.h"
#include "document/ocr/tiff_pictures.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace tessaly {
namespace {

bool isTiff(std::string_view bytes)
{
    return bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4))
        || bytes.starts_with(std::string_view("II+\0", 4)) || bytes.starts_with(std::string_view("MM\0+", 4));
}

bool isPng(std::string_view bytes)
{
    return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

bool isJpeg(std::string_view bytes)
{
    return bytes.starts_with("\xff\xd8\xff");
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// An uncompressed bitmap without what follows its pixels: bitmaps often end in a byte or two
// more than their rows, which the picture library takes for damage.
std::string_view bitmapWithoutTrailingBytes(std::string_view bytes)
{
    constexpr std::size_t kHeaders = 14 + 40;
    if (!bytes.starts_with("BM") || bytes.size() < kHeaders || littleEndian(bytes, 14, 4) < 40)
        return bytes;
    const std::uint32_t compression = littleEndian(bytes, 30, 4);
    if (compression != 0 && compression != 3) // only rows of pixels as they are have a known length
        return bytes;
    const std::uint64_t width
        = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(littleEndian(bytes, 18, 4))));
    const std::uint64_t height
        = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(littleEndian(bytes, 22, 4))));
    const std::uint64_t depth = littleEndian(bytes, 28, 2);
    if (width > (1u << 20) || height > (1u << 20) || depth > 32)
        return bytes; // no bitmap of the kind: the library says what is wrong with it
    const std::uint64_t rowBytes = (width * depth + 31) / 32 * 4;
    const std::uint64_t end = littleEndian(bytes, 10, 4) + rowBytes * height;
    return end < bytes.size() ? bytes.substr(0, static_cast<std::size_t>(end)) : bytes;
}

// A picture the picture library reads whole (BMP, GIF, WebP, a CMYK JPEG), after its header showed
// its size within the budget.
DecodedPicture decodeByPictureLibrary(const OcrLibrary& ocr, std::string_view bytes)
{
    DecodedPicture decoded;
    bytes = bitmapWithoutTrailingBytes(bytes);
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format = 0;
    l_int32 width = 0;
    l_int32 height = 0;
    if (ocr.readPictureHeader(data, bytes.size(), &format, &width, &height, nullptr, nullptr, nullptr) != 0) {
        decoded.error = kPictureDamagedError;
        return decoded;
    }
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMostPicturePixels) {
        decoded.error
            = pictureTooLargeError(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
        return decoded;
    }
    decoded.picture.reset(ocr.readPicture(data, bytes.size()));
    if (!decoded.picture)
        decoded.error = kPictureDamagedError;
    else
        decoded.resolution = ocr.horizontalResolution(decoded.picture.get());
    return decoded;
}

DecodedPicture decodeSinglePicture(const OcrLibrary& ocr, std::string_view bytes)
{
    if (isPng(bytes))
        return decodePng(ocr, bytes);
    if (isJpeg(bytes)) {
        if (std::optional<DecodedPicture> jpeg = decodeJpeg(ocr, bytes))
            return std::move(*jpeg);
    }
    return decodeByPictureLibrary(ocr, bytes);
}

// The text OCR reads on the pages, with the warning of what was not read; a picture in which
// nothing was read fails with its reason.
DocumentText readPages(int count, const std::function<OcrPageSource()>& source, const LoadOptions& options,
    const std::string& warning)
{
    OcrPagesText read = readPagesByOcr(count, source, options);
    if (!read.ok) {
        DocumentText result = documentFailure(std::move(read.error));
        result.cancelled = read.cancelled;
        return result;
    }
    DocumentText joined = joinOcrPages(read.pages);
    if (joined.ok)
        joined.warning = warning;
    else if (!warning.empty())
        joined.error += " " + warning; // what was not read may have held the text
    return joined;
}

std::string withWarning(std::string first, const std::string& second)
{
    if (first.empty() || first == second)
        return second.empty() ? first : second;
    return second.empty() ? first : first + " " + second;
}

DocumentText tiffToText(const OcrLibrary& ocr, std::string_view bytes, const LoadOptions& options)
{
    const TiffPageList pages = listTiffPages(bytes);
    if (pages.directories.empty())
        return documentFailure(pages.error);
    // Pages are decoded as they are read, each thread from a reader of its own, so that no more
    // pages are held than threads read.
    std::mutex mutex;
    std::string pageWarning;
    const auto source = [&]() -> OcrPageSource {
        auto reader = std::make_shared<TiffPageReader>(bytes);
        return [&, reader](int index) {
            DecodedPicture page = reader->page(ocr, pages.directories[static_cast<std::size_t>(index)]);
            if (!page.warning.empty() || !page.error.empty()) {
                std::lock_guard lock(mutex);
                pageWarning = kPictureCutShortWarning;
            }
            return OcrPage {std::move(page.picture), page.resolution};
        };
    };
    const int count = static_cast<int>(pages.directories.size());
    DocumentText text = readPages(count, source, options, {});
    const std::string warning = withWarning(pages.warning, pageWarning);
    if (text.ok)
        text.warning = warning;
    else if (!text.cancelled && !warning.empty())
        text.error += " " + warning; // what was left out may have held the text
    return text;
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
    if (isTiff(bytes))
        return tiffToText(*ocr, bytes, options);

    DecodedPicture decoded = decodeSinglePicture(*ocr, bytes);
    if (!decoded.picture)
        return documentFailure(std::move(decoded.error));
    const auto source = [&decoded]() -> OcrPageSource {
        return [&decoded](int) { return OcrPage {std::move(decoded.picture), decoded.resolution}; };
    };
    return readPages(1, source, options, decoded.warning);
}

} // namespace tessaly

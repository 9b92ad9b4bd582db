/*
 * Reads a picture file's text by OCR: a TIFF yields one picture per page, any other format a
 * single picture. Pictures that fail to decode are dropped. The rest are handed out one by one to
 * readPagesByOcr, and its page texts are joined into the document's text.
 */
#include "document/picture_text.h"

#include "document/ocr_library.h"
#include "document/ocr_pages.h"
#include "document/ocr_text.h"

namespace tessaly {
namespace {

DocumentText failure(std::string reason)
{
    DocumentText result;
    result.error = std::move(reason);
    return result;
}

bool isTiff(std::string_view bytes)
{
    // The little-endian and big-endian TIFF headers pick the multi-page reader; all other bytes go
    // to the single-picture reader.
    return bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4));
}

// Every page of the picture, each its own copy so that threads never share one.
std::vector<PixPtr> decodePages(const OcrLibrary& ocr, std::string_view bytes)
{
    // The library reports every problem on the standard error stream; the loader reports the outcome.
    ocr.setMessageSeverity(L_SEVERITY_NONE);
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
    } else {
        pages.emplace_back(ocr.readPicture(data, bytes.size()));
    }
    // Null pictures are dropped, so an empty list means no page could be decoded.
    std::erase_if(pages, [](const PixPtr& page) { return !page; });
    return pages;
}

} // namespace

DocumentText pictureToText(std::string_view bytes, const LoadOptions& options)
{
    // With OCR off a picture has no text, so the result is ok and empty, not a failure.
    if (!options.readByOcr) {
        DocumentText skipped;
        skipped.ok = true;
        return skipped;
    }
    const OcrLibrary* ocr = ocrLibrary();
    if (ocr == nullptr)
        return failure(kOcrLibraryMissingError);
    std::vector<PixPtr> pages = decodePages(*ocr, bytes);
    if (pages.empty())
        return failure(kPictureDamagedError);

    // Each call moves its page's picture out of the list, so its resolution is read first.
    const auto source = [&pages, ocr]() -> OcrPageSource {
        return [&pages, ocr](int index) {
            PixPtr& picture = pages[static_cast<std::size_t>(index)];
            const int resolution = ocr->horizontalResolution(picture.get());
            return OcrPage {std::move(picture), resolution};
        };
    };
    OcrPagesText read = readPagesByOcr(static_cast<int>(pages.size()), source, options);
    if (!read.ok) {
        DocumentText result = failure(std::move(read.error));
        // Carries the cancel flag, so a cancelled read is told apart from a failed one.
        result.cancelled = read.cancelled;
        return result;
    }
    return joinOcrPages(read.pages);
}

} // namespace tessaly

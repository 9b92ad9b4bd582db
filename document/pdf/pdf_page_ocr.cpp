#include "document/pdf/pdf_page_ocr.h"

#include "document/ocr/ocr_library.h"
#include "document/ocr/ocr_pages.h"
#include "document/ocr/ocr_text.h"
#include "document/pdf/pdf_page_picture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace tessaly {
namespace {

constexpr double kOcrResolution = 300;
// About an A2 page at 300 dpi; a larger page is rendered at a lower resolution.
constexpr double kMostPixels = 60e6;
// A grey level darker than this is ink.
constexpr unsigned char kInk = 160;

// The page's grey picture as a Leptonica picture, or nothing when it holds no ink at all.
PixPtr toPicture(const OcrLibrary& ocr, const poppler::image& image, int resolution)
{
    const int width = image.width();
    const int height = image.height();
    const int stride = image.bytes_per_row();
    const auto* data = reinterpret_cast<const unsigned char*>(image.const_data());
    PixPtr picture(ocr.createPicture(width, height, 8));
    if (!picture)
        return nullptr;
    ocr.setResolution(picture.get(), resolution, resolution);
    l_uint32* words = ocr.pictureData(picture.get());
    const int wordsPerLine = ocr.wordsPerLine(picture.get());
    bool ink = false;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        l_uint32* line = words + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x) {
            SET_DATA_BYTE(line, x, row[x]);
            ink = ink || row[x] < kInk;
        }
    }
    return ink ? std::move(picture) : nullptr;
}

// Whether a grey picture holds any ink. The bytes past each row's end are white.
bool holdsInk(const OcrLibrary& ocr, Pix* picture)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(ocr.pictureData(picture));
    const std::size_t count = static_cast<std::size_t>(ocr.wordsPerLine(picture)) * 4 * ocr.height(picture);
    return std::any_of(bytes, bytes + count, [](unsigned char grey) { return grey < kInk; });
}

// A scanned page's own picture for OCR, as the drawn page would be: empty when it holds no ink.
OcrPage scannedForOcr(const OcrLibrary& ocr, DecodedPicture scanned)
{
    if (!holdsInk(ocr, scanned.picture.get()))
        return {nullptr, scanned.resolution};
    return OcrPage {std::move(scanned.picture), scanned.resolution};
}

// The picture of one page for OCR, or an empty one when it is blank or cannot be rendered.
OcrPage renderForOcr(const OcrLibrary& ocr, const poppler::page& page)
{
    const poppler::rectf box = page.page_rect();
    const double inches = std::max(box.width(), 1.0) * std::max(box.height(), 1.0) / (72.0 * 72.0);
    const double resolution = std::min(kOcrResolution, std::floor(std::sqrt(kMostPixels / inches)));

    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image image = renderer.render_page(&page, resolution, resolution);
    if (!image.is_valid())
        return {};
    return OcrPage {toPicture(ocr, image, static_cast<int>(resolution)), static_cast<int>(resolution)};
}

} // namespace

PdfOcrPages readPdfPagesByOcr(
    std::string_view bytes, const std::vector<int>& indexes, const LoadOptions& options)
{
    const auto openSource = [bytes, &indexes]() -> OcrPageSource {
        std::shared_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
        // A scanned page's picture is decoded straight from the file, which costs a fraction of
        // drawing the page. The two libraries mend a damaged page tree each in its own way: the
        // pictures are taken only where both find the same number of pages.
        auto pictures = std::make_shared<PdfScanImages>(bytes);
        const bool samePages = document && pictures->pageCount() == document->pages();
        const OcrLibrary* ocr = ocrLibrary();
        return [document, pictures, samePages, ocr, &indexes](int index) -> OcrPage {
            if (!document || ocr == nullptr)
                return {};
            const int pageIndex = indexes[static_cast<std::size_t>(index)];
            if (samePages)
                if (std::optional<DecodedPicture> scanned = scannedPagePicture(*ocr, *pictures, pageIndex))
                    return scannedForOcr(*ocr, std::move(*scanned));
            const std::unique_ptr<poppler::page> page(document->create_page(pageIndex));
            return page ? renderForOcr(*ocr, *page) : OcrPage {};
        };
    };
    OcrPagesText read = readPagesByOcr(static_cast<int>(indexes.size()), openSource, options);
    PdfOcrPages result;
    result.ok = read.ok;
    result.cancelled = read.cancelled;
    result.error = std::move(read.error);
    for (std::string& text : read.pages)
        result.texts.push_back(closeAddressGaps(text));
    return result;
}

} // namespace tessaly

#include "document/pdf/pdf_scan_image.h"

#include "document/pdf/pdf_scan_contents.h"
#include "document/pdf/pdf_stream_sinks.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaly {
namespace {

// Pages are drawn for OCR at 300 dpi. A picture much finer than that would be read at several
// times the pixels of the drawn page, costing OCR more time than skipping the drawing saves; it is
// drawn (and so scaled down) as before. The margin takes in page sizes rounded to a point.
constexpr double kMostResolution = 320;

// How far, in points, the picture's edges may lie from the page's and still cover it.
constexpr double kEdgeSlack = 2;

// A picture whose horizontal and vertical resolutions differ by more than this share would be read
// squeezed or stretched; the drawing puts it right.
constexpr double kMostResolutionMismatch = 0.02;

std::shared_ptr<QPDFLogger> silentLogger()
{
    auto logger = QPDFLogger::create();
    const auto discard = std::make_shared<Pl_Discard>();
    logger->setInfo(discard);
    logger->setWarn(discard);
    logger->setError(discard);
    return logger;
}

// Colour components of the image's colour space when they are grey (1) or red, green and blue (3),
// whether named or given by an ICC profile; 0 for any other.
int greyOrColourComponents(QPDFObjectHandle space)
{
    if (space.isName())
        return space.getName() == "/DeviceGray" ? 1 : space.getName() == "/DeviceRGB" ? 3 : 0;
    if (!space.isArray() || space.getArrayNItems() != 2)
        return 0;
    QPDFObjectHandle family = space.getArrayItem(0);
    QPDFObjectHandle profile = space.getArrayItem(1);
    if (!family.isName() || family.getName() != "/ICCBased" || !profile.isStream())
        return 0;
    int components = 0;
    if (!profile.getDict().getKey("/N").getValueAsInt(components))
        return 0;
    return components == 1 || components == 3 ? components : 0;
}

// The image's one filter's name, or nothing when it has none or several.
std::optional<std::string> soleFilter(QPDFObjectHandle filter)
{
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    if (!filter.isName())
        return std::nullopt;
    return filter.getName();
}

// What the image's dictionary says of its pixels, when it is a kind read here.
std::optional<ScanImage> readableKind(QPDFObjectHandle image)
{
    if (!image.isStream())
        return std::nullopt;
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (!subtype.isName() || subtype.getName() != "/Image")
        return std::nullopt;
    // Masks and decode arrays change what the pixels show; optional content may hide the image.
    for (const char* key : {"/SMask", "/Mask", "/Decode", "/OC"})
        if (dict.hasKey(key))
            return std::nullopt;
    if (QPDFObjectHandle mask = dict.getKey("/ImageMask");
        !mask.isNull() && !(mask.isBool() && !mask.getBoolValue()))
        return std::nullopt;

    ScanImage kind;
    int bits = 0;
    if (!dict.getKey("/Width").getValueAsInt(kind.width) || !dict.getKey("/Height").getValueAsInt(kind.height)
        || !dict.getKey("/BitsPerComponent").getValueAsInt(bits) || kind.width <= 0 || kind.height <= 0)
        return std::nullopt;
    const int components = greyOrColourComponents(dict.getKey("/ColorSpace"));
    const std::optional<std::string> filter = soleFilter(dict.getKey("/Filter"));
    if (components == 0 || !filter)
        return std::nullopt;
    if (*filter == "/DCTDecode") {
        // A colour transform set against the JPEG's own markers would be decoded in the wrong colours.
        if (bits != 8 || dict.hasKey("/DecodeParms"))
            return std::nullopt;
        kind.coding = ScanCoding::Jpeg;
        return kind;
    }
    if (*filter != "/FlateDecode")
        return std::nullopt;
    kind.coding = ScanCoding::Flate;
    if (bits == 8)
        kind.pixels = components == 1 ? ScanPixels::Grey8 : ScanPixels::Rgb8;
    else if (bits == 1 && components == 1)
        kind.pixels = ScanPixels::Grey1;
    else
        return std::nullopt;
    return kind;
}

struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;
};

std::optional<Box> boxOf(QPDFObjectHandle rectangle)
{
    if (!rectangle.isRectangle())
        return std::nullopt;
    const QPDFObjectHandle::Rectangle r = rectangle.getArrayAsRectangle();
    return Box {
        std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
}

// The part of the page that is shown: its crop box within its media box.
std::optional<Box> shownBox(QPDFPageObjectHelper& page)
{
    const std::optional<Box> media = boxOf(page.getMediaBox());
    if (!media)
        return std::nullopt;
    const std::optional<Box> crop = boxOf(page.getCropBox());
    if (!crop)
        return media;
    const Box shown {std::max(media->left, crop->left), std::max(media->bottom, crop->bottom),
        std::min(media->right, crop->right), std::min(media->top, crop->top)};
    if (shown.right <= shown.left || shown.top <= shown.bottom)
        return std::nullopt;
    return shown;
}

bool isUpright(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    int degrees = 0;
    if (!rotate.isNull() && (!rotate.getValueAsInt(degrees) || degrees % 360 != 0))
        return false;
    // A user unit other than a point changes the page's size in inches, and with it the resolution.
    QPDFObjectHandle unit = page.getObjectHandle().getKey("/UserUnit");
    double points = 1;
    return unit.isNull() || (unit.getValueAsNumber(points) && points == 1);
}

bool coversPage(const SoleImagePlacement& at, const Box& page)
{
    if (at.b != 0 || at.c != 0 || at.a <= 0 || at.d <= 0)
        return false;
    return std::fabs(at.e - page.left) <= kEdgeSlack && std::fabs(at.f - page.bottom) <= kEdgeSlack
        && std::fabs(at.e + at.a - page.right) <= kEdgeSlack
        && std::fabs(at.f + at.d - page.top) <= kEdgeSlack;
}

// The picture's dots per inch as placed on the page, or 0 when it is squeezed or finer than pages
// are drawn at.
int placedResolution(const SoleImagePlacement& at, const ScanImage& kind)
{
    const double across = kind.width * 72.0 / at.a;
    const double down = kind.height * 72.0 / at.d;
    if (std::fabs(across - down) > kMostResolutionMismatch * across || across > kMostResolution)
        return 0;
    return static_cast<int>(std::lround(across));
}

// The page's image when the page is a plain scan; may throw on a damaged file.
std::optional<std::pair<QPDFObjectHandle, ScanImage>> plainScanImage(
    QPDF& document, QPDFObjectHandle pageObject)
{
    QPDFPageObjectHelper page(pageObject);
    const std::optional<Box> box = shownBox(page);
    if (!box || !isUpright(page))
        return std::nullopt;
    const std::optional<SoleImagePlacement> placement = soleImagePlacement(document, pageObject);
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    if (!placement || !coversPage(*placement, *box) || !resources.isDictionary())
        return std::nullopt;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary())
        return std::nullopt;
    QPDFObjectHandle image = xobjects.getKey(placement->name);
    std::optional<ScanImage> kind = readableKind(image);
    if (!kind)
        return std::nullopt;
    kind->resolution = placedResolution(*placement, *kind);
    if (kind->resolution == 0)
        return std::nullopt;
    return std::make_pair(image, *kind);
}

std::size_t rowBytesOf(const ScanImage& image)
{
    const auto width = static_cast<std::size_t>(image.width);
    switch (image.pixels) {
    case ScanPixels::Grey1:
        return (width + 7) / 8;
    case ScanPixels::Grey8:
        return width;
    case ScanPixels::Rgb8:
        return width * 3;
    }
    return width;
}

} // namespace

struct PdfScanImages::Document {
    QPDF pdf;
    std::vector<QPDFObjectHandle> pages;
    QPDFObjectHandle found = QPDFObjectHandle::newNull();
    ScanImage foundImage;

    // Runs `read`, which may throw on damage; false when it throws, fails or qpdf had to mend
    // anything on the way, which is damage the drawing library may read otherwise.
    template<typename Read> bool cleanly(Read read)
    {
        bool done = false;
        try {
            done = read();
        } catch (...) {
            done = false;
        }
        if (pdf.anyWarnings()) {
            pdf.getWarnings();
            return false;
        }
        return done;
    }
};

PdfScanImages::PdfScanImages(std::string_view bytes)
    : document_(std::make_unique<Document>())
{
    try {
        document_->pdf.setLogger(silentLogger());
        document_->pdf.setSuppressWarnings(true);
        document_->pdf.processMemoryFile("PDF", bytes.data(), bytes.size());
        if (!document_->pdf.isEncrypted())
            document_->pages = document_->pdf.getAllPages();
    } catch (...) {
        document_->pages.clear();
    }
    document_->pdf.getWarnings(); // those of opening: damage mended elsewhere than in the pages read
}

PdfScanImages::~PdfScanImages() = default;

int PdfScanImages::pageCount() const
{
    return static_cast<int>(document_->pages.size());
}

std::optional<ScanImage> PdfScanImages::find(int index)
{
    document_->found = QPDFObjectHandle::newNull();
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    Document& document = *document_;
    const bool found = document.cleanly([&document, index] {
        auto scan = plainScanImage(document.pdf, document.pages[static_cast<std::size_t>(index)]);
        if (!scan)
            return false;
        document.found = scan->first;
        document.foundImage = scan->second;
        return true;
    });
    if (!found) {
        document_->found = QPDFObjectHandle::newNull();
        return std::nullopt;
    }
    return document_->foundImage;
}

std::optional<std::string> PdfScanImages::jpegBytes()
{
    if (!document_->found.isStream() || document_->foundImage.coding != ScanCoding::Jpeg)
        return std::nullopt;
    std::string bytes;
    const bool read = document_->cleanly([this, &bytes] {
        const std::shared_ptr<Buffer> data = document_->found.getRawStreamData();
        bytes.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        return true;
    });
    if (!read)
        return std::nullopt;
    return bytes;
}

bool PdfScanImages::flateRows(const RowTaker& takeRow)
{
    if (!document_->found.isStream() || document_->foundImage.coding != ScanCoding::Flate)
        return false;
    return document_->cleanly([this, &takeRow] {
        RowSink rows(rowBytesOf(document_->foundImage), document_->foundImage.height, takeRow);
        bool filtered = false;
        return document_->found.pipeStreamData(&rows, &filtered, 0, qpdf_dl_generalized) && filtered
            && rows.complete();
    });
}

} // namespace tessaly

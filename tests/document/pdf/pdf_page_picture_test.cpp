// Scanned PDF pages whose picture is decoded straight from the file, and the pages that must be
// drawn instead.
#include "document/document_fixtures.h"
#include "document/document_loader.h"
#include "document/ocr/ocr_library.h"
#include "document/ocr/png_picture.h"
#include "document/pdf/pdf_page_picture.h"
#include "engine/address_recognizer.h"
#include "scan_pdf_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessaly {
namespace {

using namespace std::string_literals;
using testing::makeScanPdf;
using testing::pageOfPicture;
using testing::ScanPage;
using testing::storedZlib;

std::string fileBytes(const std::string& name)
{
    std::ifstream in(testing::documentFixtures() / "scans" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const OcrLibrary& ocr()
{
    const OcrLibrary* library = ocrLibrary();
    if (library == nullptr)
        throw std::runtime_error("the OCR libraries are missing");
    return *library;
}

std::optional<DecodedPicture> pictureOf(const std::string& pdf)
{
    PdfScanImages images(pdf);
    return scannedPagePicture(ocr(), images, 0);
}

// The grey levels of a picture, row by row.
std::vector<int> greyLevels(const DecodedPicture& decoded)
{
    std::vector<int> levels;
    Pix* picture = decoded.picture.get();
    for (int y = 0; y < static_cast<int>(ocr().height(picture)); ++y) {
        const l_uint32* row = ocr().pictureData(picture) + y * ocr().wordsPerLine(picture);
        for (int x = 0; x < static_cast<int>(ocr().width(picture)); ++x)
            levels.push_back(static_cast<int>(GET_DATA_BYTE(row, x)));
    }
    return levels;
}

const std::string kGreyImage = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode";

// 40 x 20 grey pixels at 30 dpi over a page of 96 x 48 points, stored in Flate: the page every
// refusal below changes in one way.
ScanPage greyPage(const std::string& imageEntries = kGreyImage)
{
    return pageOfPicture(40, 20, 30, imageEntries, storedZlib(std::string(800, '\x40')));
}

TEST(PdfPagePicture, PlainScansAreDecodedToTheirGreyPixels)
{
    struct Case {
        const char* name;
        ScanPage page;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {"grey", pageOfPicture(4, 2, 300, kGreyImage, storedZlib("\x00\x40\x80\xFF\x10\x20\x30\x40"s)),
            {0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x40}},
        // Red, green, blue and white, turned grey with the PNG decoder's weights.
        {"colour",
            pageOfPicture(2, 2, 300, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                storedZlib("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF"s)),
            {54, 182, 18, 255}},
        // One bit a pixel, each row starting on a byte.
        {"bilevel",
            pageOfPicture(3, 2, 300, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter [/FlateDecode]",
                storedZlib("\xA0\x40")),
            {255, 0, 255, 0, 255, 0}},
        // A colour profile of three components is colour, and the contents may say more than q, cm, Do
        // and Q where it changes nothing the picture shows.
        {"profile and harmless operators",
            [] {
                ScanPage page = pageOfPicture(1, 1, 300,
                    "/ColorSpace [/ICCBased 7 0 R] /BitsPerComponent 8 /Filter /FlateDecode",
                    storedZlib("\x00\x00\xFF"s));
                page.moreObjects = {"<< /N 3 /Length 0 >>\nstream\n\nendstream"};
                page.contents = "/Span << /MCID 0 >> BDC 0.5 g 2 w q 0.24 0 0 0.24 0 0 cm /Im0 Do Q EMC";
                return page;
            }(),
            {18}},
    };
    for (const Case& test : cases) {
        const std::optional<DecodedPicture> decoded = pictureOf(makeScanPdf(test.page));
        ASSERT_TRUE(decoded && decoded->picture) << test.name;
        EXPECT_EQ(greyLevels(*decoded), test.levels) << test.name;
        EXPECT_EQ(decoded->resolution, 300) << test.name;
    }
}

TEST(PdfPagePicture, AJpegIsDecodedAtTheResolutionItIsPlacedAt)
{
    // 1200 x 160 pixels over 576 x 76.8 points: 150 dpi, whatever the file's own header says.
    ScanPage page = pageOfPicture(1200, 160, 150,
        "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", fileBytes("split-name.jpg"));
    const std::optional<DecodedPicture> decoded = pictureOf(makeScanPdf(page));
    ASSERT_TRUE(decoded && decoded->picture);
    EXPECT_EQ(ocr().width(decoded->picture.get()), 1200);
    EXPECT_EQ(ocr().height(decoded->picture.get()), 160);
    EXPECT_EQ(decoded->resolution, 150);
}

// Every page that is not a plain scan, or whose picture is damaged or of a kind not decoded here,
// gives nothing, so that it is drawn.
TEST(PdfPagePicture, OtherPagesAreLeftToTheDrawing)
{
    const auto changed = [](auto change) {
        ScanPage page = greyPage();
        change(page);
        return page;
    };
    const std::string jpeg = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode";
    const std::pair<const char*, ScanPage> cases[] = {
        {"turned page", changed([](ScanPage& p) { p.pageEntries += " /Rotate 90"; })},
        {"text beside", changed([](ScanPage& p) { p.contents += " BT /F1 12 Tf 1 1 Td ( ) Tj ET"; })},
        {"box drawn over", changed([](ScanPage& p) { p.contents += " 1 g 0 0 10 10 re f"; })},
        {"clipped", changed([](ScanPage& p) { p.contents = "0 0 10 10 re W n " + p.contents; })},
        {"graphics state", changed([](ScanPage& p) { p.contents = "/G0 gs " + p.contents; })},
        {"optional content", changed([](ScanPage& p) { p.contents = "/OC /L0 BDC " + p.contents + " EMC"; })},
        {"drawn twice", changed([](ScanPage& p) { p.contents += " q 96 0 0 48 0 0 cm /Im0 Do Q"; })},
        {"matrix undone before drawing",
            changed([](ScanPage& p) { p.contents = "q 96 0 0 48 0 0 cm Q /Im0 Do"; })},
        {"half the page", changed([](ScanPage& p) { p.contents = "q 48 0 0 48 0 0 cm /Im0 Do Q"; })},
        {"upside down", changed([](ScanPage& p) { p.contents = "q 96 0 0 -48 0 48 cm /Im0 Do Q"; })},
        {"squeezed", changed([](ScanPage& p) {
             p.pageEntries = "/MediaBox [0 0 96 96]";
             p.contents = "q 96 0 0 96 0 0 cm /Im0 Do Q";
         })},
        {"finer than pages are drawn at",
            pageOfPicture(40, 20, 600, kGreyImage, storedZlib(std::string(800, '\x40')))},
        {"soft mask", greyPage(kGreyImage + " /SMask 5 0 R")},
        {"decode array", greyPage(kGreyImage + " /Decode [1 0]")},
        {"stencil mask", greyPage("/ImageMask true /BitsPerComponent 1 /Filter /FlateDecode")},
        {"indexed colours",
            greyPage("/ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /BitsPerComponent 8 /Filter "
                     "/FlateDecode")},
        {"CMYK", greyPage("/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /FlateDecode")},
        {"16 bits", greyPage("/ColorSpace /DeviceGray /BitsPerComponent 16 /Filter /FlateDecode")},
        {"another coding", greyPage("/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JBIG2Decode")},
        {"two codings",
            greyPage("/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/ASCIIHexDecode /FlateDecode]")},
        {"fewer pixels than declared",
            changed([](ScanPage& p) { p.imageData = storedZlib(std::string(799, '\x40')); })},
        {"more pixels than declared",
            changed([](ScanPage& p) { p.imageData = storedZlib(std::string(801, '\x40')); })},
        {"damaged data", changed([](ScanPage& p) { p.imageData[4] = '\x7F'; })},
        {"wrong length", changed([](ScanPage& p) { p.declaredLength = p.imageData.size() + 40; })},
        // Declared far past the budget: refused before any memory is taken for the pixels.
        {"too many pixels",
            pageOfPicture(80000, 80000, 300, kGreyImage, storedZlib(std::string(800, '\x40')))},
        {"damaged JPEG", pageOfPicture(1200, 160, 300, jpeg, fileBytes("split-name.jpg").substr(0, 6000))},
    };
    ASSERT_TRUE(pictureOf(makeScanPdf(greyPage()))) << "the page each case changes";
    ::testing::internal::CaptureStderr();
    for (const auto& [name, page] : cases)
        EXPECT_FALSE(pictureOf(makeScanPdf(page))) << name;
    EXPECT_FALSE(pictureOf("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>"));
    EXPECT_FALSE(pictureOf("no PDF at all"));
    // qpdf writes what it mends to the standard error stream unless told not to.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

std::set<std::string> addressesIn(std::string_view text)
{
    std::set<std::string> found;
    for (const std::string_view address : findAddresses(text))
        found.emplace(address);
    return found;
}

enum class Path { Picture, Drawing };

// The addresses the loader reads in the one-page `pdf`, which is read by the path given.
std::set<std::string> addressesOfPdf(const ScanPage& page, Path path)
{
    const std::string pdf = makeScanPdf(page);
    EXPECT_EQ(pictureOf(pdf).has_value(), path == Path::Picture);
    testing::TemporaryFolder folder;
    const DocumentText document = loadDocumentText(folder.write("scan.pdf", pdf));
    EXPECT_TRUE(document.ok) << document.error;
    return addressesIn(document.text);
}

// The note as a JPEG in a PDF, 1895 x 708 pixels at 300 dpi.
ScanPage notePage()
{
    return pageOfPicture(1895, 708, 300, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
        fileBytes("note-noisy.jpg"));
}

const std::set<std::string> kNoteAddresses
    = {"ines@fieldwork.example.net", "costa45@example.org", "rvogel@example.com"};

// Through the loader, in the reader process and its confinement, the pages read by their picture
// and those drawn read as the page shows.
TEST(PdfPagePictureLoad, ScannedPagesGiveTheAddressesTheyShow)
{
    EXPECT_EQ(addressesOfPdf(notePage(), Path::Picture), kNoteAddresses);

    // The card as a PNG's own compressed rows, as picture-to-PDF tools store a PNG.
    EXPECT_EQ(
        addressesOfPdf(pageOfPicture(1448, 512, 300,
                           "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                           "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns 1448 >>",
                           testing::pngPixelData(fileBytes("card.png"))),
            Path::Picture),
        (std::set<std::string> {"hugo_brandt@studio7.example.com", "farid.novak@example.com",
            "rosa-jensen@lakeside.example.org"}));

    // A blank text beside the picture: the page has no text layer and is drawn.
    ScanPage withText = notePage();
    withText.contents += " BT /F1 12 Tf 20 20 Td ( ) Tj ET";
    EXPECT_EQ(addressesOfPdf(withText, Path::Drawing), kNoteAddresses);

    // A white box over the last two lines hides the address there, as the page shows it.
    ScanPage covered = notePage();
    covered.contents += " 1 g 0 0 454.8 50 re f";
    EXPECT_EQ(addressesOfPdf(covered, Path::Drawing),
        (std::set<std::string> {"ines@fieldwork.example.net", "costa45@example.org"}));
}

// The card stored turned a quarter to the left on a page turned a quarter to the right: drawn, it
// stands upright.
TEST(PdfPagePictureLoad, ATurnedPageIsReadUpright)
{
    const DecodedPicture card = decodePng(ocr(), fileBytes("card.png"));
    ASSERT_TRUE(card.picture);
    const std::vector<int> levels = greyLevels(card);
    const int width = 1448;
    const int height = 512;
    std::string turned;
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < height; ++x)
            turned += static_cast<char>(levels[static_cast<std::size_t>(x * width + (width - 1 - y))]);
    ScanPage page = pageOfPicture(height, width, 300,
        "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", storedZlib(turned));
    page.pageEntries += " /Rotate 90";
    EXPECT_EQ(addressesOfPdf(page, Path::Drawing),
        (std::set<std::string> {"hugo_brandt@studio7.example.com", "farid.novak@example.com",
            "rosa-jensen@lakeside.example.org"}));
}

// A JPEG cut short is drawn as the drawing library reads it.
TEST(PdfPagePictureLoad, ADamagedPictureIsDrawnAsBefore)
{
    ScanPage page = notePage();
    page.imageData.resize(page.imageData.size() / 2);
    const std::set<std::string> found = addressesOfPdf(page, Path::Drawing);
    EXPECT_TRUE(found.contains("ines@fieldwork.example.net"));
    for (const std::string& address : found)
        EXPECT_TRUE(kNoteAddresses.contains(address)) << address;
}

} // namespace
} // namespace tessaly

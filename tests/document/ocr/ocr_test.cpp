// Pictures and image-only PDF pages read by OCR, on small scans made by
// bench/document/ocr/scans/make_scans.py.
#include "document/document_fixtures.h"
#include "document/document_format.h"
#include "document/document_loader.h"
#include "document/ocr/ocr_engine.h"
#include "document/ocr/ocr_pages.h"
#include "document/ocr/ocr_text.h"
#include "document/ocr/picture_text.h"
#include "engine/address_recognizer.h"
#include "support/hostile_documents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tessaly {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::Pair;

std::filesystem::path scan(const std::string& name)
{
    return testing::documentFixtures() / "scans" / name;
}

std::set<std::string> addressesIn(std::string_view text)
{
    std::set<std::string> found;
    for (const std::string_view address : findAddresses(text))
        found.emplace(address);
    return found;
}

// The addresses a scan shows, in page order, as listed beside the scans.
std::vector<std::string> shownInOrder(const std::string& file)
{
    std::vector<std::string> shown;
    std::ifstream in(scan("scans-truth.txt"));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(file + "\t"))
            shown.push_back(line.substr(file.size() + 1));
    return shown;
}

std::set<std::string> shownIn(const std::string& file)
{
    const std::vector<std::string> shown = shownInOrder(file);
    return {shown.begin(), shown.end()};
}

TEST(PictureFormat, PicturesAreToldByTheirSignature)
{
    const std::string bmpHeader = "BM\x36\x00\x0C\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00"s
        + "\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00"s;
    const std::pair<std::string, DocumentFormat> cases[] = {
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, DocumentFormat::Picture},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, DocumentFormat::Picture},
        {"II*\0\x08\0\0\0"s, DocumentFormat::Picture},
        {"MM\0*\0\0\0\x08"s, DocumentFormat::Picture},
        {"GIF89a\x01\0\x01\0"s, DocumentFormat::Picture},
        {"RIFF\x24\0\0\0WEBPVP8 "s, DocumentFormat::Picture},
        {bmpHeader, DocumentFormat::Picture},
        // Text that starts like a picture stays text.
        {"BMW drivers club: write to club@example.org", DocumentFormat::PlainText},
        {"GIF files and a@b.cd", DocumentFormat::PlainText},
        {"RIFF and WEBP are formats", DocumentFormat::PlainText},
    };
    for (const auto& [bytes, format] : cases)
        EXPECT_EQ(detectDocumentFormat(bytes), format) << bytes;
}

TEST(OcrText, GapsBesideTheAtSignCloseOnlyBeforeADomain)
{
    const std::pair<std::string, std::string> cases[] = {
        {"write to jane.doe @example.org or", "write to jane.doe@example.org or"},
        {"sales-team @ north-wind.co.uk today.", "sales-team@north-wind.co.uk today."},
        {"E-mail: ann@ mail.example.net.", "E-mail: ann@mail.example.net."},
        {"already@example.com stays", "already@example.com stays"},
        {"E-mail: maya. jensen@example.net", "E-mail: maya.jensen@example.net"},
        {"to j_ smith42@mail.example.net", "to j_smith42@mail.example.net"},
        {"Nell Lillie <nell_ wallin@example.travel>", "Nell Lillie <nell_wallin@example.travel>"},
        {"E-mail: |zeller@example.net |bar", "E-mail: lzeller@example.net |bar"},
        // A sentence that ends before an address, or a word in capitals, stays apart.
        {"Call Dr. smith@example.org", "Call Dr. smith@example.org"},
        {"to - ann@example.org", "to - ann@example.org"},
        // Not a domain after the gap, or nothing before it: left as read.
        {"12 units @ 4.50 each", "12 units @ 4.50 each"},
        {"meet @ noon", "meet @ noon"},
        {"@ example.org", "@ example.org"},
        {"line one -\n@ example.org", "line one -\n@ example.org"},
        {"price @ x.5", "price @ x.5"},
    };
    for (const auto& [read, closed] : cases)
        EXPECT_EQ(closeAddressGaps(read), closed) << read;
}

TEST(OcrText, PagesAreJoinedLikePdfPagesAndAnEmptyReadFails)
{
    const DocumentText joined
        = joinOcrPages({"ar.clerk@acme-\nwidgets.example.net\n", "x @ y.example.org\n"});
    ASSERT_TRUE(joined.ok);
    EXPECT_EQ(joined.text, "ar.clerk@acme-widgets.example.net\n\nx@y.example.org\n");

    const DocumentText empty = joinOcrPages({" \n", "\f", ""});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, kNoReadableTextError);
}

// A strip of a noisy page where OCR splits "dahl15@example.org" and misreads its end, sure of
// neither: the misread address is left out, not reported as one the page shows.
TEST(OcrLoad, AnAddressReadWithADoubtfulFirstLetterIsLeftOut)
{
    const DocumentText document = loadDocumentText(scan("split-name.jpg").string());
    ASSERT_TRUE(document.ok) << document.error;
    for (const std::string& address : addressesIn(document.text))
        EXPECT_EQ(address, "dahl15@example.org") << "read as:\n" << document.text;
    EXPECT_THAT(document.text, ::testing::HasSubstr("write to dahl1"));
}

// A strip of a noisy page scanned at 150 dpi where OCR is unsure of a character of the address:
// read again, it gives the same address, which is then kept.
TEST(OcrLoad, AnAddressReadAlikeTwiceIsKeptThoughOcrWasUnsureOfIt)
{
    const DocumentText document = loadDocumentText(scan("read-twice.png").string());
    ASSERT_TRUE(document.ok) << document.error;
    EXPECT_EQ(addressesIn(document.text), shownIn("read-twice.png")) << "read as:\n" << document.text;
}

// Part of a scanned page where the English model reads the 9 that ends "gillian.o-neill9@" as a g, with
// full confidence and at every scale: read with the address model too, that address is left out,
// and the page's other addresses are kept.
TEST(OcrLoad, AFigureReadAsALetterAtTheEndOfALocalPartIsLeftOut)
{
    const DocumentText document = loadDocumentText(scan("figure-as-letter.jpg").string());
    ASSERT_TRUE(document.ok) << document.error;
    std::set<std::string> shown = shownIn("figure-as-letter.jpg");
    shown.erase("gillian.o-neill9@belltower.org.uk");
    EXPECT_EQ(addressesIn(document.text), shown) << "read as:\n" << document.text;
}

// Every scan gives the addresses it shows and no other: clean and noisy, turned, bilevel, a
// two-page TIFF and an image-only PDF whose second page is blank.
TEST(OcrLoad, ScansGiveTheAddressesTheyShow)
{
    for (const char* file : {"card.png", "note-noisy.jpg", "two-pages.tif", "scanned.pdf", "mixed.pdf"}) {
        const std::set<std::string> shown = shownIn(file);
        ASSERT_FALSE(shown.empty()) << file;
        const DocumentText document = loadDocumentText(scan(file).string());
        ASSERT_TRUE(document.ok) << file << ": " << document.error;
        EXPECT_EQ(addressesIn(document.text), shown) << file << " read as:\n" << document.text;
    }
}

// Running text whose addresses wrap at a line's end, after a hyphen and after a dot of the domain:
// each is read whole, and no part of one ("team@lowfield.example.org", "maya.jensen@mail.fieldwork")
// is given as an address.
TEST(OcrLoad, AddressesWrappedAtALineEndAreReadWhole)
{
    const DocumentText document = loadDocumentText(scan("wrapped.jpg").string());
    ASSERT_TRUE(document.ok) << document.error;
    EXPECT_EQ(addressesIn(document.text), shownIn("wrapped.jpg")) << "read as:\n" << document.text;
}

// Addresses come in page order: pages read on several threads, and typed pages around a scanned one.
TEST(OcrLoad, PagesKeepTheirOrder)
{
    for (const char* file : {"two-pages.tif", "mixed.pdf"}) {
        const DocumentText document = loadDocumentText(scan(file).string());
        ASSERT_TRUE(document.ok) << file << ": " << document.error;
        const std::vector<std::string_view> found = findAddresses(document.text);
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), shownInOrder(file)) << file;
    }
}

TEST(OcrLoad, AScanWithoutTextFailsWithItsReason)
{
    const DocumentText document = loadDocumentText(scan("blank-scan.pdf").string());
    EXPECT_FALSE(document.ok);
    EXPECT_FALSE(document.cancelled);
    EXPECT_EQ(document.error, kNoReadableTextError);
}

// Bitmaps often carry a byte or two after their pixels, which the picture library refuses: such
// an icon holds no text, and is no damaged file.
TEST(OcrLoad, ABitmapWithBytesAfterItsPixelsIsRead)
{
    const auto le = testing::littleEndianBytes;
    // 32 x 32, one bit a pixel, two colours, rows of four bytes: all white.
    std::string bitmap = "BM" + le(190, 4) + le(0, 4) + le(62, 4) + le(40, 4) + le(32, 4) + le(32, 4)
        + le(1, 2) + le(1, 2) + le(0, 4) + le(128, 4) + std::string(16, '\0') + le(0, 4) + le(0xffffff, 4);
    bitmap += std::string(128, '\xff') + '\0';
    testing::TemporaryFolder folder;
    const DocumentText document = loadDocumentText(folder.write("icon.bmp", bitmap));
    EXPECT_FALSE(document.ok);
    EXPECT_EQ(document.error, kNoReadableTextError);
}

TEST(OcrLoad, ADamagedPictureFailsAndItsBytesAreNeverText)
{
    testing::TemporaryFolder folder;
    const std::string path = folder.write("broken.png", "\x89PNG\r\n\x1A\njunk@bytes.example.com"s);
    const DocumentText document = loadDocumentText(path);
    EXPECT_FALSE(document.ok);
    EXPECT_EQ(document.error, kPictureDamagedError);
}

TEST(OcrLoad, WithoutOcrOnlyTypedTextIsRead)
{
    LoadOptions options;
    options.readByOcr = false;
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"card.png", {}},
        {"two-pages.tif", {}},
        {"scanned.pdf", {}},
        {"mixed.pdf", {"office@example.com", "last.page@example.net"}},
    };
    for (const auto& [file, addresses] : cases) {
        const DocumentText document = loadDocumentText(scan(file).string(), options);
        EXPECT_TRUE(document.ok) << file;
        EXPECT_EQ(addressesIn(document.text), addresses) << file;
    }
    EXPECT_EQ(loadDocumentText(scan("card.png").string(), options).text, "");
}

TEST(OcrLoad, ProgressCountsThePagesRead)
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;
    LoadOptions options;
    options.progress = [&](int done, int total) {
        std::lock_guard lock(mutex);
        reports.emplace_back(done, total);
    };
    ASSERT_TRUE(loadDocumentText(scan("two-pages.tif").string(), options).ok);
    EXPECT_THAT(reports, ElementsAre(Pair(0, 2), Pair(1, 2), Pair(2, 2)));

    // A PDF counts its scanned pages.
    reports.clear();
    ASSERT_TRUE(loadDocumentText(scan("mixed.pdf").string(), options).ok);
    EXPECT_THAT(reports, ElementsAre(Pair(0, 1), Pair(1, 1)));

    // A typed PDF reports nothing: its load needs no progress shown.
    reports.clear();
    ASSERT_TRUE(loadDocumentText((testing::documentFixtures() / "letter.pdf").string(), options).ok);
    EXPECT_THAT(reports, ::testing::IsEmpty());
}

TEST(OcrLoad, ACancelledLoadFailsAsCancelled)
{
    std::atomic<bool> cancel {false};
    LoadOptions options;
    options.cancel = &cancel;
    // Cancelled after the first page is read: the second is not waited for.
    options.progress = [&](int done, int) { cancel = done > 0; };
    const DocumentText afterOnePage = loadDocumentText(scan("two-pages.tif").string(), options);
    EXPECT_FALSE(afterOnePage.ok);
    EXPECT_TRUE(afterOnePage.cancelled);
    EXPECT_EQ(afterOnePage.error, kLoadCancelledError);

    // Cancelled before it starts: the engine stops at once.
    for (const char* file : {"card.png", "scanned.pdf"}) {
        const DocumentText beforeStart = loadDocumentText(scan(file).string(), options);
        EXPECT_FALSE(beforeStart.ok) << file;
        EXPECT_TRUE(beforeStart.cancelled) << file;
    }

    // A scanned PDF page cancelled as its OCR starts, through a stop token.
    std::stop_source stop;
    LoadOptions stopped;
    stopped.stop = stop.get_token();
    stopped.progress = [&](int, int) { stop.request_stop(); };
    const DocumentText duringPdf = loadDocumentText(scan("mixed.pdf").string(), stopped);
    EXPECT_TRUE(duringPdf.cancelled);
}

// A page whose picture needs more memory than there is, on any of the reading threads, reaches
// the caller as the exception, which the loader turns into its message, instead of ending the
// program from a helper thread.
TEST(OcrLoad, APageThatRunsOutOfMemoryOnAnyThreadReachesTheCaller)
{
    const OcrPageSource failing = [](int) -> OcrPage { throw std::bad_alloc(); };
    EXPECT_THROW(readPagesByOcr(
                     8, [&] { return failing; }, LoadOptions {}),
        std::bad_alloc);
}

std::size_t threadsOfThisProcess()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The engine's OpenMP runtime would keep its worker threads after a page read on this thread.
TEST(OcrLoad, TheEngineStartsNoThreadsOfItsOwn)
{
    const std::size_t before = threadsOfThisProcess();
    ASSERT_TRUE(loadDocumentText(scan("card.png").string()).ok);
    EXPECT_EQ(threadsOfThisProcess(), before);
}

} // namespace
} // namespace tessaly

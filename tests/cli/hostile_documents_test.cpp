// Damaged and hostile documents read by the real tessaly-extract: what it reads of them, what it
// says on standard error (its own lines only, never a library's) and the memory it takes.
#include "document/document_loader.h"
#include "document/mail/header_budget.h"
#include "document/mail/mime_message_text.h"
#include "document/ocr/decoded_picture.h"
#include "document/ocr/picture_text.h"
#include "document/ocr/tiff_pictures.h"
#include "document/zip_builder.h"
#include "support/hostile_documents.h"
#include "support/program_run.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaly {
namespace {

using testing::manyPageTiff;
using testing::pixelBombPng;
using testing::readFile;
using testing::TemporaryFolder;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kSanitizerMemoryFactor = 3;
#else
constexpr long kSanitizerMemoryFactor = 1;
#endif

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0; // the program's most resident memory
};

Outcome runExtract(const std::vector<std::string>& arguments)
{
    TemporaryFolder io;
    const std::string outPath = (io.path() / "out").string();
    const std::string errPath = (io.path() / "err").string();
    const pid_t child = testing::startProgram(
        TESSALY_EXTRACT_PROGRAM, arguments, nullptr, outPath.c_str(), errPath.c_str());
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    // AddressSanitizer's shadow memory and quarantine add to every allocation; what is measured
    // here is the program's own share.
    run.peakKilobytes = usage.ru_maxrss / kSanitizerMemoryFactor;
    return run;
}

std::string scan(const std::string& name)
{
    const char* const folder = std::getenv("TESSALY_TEST_DATA");
    return readFile(std::string(folder != nullptr ? folder : "tests/data") + "/document/scans/" + name);
}

std::string firstPart(const std::string& bytes, double share)
{
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
}

std::string ownLine(const std::string& path, const std::string& message)
{
    return "tessaly-extract: " + path + ": " + message + "\n";
}

// A partial download: what the rows before the cut show, never a line the cut went through (read as
// a shorter address), and a warning.
TEST(HostilePictures, ACutPictureGivesItsUpperPartWithAWarning)
{
    struct Case {
        const char* scan;
        double kept;
        const char* addresses;
    };
    const Case cases[] = {
        {"note-noisy.jpg", 0.6, "ines@fieldwork.example.net\n"},
        {"card.png", 0.75, "hugo_brandt@studio7.example.com\nfarid.novak@example.com\n"},
        // Cut through the line of "hugo_brandt@studio7.example.com", whose lower half would read as
        // "brandt@studio7.example.com".
        {"card.png", 0.6, ""},
        // The second page cut short: the first whole, the second's upper part.
        {"two-pages.tif", 0.7, "kira.brandt@mail.example.net\ngfischer@studio7.example.com\n"},
    };
    TemporaryFolder folder;
    for (const Case& test : cases) {
        const std::string path
            = folder.write(std::string("cut-") + test.scan, firstPart(scan(test.scan), test.kept));
        const Outcome run = runExtract({path});
        EXPECT_EQ(run.status, *test.addresses != '\0' ? 0 : 1) << test.scan;
        EXPECT_EQ(run.out, test.addresses) << test.scan;
        EXPECT_EQ(run.err, ownLine(path, kPictureCutShortWarning)) << test.scan;
    }
}

// Refused from the header, before any memory is taken for the pixels.
TEST(HostilePictures, APixelBombIsRefusedFromItsHeader)
{
    const std::string png = pixelBombPng();
    TemporaryFolder folder;
    const std::string path = folder.write("bomb.png", png);
    const Outcome run = runExtract({path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, ownLine(path, pictureTooLargeError(30000, 30000)));
    EXPECT_LT(run.peakKilobytes, 200 * 1024) << "the refused picture took memory";
}

// The noisy note's header made to claim 16,000 x 16,000 pixels: decoded at a quarter of that, no
// larger than the budget, and its data runs out long before its rows.
TEST(HostilePictures, AJpegPastThePixelBudgetIsReadSmallerAndSaysSo)
{
    const std::string jpeg = testing::jpegClaimingSixteenThousandSquare(scan("note-noisy.jpg"));
    ASSERT_FALSE(jpeg.empty()) << "the fixture has a baseline frame header";
    TemporaryFolder folder;
    const std::string path = folder.write("huge.jpg", jpeg);
    const Outcome run = runExtract({path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
        ownLine(path,
            std::string(kNoReadableTextError) + " " + kPictureCutShortWarning + " "
                + pictureTooLargeError(16000, 16000) + " It was read at 1/4 of its size."));
    EXPECT_LT(run.peakKilobytes, 200 * 1024);
}

// The two-page TIFF with its last page pointing back to its first: a list of pages without end.
TEST(HostilePictures, ATiffWhosePagesLoopEnds)
{
    const std::string fixture = scan("two-pages.tif");
    ASSERT_TRUE(fixture.starts_with("II*")) << "the fixture is little-endian";
    const std::string tiff = testing::loopingTiff(fixture);
    TemporaryFolder folder;
    const std::string path = folder.write("loop.tif", tiff);
    const Outcome run = runExtract({path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
        "kira.brandt@mail.example.net\ngfischer@studio7.example.com\nquinn_keller@post.example.de\n"
        "olga-fischer@post.example.de\n");
    EXPECT_EQ(run.err, ownLine(path, kPictureCutShortWarning));
}

// Its pages are counted up to the limit and read no further; the pages read hold no text.
TEST(HostilePictures, ATiffOfTenThousandPagesIsReadUpToItsLimit)
{
    TemporaryFolder folder;
    const std::string path = folder.write("many.tif", manyPageTiff());
    const Outcome run = runExtract({path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
        ownLine(path,
            std::string(kNoReadableTextError) + " Only the first " + std::to_string(kMostTiffPages)
                + " pages of the picture were read."));
}

// Messages that cost gigabytes before their header and parts were read within budgets: each is read
// up to its budget in a fraction of that memory, and a warning names what was left out.
TEST(HostileMail, HeadersPartsAndAttachmentsAreReadWithinBudgets)
{
    std::string subject = "Subject: ";
    for (int i = 0; i < 2'000'000; ++i)
        subject += "word ";
    const std::string withAttachments = "From: ann@example.org\nTo: bob@example.org\n" + subject
        + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"part\"\n\n"
          "--part\nContent-Type: text/plain\n\nwrite to carl@example.org\n"
        + testing::mailAttachment("scan.png", "\x89PNG\r\n\x1a\njunk")
        + testing::mailAttachment("bomb.png", testing::pixelBombPng()) + "--part--\n";

    // The same Subject in the header of an attached message.
    const std::string attachedMessage = "From: ann@example.org\nTo: bob@example.org\nMIME-Version: 1.0\n"
                                        "Content-Type: multipart/mixed; boundary=\"part\"\n\n--part\n"
                                        "Content-Type: message/rfc822\n\nFrom: eve@example.org\n"
        + subject + "\n\nwrite to carl@example.org\n--part--\n";

    // 32 multiparts within each other, none of whose delimiters matches its declared boundary.
    const std::string nested = testing::wrongBoundariesMail();

    struct Case {
        const char* name;
        const std::string& message;
        std::string addresses;
        std::string warning;
        long mostKilobytes;
    };
    const Case cases[] = {
        {"subject.eml", withAttachments, "ann@example.org\nbob@example.org\ncarl@example.org\n",
            std::string(kHeaderFieldCutWarning)
                + " The attachment \"scan.png\" was skipped: " + kPictureDamagedError
                + " The attachment \"bomb.png\" was skipped: " + pictureTooLargeError(30000, 30000),
            160 * 1024},
        {"attached.eml", attachedMessage,
            "ann@example.org\nbob@example.org\neve@example.org\ncarl@example.org\n", kHeaderFieldCutWarning,
            160 * 1024},
        {"nested.eml", nested, "ann@example.org\nbob@example.org\ndora@example.org\n", kMendingTooDeepWarning,
            160 * 1024},
    };
    TemporaryFolder folder;
    for (const Case& test : cases) {
        const std::string path = folder.write(test.name, test.message);
        const Outcome run = runExtract({path});
        EXPECT_EQ(run.status, 0) << test.name;
        EXPECT_EQ(run.out, test.addresses) << test.name;
        EXPECT_EQ(run.err, ownLine(path, test.warning)) << test.name;
        EXPECT_LT(run.peakKilobytes, test.mostKilobytes) << test.name;
    }
}

// Expat holds a token whole until its end; a value or comment hundreds of MB long costs no more than
// the text around it.
TEST(HostileOffice, AHugeAttributeOrCommentCostsNoMoreThanTheText)
{
    TemporaryFolder folder;
    std::string path;
    {
        // Gone before the program starts: a child's peak counts what it shared with the test.
        const std::string filler(std::size_t {128} << 20, 'x');
        const std::string content
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
              "<text:p>ann@example.org</text:p><text:p text:style-name=\""
            + filler + "\">bob@example.org</text:p><!--" + filler
            + "--><text:p>carl@example.org</text:p></office:text></office:body></office:document-content>";
        path = folder.write("long.odt",
            testing::makeZip(
                {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}}));
    }
    const Outcome run = runExtract({path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ann@example.org\nbob@example.org\ncarl@example.org\n");
    EXPECT_EQ(run.err, "");
    EXPECT_LT(run.peakKilobytes, 96 * 1024);
}

} // namespace
} // namespace tessaly

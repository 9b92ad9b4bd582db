/*
 * Checks how PDF bytes become text. readPdfPages hands each page to a callback, possibly on
 * several threads, and returns the page texts by index or a file error. pdfToText and
 * loadDocumentText give one joined text for the whole document. numberedPages builds a forty-page
 * PDF in which each page names its number, so order, coverage and the join across a page break can
 * be read back from the text, and pageText gives a callback the page's text as poppler extracts
 * it.
 */
#include "document/document_fixtures.h"
#include "document/document_loader.h"
#include "document/page_text.h"
#include "document/pdf/pdf_text.h"
#include "document/pdf_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <poppler/cpp/poppler-page.h>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessaly {
namespace {

// Forty pages give 2, 3 and 8 threads several pages each, while 64 threads outnumber the pages.
constexpr int kPages = 40;

// Pages that each name their number; page 7 ends with an address wrapped at its hyphen onto page 8.
std::string numberedPages()
{
    std::vector<std::vector<std::string>> pages;
    for (int page = 0; page < kPages; ++page)
        pages.push_back({"page " + std::to_string(page) + " begins", "filler text", "page end"});
    // Page 7 gains a last line ending at the hyphen, and the rest of the address becomes the first
    // line of page 8, so rejoining it has to cross the page break.
    pages[7].push_back("write to ar.clerk@acme-");
    pages[8].insert(pages[8].begin(), "widgets.example.net today");
    return testing::makePdf(pages);
}

std::string pageText(const poppler::page& page)
{
    // Raw order keeps the text in the order the page's content stream draws it.
    const poppler::byte_array utf8 = page.text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    return std::string(utf8.data(), utf8.size());
}

TEST(ReadPdfPages, ReadsEveryPageOnceAndKeepsPageOrderOnAnyNumberOfThreads)
{
    const std::string pdf = numberedPages();
    for (const unsigned threads : {1U, 2U, 3U, 8U, 64U}) {
        // One counter per page, atomic because callbacks for different pages can run at once.
        std::vector<std::atomic<int>> calls(kPages);
        const PdfPages pages = readPdfPages(
            pdf,
            [&](const poppler::document&, const poppler::page& page, int index) {
                ++calls[static_cast<std::size_t>(index)];
                return pageText(page);
            },
            threads);
        ASSERT_TRUE(pages.ok) << threads;
        ASSERT_EQ(pages.texts.size(), static_cast<std::size_t>(kPages));
        for (int index = 0; index < kPages; ++index) {
            // Exactly one call per page: a page that was skipped or handed to two threads shows up
            // here.
            EXPECT_EQ(calls[static_cast<std::size_t>(index)], 1) << index << " on " << threads;
            const std::string& text = pages.texts[static_cast<std::size_t>(index)];
            // The text stored at each index must name that index, so results are kept by page and
            // not by the order in which threads finish.
            EXPECT_NE(text.find("page " + std::to_string(index) + " begins"), std::string::npos)
                << text << " on " << threads;
        }
    }
}

// Documents read side by side share the machine's cores: the callers and at most one helper thread
// for every core but one.
TEST(ReadPdfPages, ShareTheCoresAmongDocumentsReadAtOnce)
{
    const std::string pdf = numberedPages();
    std::mutex lock;
    std::set<std::thread::id> readers;
    const auto read = [&](const poppler::document&, const poppler::page& page, int) {
        {
            const std::lock_guard guard(lock);
            readers.insert(std::this_thread::get_id());
        }
        // Slow enough that every thread a read starts gets pages of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return pageText(page);
    };
    std::vector<PdfPages> results(3);
    {
        // The jthreads join as this block closes, so all three results are written before they are
        // checked.
        std::vector<std::jthread> callers;
        for (PdfPages& result : results)
            callers.emplace_back([&] { result = readPdfPages(pdf, read); });
    }
    for (const PdfPages& result : results) {
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(result.texts.size(), static_cast<std::size_t>(kPages));
        for (int index = 0; index < kPages; ++index)
            EXPECT_NE(result.texts[static_cast<std::size_t>(index)].find(
                          "page " + std::to_string(index) + " begins"),
                std::string::npos);
    }
    // The three callers count toward the bound as well as the helpers. hardware_concurrency can
    // report 0, hence the floor of 1. On eight cores at most 3 + 8 - 1 = 10 distinct threads may
    // appear.
    EXPECT_LE(readers.size(), results.size() + std::max(std::thread::hardware_concurrency(), 1U) - 1);
}

TEST(ReadPdfPages, ReportsTheFileAndNotThePages)
{
    // Throws if any page is read, so a file error has to be reported before pages are handed out.
    const auto never = [](const poppler::document&, const poppler::page&, int) -> std::string {
        throw std::logic_error("page read");
    };
    // A header followed by junk, and below it an empty input, must each give ok false with
    // kPdfDamagedError instead of reaching the callback.
    const PdfPages damaged = readPdfPages("%PDF-1.4\n1 0 obj garbage", never);
    EXPECT_FALSE(damaged.ok);
    EXPECT_EQ(damaged.error, kPdfDamagedError);
    const PdfPages empty = readPdfPages("", never);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, kPdfDamagedError);
}

TEST(ReadPdfPages, HandsAFailureOfAPageToTheCaller)
{
    const std::string pdf = numberedPages();
    // The first page and one in the middle, on four threads: the page's exception must reach the
    // caller with its type, not turn into a failed result.
    for (const int failing : {0, 25}) {
        EXPECT_THROW(readPdfPages(
                         pdf,
                         [&](const poppler::document&, const poppler::page& page, int index) {
                             if (index == failing)
                                 throw std::bad_alloc();
                             return pageText(page);
                         },
                         4),
            std::bad_alloc)
            << failing;
    }
}

// A page set by pdflatex in TeX's math fonts with no Unicode map for them: the angle brackets of the
// symbol font read as "h" and "i" and those of the large delimiter font as "D" and "E".
TEST(PdfToText, ReadsTheSymbolsOfTexMathFontsAsWhatTheyDraw)
{
    const DocumentText document
        = loadDocumentText((testing::documentFixtures() / "tex-angle-brackets.pdf").string());
    ASSERT_TRUE(document.ok) << document.error;
    for (const char* shown :
        {"⟨hank@blimp.example.de⟩", "mia.berg@example.org", "{a, b}", "⌊x⌋ ≤ ⌈y⌉", "a ↗ b"})
        EXPECT_NE(document.text.find(shown), std::string::npos) << shown << " in\n" << document.text;
    // These are letter runs that would show if the fonts' codes were read as plain letters, and D
    // and E must not appear anywhere in the text.
    for (const char* letters : {"hhank", "dei", "D", "E", "bxc"})
        EXPECT_EQ(document.text.find(letters), std::string::npos) << letters << " in\n" << document.text;
}

TEST(PdfToText, JoinsThePagesInOrderAndAnAddressWrappedAcrossAPage)
{
    const DocumentText document = pdfToText(numberedPages());
    ASSERT_TRUE(document.ok) << document.error;
    // Page 7's last line and page 8's first line join with the hyphen kept and the break removed.
    EXPECT_NE(document.text.find("write to ar.clerk@acme-widgets.example.net today"), std::string::npos)
        << document.text;
    std::size_t previous = 0;
    for (int page = 0; page < kPages; ++page) {
        const std::size_t at = document.text.find("page " + std::to_string(page) + " begins");
        ASSERT_NE(at, std::string::npos) << page;
        // Each page's opening must sit after the one before it; page 0 has nothing to compare
        // with.
        EXPECT_TRUE(page == 0 || at > previous) << page;
        previous = at;
    }
}

// A long typed PDF shows no page progress; its reader is watched for signs of life instead.
TEST(PdfToText, SaysAfterEveryTypedPageThatItIsStillReading)
{
    std::atomic<int> pagesRead {0};
    LoadOptions options;
    options.pageRead = [&] { ++pagesRead; };
    const DocumentText document = pdfToText(numberedPages(), options);
    ASSERT_TRUE(document.ok) << document.error;
    // There is one signal for each of the forty pages, and reporting progress must not change the
    // text.
    EXPECT_EQ(pagesRead.load(), kPages);
    EXPECT_EQ(document.text, pdfToText(numberedPages()).text);
}

TEST(JoinHyphenatedLines, JoinsALineEndingInAHyphenWithAnAddressLine)
{
    struct Case {
        const char* text;
        const char* joined;
    };
    // Traced on "a-\nb-\nc": each break after a hyphen goes and the hyphen stays, giving "a-b-c".
    // Blanks and a carriage return between the hyphen and the break go too.
    const Case cases[] = {
        {"ar.clerk@acme-\nwidgets.example.net\n", "ar.clerk@acme-widgets.example.net\n"},
        {"ar.clerk@acme- \t\r\nwidgets.example.net", "ar.clerk@acme-widgets.example.net"},
        {"a-\nb-\nc", "a-b-c"},
        {"word -\n next", "word -\n next"}, // the next line starts with a blank
        {"list -\n(item)", "list -\n(item)"}, // nor with an address character
        {"dash-\n", "dash-\n"}, // nothing follows
        {"-\nx", "-x"},
        {"no hyphen\nhere", "no hyphen\nhere"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinHyphenatedLines(c.text), c.joined) << c.text;
}

} // namespace
} // namespace tessaly

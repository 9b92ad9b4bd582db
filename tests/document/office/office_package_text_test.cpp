/*
 * Checks officePackageText, which reads the bytes of a zip archive and gives no value when the
 * archive is not an office package, or else a DocumentText whose ok, text, warning and error
 * fields the cases compare. Each test builds its archives in memory, mostly with makeZip, while
 * word and openDocument wrap body markup in a namespaced root element. The cases cover the order
 * in which parts of word-processing, spreadsheet, slide and OpenDocument packages are read, limits
 * on text and on unpacked bytes, and damaged or cut-short archives, where text read before the
 * damage is kept with a warning.
 */
#include "document/office/office_package_text.h"
#include "document/zip_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <zlib.h>

namespace tessaly {
namespace {

using testing::makeZip;
using testing::ZipEntries;

// Word, spreadsheet and slide packages here carry this entry; an archive with neither it nor the
// OpenDocument mimetype is expected to give no value.
const std::pair<std::string, std::string> kContentTypes {"[Content_Types].xml", "<Types/>"};
// OpenDocument cases carry this entry beside content.xml; a content.xml without it is not taken as
// a document.
const std::pair<std::string, std::string> kOdfMimetype {
    "mimetype", "application/vnd.oasis.opendocument.text"};
constexpr const char* kWordNamespace
    = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
constexpr const char* kOdfNamespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// Wraps markup in a w:document and w:body root with the w: namespace bound; headers, footers and
// footnotes reuse it as well.
std::string word(const std::string& body)
{
    return std::string("<w:document ") + kWordNamespace + "><w:body>" + body + "</w:body></w:document>";
}

// The OpenDocument counterpart of word: office:text inside office:body, with the office, text and
// xlink prefixes all bound on the root.
std::string openDocument(const std::string& body)
{
    return std::string("<office:document-content ") + kOdfNamespaces + "><office:body><office:text>" + body
        + "</office:text></office:body></office:document-content>";
}

// Each case builds one package and compares the whole text, so both what is left out and the
// newline after each block are checked.
TEST(OfficePackageText, ContentPartsInReadingOrder)
{
    struct Case {
        const char* name;
        ZipEntries entries;
        std::string text;
    };
    // In the first case the entities become a&b@c, w:tab gives a tab and w:br a newline, and the
    // second paragraph gives only its newline, since deleted text and field instructions are
    // dropped. The body comes before header, footer and footnotes whatever their order in the
    // archive. Only the hyperlink relationship's target is added, not the styles one. Neither the
    // phonetic reading nor the numeric 42 appears. Slide 2 comes before slide 10, so slides are
    // ordered by number rather than by name.
    const Case cases[] = {
        {"paragraphs, tabs, breaks and entities",
            {kContentTypes,
                {"word/document.xml",
                    word("<w:p><w:r><w:t>a&amp;b&#64;c</w:t><w:tab/><w:t>d</w:t><w:br/><w:t>e</w:t></w:r></"
                         "w:p>"
                         "<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
                         "<w:r><w:instrText>HYPERLINK x</w:instrText></w:r></w:p>")}},
            "a&b@c\td\ne\n\n"},
        {"body before header, footer and footnotes",
            {kContentTypes, {"word/footnotes.xml", word("<w:p><w:r><w:t>note</w:t></w:r></w:p>")},
                {"word/header1.xml", word("<w:p><w:r><w:t>head</w:t></w:r></w:p>")},
                {"word/document.xml", word("<w:p><w:r><w:t>body</w:t></w:r></w:p>")},
                {"word/footer1.xml", word("<w:p><w:r><w:t>foot</w:t></w:r></w:p>")}},
            "body\nhead\nfoot\nnote\n"},
        {"hyperlink targets follow the text",
            {kContentTypes, {"word/document.xml", word("<w:p><w:r><w:t>x</w:t></w:r></w:p>")},
                {"word/_rels/document.xml.rels",
                    "<Relationships><Relationship Type=\"http://x/styles\" Target=\"styles.xml\"/>"
                    "<Relationship Type=\"http://x/hyperlink\" Target=\"mailto:a@b.cd\" "
                    "TargetMode=\"External\"/>"
                    "</Relationships>"}},
            "x\nmailto:a@b.cd\n"},
        {"shared strings, inline strings and string results, without phonetic readings",
            {kContentTypes,
                {"xl/sharedStrings.xml", "<sst><si><t>one</t><rPh><t>reading</t></rPh></si></sst>"},
                {"xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c "
                    "t=\"inlineStr\"><is><t>two</t></is></c>"
                    "<c t=\"str\"><f>A1</f><v>three</v></c><c><v>42</v></c></row></sheetData></worksheet>"}},
            "one\n\ntwo\nthree\n\n\n"},
        {"slides in natural order",
            {kContentTypes,
                {"ppt/slides/slide10.xml",
                    "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>ten</a:t></a:r></a:p></p:sld>"},
                {"ppt/slides/slide2.xml",
                    "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>two</a:t></a:r></a:p></p:sld>"}},
            "two\nten\n"},
        {"OpenDocument paragraphs, spaces, tabs, line breaks and links",
            {kOdfMimetype,
                {"content.xml",
                    openDocument(
                        "<text:h>Title</text:h><text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>"
                        "<text:a xlink:href=\"mailto:x@y.zz\">link</text:a></text:p>")}},
            "Title\na   b\tc\nlink\nmailto:x@y.zz\n"},
    };
    // The ASSERT stops a case that gives no value before it is dereferenced; the error is printed
    // to explain a case that is not ok.
    for (const Case& c : cases) {
        const std::string zip = makeZip(c.entries);
        const std::optional<DocumentText> document = officePackageText(zip);
        ASSERT_TRUE(document) << c.name;
        EXPECT_TRUE(document->ok) << c.name << ": " << document->error;
        EXPECT_EQ(document->text, c.text) << c.name;
    }
}

// Both archives are valid zips, so the empty result means the archive is not an office package
// rather than that it is damaged.
TEST(OfficePackageText, ArchivesOfAnotherKindAreNotOfficeDocuments)
{
    EXPECT_FALSE(officePackageText(makeZip({{"readme.txt", "a@b.cd"}})));
    EXPECT_FALSE(officePackageText(makeZip({{"content.xml", "<x/>"}}))); // no OpenDocument mimetype
}

// Each case sets one limit or damages one thing and expects ok false with the matching error
// constant; entity expansion is checked on its own afterwards.
TEST(OfficePackageText, DamagedOrOversizedDocumentsGiveAnError)
{
    // Eight nested entities, each ten times the one before: a is 10 characters, so h would expand
    // to 10^8 characters.
    const std::string billionLaughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                                      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                                      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                                      "<w:document "
        + std::string(kWordNamespace) + "><w:t>&h;</w:t></w:document>";
    // 2000 space elements of 1,000,000 each would be 2*10^9 spaces of text from a few tens of
    // kilobytes of markup, far past the one-million text limit.
    std::string spaces;
    for (int i = 0; i < 2000; ++i)
        spaces += "<text:s text:c=\"1000000\"/>";
    // Three million characters of text go past both the text limit and the unpacked limit of the
    // cases below.
    const std::string largeBody
        = word("<w:p><w:r><w:t>" + std::string(3'000'000, 'x') + "</w:t></w:r></w:p>");
    // Three megabytes of markup that holds no text at all.
    std::string emptyParagraphs;
    // 500,000 elements of six bytes each make 3,000,000 bytes, so the unpacked limit must count
    // markup and not only text.
    for (int i = 0; i < 500'000; ++i)
        emptyParagraphs += "<w:p/>";
    // With true the entry is stored rather than deflated, so the word appears as plain bytes to be
    // found and changed, and the CRC then no longer matches; the word sits in an XML comment, so
    // no text precedes the mismatch.
    std::string corrupted = makeZip({kContentTypes, {"word/document.xml", word("<!--checksum-->")}}, true);
    corrupted.replace(corrupted.find("checksum"), 8, "CHECKSUM");

    // Designated initializers set one limit each and leave the other fields at their defaults.
    constexpr ArchiveLimits kSmallText {.text = 1'000'000};
    constexpr ArchiveLimits kSmallUnpacked {.unpacked = 1'000'000};
    struct Case {
        const char* name;
        std::string zip;
        ArchiveLimits limits;
        const char* error;
    };
    // In the last case each part is about 600,000 bytes, under the 1,000,000 limit alone but over
    // it together, so the unpacked count runs across all parts.
    const Case cases[] = {
        {"not a zip archive", "PK\x03\x04 broken", {}, kArchiveDamagedError},
        {"entry fails its checksum before any text is read", corrupted, {}, kArchiveDamagedError},
        {"malformed XML", makeZip({kContentTypes, {"word/document.xml", word("<w:p></w:t>")}}), {},
            kArchiveDamagedError},
        {"text past the limit", makeZip({kContentTypes, {"word/document.xml", largeBody}}), kSmallText,
            kArchiveTooLargeError},
        {"spaces past the limit",
            makeZip({kOdfMimetype, {"content.xml", openDocument("<text:p>" + spaces + "</text:p>")}}),
            kSmallText, kArchiveTooLargeError},
        {"unpacked past the limit", makeZip({kContentTypes, {"word/document.xml", largeBody}}),
            kSmallUnpacked, kArchiveUnpacksTooLargeError},
        {"markup without text unpacked past the limit",
            makeZip({kContentTypes, {"word/document.xml", word(emptyParagraphs)}}), kSmallUnpacked,
            kArchiveUnpacksTooLargeError},
        {"parts together unpacked past the limit",
            makeZip({kContentTypes, {"word/document.xml", word(std::string(600'000, ' '))},
                {"word/footer1.xml", word(std::string(600'000, ' '))}}),
            kSmallUnpacked, kArchiveUnpacksTooLargeError},
    };
    for (const Case& c : cases) {
        const std::optional<DocumentText> document = officePackageText(c.zip, c.limits);
        ASSERT_TRUE(document) << c.name;
        EXPECT_FALSE(document->ok) << c.name;
        EXPECT_EQ(document->error, c.error) << c.name;
    }

    // Expat stops the expansion early; what it gave before stopping is kept, with the warning.
    const std::optional<DocumentText> laughs
        = officePackageText(makeZip({kContentTypes, {"word/document.xml", billionLaughs}}));
    ASSERT_TRUE(laughs);
    EXPECT_EQ(laughs->ok ? laughs->warning : laughs->error,
        laughs->ok ? kArchiveDamagedWarning : kArchiveDamagedError);
    // Under a tenth of the full 10^8-character expansion, so the expansion was stopped well before
    // its end.
    EXPECT_LT(laughs->text.size(), 10'000'000u);
}

// Writes `size` at the uncompressed-size fields of the local and central headers of a stored entry.
void understateSize(std::string& zip, std::uint32_t actual, std::uint32_t size)
{
    // Encodes a 32-bit value as four little-endian bytes, the byte order zip headers use.
    const auto field = [](std::uint32_t value) {
        return std::string {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    };
    // A stored entry's compressed and uncompressed sizes are the same eight bytes twice over.
    const std::string sizes = field(actual) + field(actual);
    // Each match is a compressed-size field followed by the uncompressed-size field, so at + 4 is
    // the uncompressed one; the search goes on past the pair so that the local and the central
    // header are both changed.
    for (std::size_t at = zip.find(sizes); at != std::string::npos; at = zip.find(sizes, at + 8))
        zip.replace(at + 4, 4, field(size));
}

// The headers claim 1000 bytes while the body is over 300,000, so the 100,000 limit is only
// reached if the reader counts the bytes it actually inflates.
TEST(OfficePackageText, ArchivesThatUnderstateTheirSizeAreCountedAsTheyUnpack)
{
    const std::string body = word("<w:p><w:r><w:t>" + std::string(300'000, 'x') + "</w:t></w:r></w:p>");
    std::string zip = makeZip({kContentTypes, {"word/document.xml", body}}, true);
    understateSize(zip, static_cast<std::uint32_t>(body.size()), 1000);

    const std::optional<DocumentText> document = officePackageText(zip, {.unpacked = 100'000});
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->ok);
    EXPECT_EQ(document->error, kArchiveUnpacksTooLargeError);
}

// Text of many lines, each a few words that compress poorly, so that the deflated part is long.
std::string paragraphsOfNoise(int count)
{
    // Fixed seed, so the noise and the size of the archive are the same on every run.
    std::string paragraphs;
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        // 15 bytes of opening tags, 60 letters and 18 bytes of closing tags: 93 bytes a paragraph,
        // about 1.86 MB for 20,000.
        paragraphs += "<w:p><w:r><w:t>";
        for (int k = 0; k < 60; ++k) {
            // Linear congruential step; the higher bits are taken at the next line because the low
            // bits of such a generator repeat with a short period.
            state = state * 1103515245 + 12345;
            paragraphs += static_cast<char>('a' + (state >> 16) % 26);
        }
        paragraphs += "</w:t></w:r></w:p>";
    }
    return paragraphs;
}

TEST(OfficePackageText, ADamagedPartKeepsTheTextBeforeTheDamageWithAWarning)
{
    const std::pair<std::string, std::string> links {"word/_rels/document.xml.rels",
        "<Relationships><Relationship Type=\"http://x/hyperlink\" Target=\"mailto:link@c.example\"/>"
        "</Relationships>"};
    const std::string first = "<w:p><w:r><w:t>first@a.example</w:t></w:r></w:p>";

    std::string inflateFails = makeZip({kContentTypes,
        {"word/document.xml",
            word(first + paragraphsOfNoise(20'000) + "<w:p><w:r><w:t>last@b.example</w:t></w:r></w:p>")},
        links});
    const std::size_t middle = inflateFails.size() / 2;
    for (std::size_t at = middle; at < middle + 64; ++at)
        inflateFails[at] = static_cast<char>(~inflateFails[at]);

    // Stored with true, so changing the word leaves a CRC mismatch that is only found once the
    // whole part has been read.
    std::string checksumFails
        = makeZip({kContentTypes,
                      {"word/document.xml", word(first + "<w:p><w:r><w:t>damaged</w:t></w:r></w:p>")}, links},
            true);
    checksumFails.replace(checksumFails.find("damaged"), 7, "DAMAGED");

    struct Case {
        const char* name;
        std::string zip;
    };
    const Case cases[] = {
        {"inflating fails half-way", inflateFails},
        {"checksum fails at the end", checksumFails},
        {"XML cut off half-way",
            makeZip({kContentTypes,
                {"word/document.xml",
                    std::string("<w:document ") + kWordNamespace + "><w:body>" + first
                        + "<w:p><w:r><w:t>cut"},
                links})},
    };
    // In every case ok stays true: the damage costs only the text after it in that part, and the
    // relationships part after it is still read.
    for (const Case& c : cases) {
        const std::optional<DocumentText> document = officePackageText(c.zip);
        ASSERT_TRUE(document) << c.name;
        EXPECT_TRUE(document->ok) << c.name << ": " << document->error;
        EXPECT_EQ(document->warning, kArchiveDamagedWarning) << c.name;
        EXPECT_TRUE(document->text.starts_with("first@a.example\n")) << c.name;
        EXPECT_TRUE(document->text.ends_with("mailto:link@c.example\n"))
            << c.name << ": the other parts are read";
        EXPECT_EQ(document->text.find("last@b.example"), std::string::npos) << c.name;
    }
}

// The local entries a writer that streams (and so gives each entry's sizes after its data) puts
// before its central directory, which is left out here as a cut would lose it.
std::string streamedEntries(const ZipEntries& entries)
{
    // Little-endian writers for the 16- and 32-bit header fields; put32 writes the low half first
    // through put16.
    const auto put16 = [](std::string& out, unsigned value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& out, unsigned long value) {
        put16(out, static_cast<unsigned>(value & 0xFFFF));
        put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
    };
    std::string zip;
    for (const auto& [name, content] : entries) {
        z_stream stream {};
        // Negative window bits give raw deflate data with no zlib header or trailer, as zip
        // entries hold.
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives room for the whole output, so a single deflate call with Z_FINISH
        // completes the stream.
        std::string data(deflateBound(&stream, content.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        stream.avail_in = static_cast<uInt>(content.size());
        stream.next_out = reinterpret_cast<Bytef*>(data.data());
        stream.avail_out = static_cast<uInt>(data.size());
        deflate(&stream, Z_FINISH);
        data.resize(stream.total_out);
        deflateEnd(&stream);
        const unsigned long crc
            = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
        zip += "PK\x03\x04";
        put16(zip, 20);
        // Flag bit 3 (value 8) says that the CRC and sizes follow the data, which is why those
        // header fields are written as zero.
        put16(zip, 8); // sizes and checksum after the data
        put16(zip, 8); // deflated
        put32(zip, 0); // time and date
        put32(zip, 0);
        // CRC, compressed size and uncompressed size in the local header, all zero because of flag
        // bit 3.
        put32(zip, 0);
        put32(zip, 0);
        put16(zip, static_cast<unsigned>(name.size()));
        put16(zip, 0);
        // Name, data and then the data descriptor with its signature, CRC and both sizes; no
        // central directory follows the entries.
        zip += name + data + "PK\x07\x08";
        put32(zip, crc);
        put32(zip, data.size());
        put32(zip, content.size());
    }
    return zip;
}

// A package cut short has no central directory: its parts are found by their local headers, and
// the text up to the cut is kept with a warning.
TEST(OfficePackageText, APackageCutShortKeepsTheTextBeforeTheCut)
{
    const std::pair<std::string, std::string> links {"word/_rels/document.xml.rels",
        "<Relationships><Relationship Type=\"http://x/hyperlink\" Target=\"mailto:link@c.example\"/>"
        "</Relationships>"};
    // The noise makes the document part most of the archive, so half its size falls inside that
    // part's data.
    const std::string whole = makeZip({kContentTypes,
        {"word/document.xml",
            word("<w:p><w:r><w:t>first@a.example</w:t></w:r></w:p>" + paragraphsOfNoise(20'000)
                + "<w:p><w:r><w:t>last@b.example</w:t></w:r></w:p>")},
        links});
    struct Case {
        const char* name;
        std::size_t kept;
        bool lastKept;
    };
    // Cutting ten bytes removes only part of the end-of-central-directory record, so every local
    // entry survives and the last address and the link are kept, yet a warning is still given.
    const Case cases[] = {
        {"cut in the middle of the body", whole.size() / 2, false},
        {"only the end of the central directory lost", whole.size() - 10, true},
    };
    for (const Case& c : cases) {
        const std::optional<DocumentText> document = officePackageText(whole.substr(0, c.kept));
        ASSERT_TRUE(document) << c.name;
        EXPECT_TRUE(document->ok) << c.name << ": " << document->error;
        EXPECT_EQ(document->warning, kArchiveDamagedWarning) << c.name;
        EXPECT_TRUE(document->text.starts_with("first@a.example\n")) << c.name;
        EXPECT_EQ(document->text.find("last@b.example") != std::string::npos, c.lastKept) << c.name;
        EXPECT_EQ(document->text.ends_with("mailto:link@c.example\n"), c.lastKept) << c.name;
    }
    // Entries whose sizes follow their data end where the next entry starts.
    const std::optional<DocumentText> streamed = officePackageText(streamedEntries({kContentTypes,
        {"word/document.xml", word("<w:p><w:r><w:t>only@d.example</w:t></w:r></w:p>")}, links}));
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(streamed->ok) << streamed->error;
    EXPECT_EQ(streamed->text, "only@d.example\nmailto:link@c.example\n");
    EXPECT_EQ(streamed->warning, kArchiveDamagedWarning);
    // Cut before any text: an error, as before.
    const std::optional<DocumentText> nothing = officePackageText(whole.substr(0, 100));
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->ok);
    EXPECT_EQ(nothing->error, kArchiveDamagedError);
}

} // namespace
} // namespace tessaly

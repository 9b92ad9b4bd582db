/*
 * Checks officePackageText where its second argument is one limit on the extracted text. Archives
 * built in memory with makeZip and the word and openDocument wrappers are read, and the
 * DocumentText is compared: parts come out in reading order for word-processing, spreadsheet,
 * slide and OpenDocument packages, archives without an office marker give no value, and damaged,
 * malformed, entity-expanding or oversized content gives ok false with a matching error constant.
 */
#include "document/office_package_text.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

using testing::makeZip;
using testing::ZipEntries;

// Marks the word-processing, spreadsheet and slide packages; archives with neither this nor the
// mimetype entry give no value.
const std::pair<std::string, std::string> kContentTypes {"[Content_Types].xml", "<Types/>"};
const std::pair<std::string, std::string> kOdfMimetype {
    "mimetype", "application/vnd.oasis.opendocument.text"};
constexpr const char* kWordNamespace
    = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
constexpr const char* kOdfNamespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// Wraps body markup in a namespaced w:document and w:body root; also used for header, footer and
// footnote parts.
std::string word(const std::string& body)
{
    return std::string("<w:document ") + kWordNamespace + "><w:body>" + body + "</w:body></w:document>";
}

std::string openDocument(const std::string& body)
{
    return std::string("<office:document-content ") + kOdfNamespaces + "><office:body><office:text>" + body
        + "</office:text></office:body></office:document-content>";
}

TEST(OfficePackageText, ContentPartsInReadingOrder)
{
    struct Case {
        const char* name;
        ZipEntries entries;
        std::string text;
    };
    // Expected texts: entities decode to a&b@c, tab and break become a tab and a newline, deleted
    // text and field instructions vanish, the body precedes header, footer and footnotes, only the
    // hyperlink target is appended, slide 2 precedes slide 10, and three counted spaces become
    // three spaces.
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
    // ASSERT guards the dereference when a case gives no value; the error text is shown for a case
    // that is not ok.
    for (const Case& c : cases) {
        const std::string zip = makeZip(c.entries);
        const std::optional<DocumentText> document = officePackageText(zip);
        ASSERT_TRUE(document) << c.name;
        EXPECT_TRUE(document->ok) << c.name << ": " << document->error;
        EXPECT_EQ(document->text, c.text) << c.name;
    }
}

// Valid zips without an office marker give no value at all, as distinct from a DocumentText with
// an error.
TEST(OfficePackageText, ArchivesOfAnotherKindAreNotOfficeDocuments)
{
    EXPECT_FALSE(officePackageText(makeZip({{"readme.txt", "a@b.cd"}})));
    EXPECT_FALSE(officePackageText(makeZip({{"content.xml", "<x/>"}}))); // no OpenDocument mimetype
}

TEST(OfficePackageText, DamagedOrOversizedDocumentsGiveAnError)
{
    // Eight nested entities, each ten times the last, would give 10^8 characters; here expansion
    // is expected to end in the damaged error.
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
    // 2000 elements of a million spaces each would be 2*10^9 spaces from little markup.
    std::string spaces;
    for (int i = 0; i < 2000; ++i)
        spaces += "<text:s text:c=\"1000000\"/>";
    const std::string largeBody
        = word("<w:p><w:r><w:t>" + std::string(3'000'000, 'x') + "</w:t></w:r></w:p>");
    // The true argument stores the entry uncompressed, so the word can be found and changed in
    // place, which breaks its CRC.
    std::string corrupted
        = makeZip({kContentTypes, {"word/document.xml", word("<w:t>checksum</w:t>")}}, true);
    corrupted.replace(corrupted.find("checksum"), 8, "CHECKSUM");

    struct Case {
        const char* name;
        std::string zip;
        std::uint64_t limit;
        const char* error;
    };
    // Every case but the two limit ones uses kMaxArchiveText; those pass 1,000,000, which both the
    // three million characters and the counted spaces exceed.
    const Case cases[] = {
        {"not a zip archive", "PK\x03\x04 broken", kMaxArchiveText, kArchiveDamagedError},
        {"entry fails its checksum", corrupted, kMaxArchiveText, kArchiveDamagedError},
        {"malformed XML", makeZip({kContentTypes, {"word/document.xml", word("<w:t>x</w:p>")}}),
            kMaxArchiveText, kArchiveDamagedError},
        {"entity expansion", makeZip({kContentTypes, {"word/document.xml", billionLaughs}}), kMaxArchiveText,
            kArchiveDamagedError},
        {"decompressed past the limit", makeZip({kContentTypes, {"word/document.xml", largeBody}}), 1'000'000,
            kArchiveTooLargeError},
        {"spaces past the limit",
            makeZip({kOdfMimetype, {"content.xml", openDocument("<text:p>" + spaces + "</text:p>")}}),
            1'000'000, kArchiveTooLargeError},
    };
    // Each case must give a value that is not ok and carries exactly the expected error constant.
    for (const Case& c : cases) {
        const std::optional<DocumentText> document = officePackageText(c.zip, c.limit);
        ASSERT_TRUE(document) << c.name;
        EXPECT_FALSE(document->ok) << c.name;
        EXPECT_EQ(document->error, c.error) << c.name;
    }
}

} // namespace
} // namespace tessaly

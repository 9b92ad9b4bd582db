/*
 * Holds OfficeOpenXmlScanner, the streaming reader of Office Open XML parts, to the text and
 * status that the expat-based OfficeXmlText gives. Input is fed through readInChunks at several
 * chunk sizes, so every token is also met split, and each test compares the collected text and the
 * Ok, Malformed or TooMuchText status. A part given a document type declaration goes to expat
 * instead, and the tests use this to get the reference result for generated, repeated and crafted
 * parts. suits decides which parts the scanner may take, and officePackageText shows that the rest
 * are still read through the full parser.
 */
#include "document/office/office_open_xml_scanner.h"
#include "document/office/office_package_text.h"
#include "document/office/office_xml_text.h"
#include "document/zip_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tessaly {
namespace {

using Status = OfficeOpenXmlScanner::Status;

// Holds the status and text of one read, so that the scanner and the expat path can be compared
// whole.
struct Read {
    Status status;
    std::string text;
};

// Reads `xml` in chunks of `chunkSize` bytes, so every token is also met cut in two.
Read readInChunks(std::string_view xml, std::size_t chunkSize, std::uint64_t limit = 1 << 20)
{
    // The scanner is given read.text to append to, and limit caps how much text it may give.
    Read read {Status::Ok, {}};
    OfficeOpenXmlScanner scanner(read.text, limit);
    for (std::size_t at = 0; at < xml.size(); at += chunkSize) {
        // A false return from feed stops the feeding. finish still runs and reports the status, so
        // the text given before the fault is kept.
        if (!scanner.feed(xml.substr(at, chunkSize)))
            break;
    }
    read.status = scanner.finish();
    return read;
}

// Concatenates `times` copies of `group`; with zero or fewer it gives an empty string.
std::string repeated(std::string_view group, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += group;
    return all;
}

TEST(OfficeOpenXmlScanner, GivesTheTextWhereverTheChunksAreCut)
{
    struct Case {
        const char* name;
        std::string xml;
        std::string text;
    };
    // Raw line ends and those written as \r\n or \r become \n. w:tab gives a tab, and w:br and
    // each closed paragraph give a line end. Comments, instructions, deleted text and field
    // instructions are dropped, CDATA is kept literally, and only hyperlink relationships give
    // their decoded Target. The cell whose value is 42 has no t="str", so 42 is left out.
    const Case cases[] = {
        {"references, line ends, tabs and breaks",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<w:document xmlns:w=\"w\"><w:body>"
            "<w:p><w:r><w:t xml:space=\"preserve\">a&amp;b&#64;c&#x41;&lt;&gt;&quot;&apos;\r\nd\re</w:t>"
            "<w:tab/><w:t>f</w:t><w:br/><w:t>\xC3\xA9</w:t></w:r></w:p></w:body></w:document>",
            "a&b@cA<>\"'\nd\ne\tf\n\xC3\xA9\n"},
        {"comments, instructions and character data sections",
            "<w:document xmlns:w=\"w\"><!-- <w:t>not</w:t> --><?pi <w:t>x?><w:p><w:t><![CDATA[a<b>&amp;]]>"
            "</w:t><w:delText>gone</w:delText><w:instrText>HYPERLINK</w:instrText></w:p></w:document>",
            "a<b>&amp;\n"},
        {"attributes with '>' and quotes, and hyperlink targets decoded",
            "<Relationships xmlns=\"r\"><Relationship Id=\"a>b\" Type='http://x/hyperlink' "
            "Target=\"mailto:a@b.cd?subject=x&amp;y\" TargetMode=\"External\"/>"
            "<Relationship Type=\"http://x/styles\" Target=\"styles.xml\"/></Relationships>",
            "mailto:a@b.cd?subject=x&y\n"},
        {"shared strings without phonetic readings, string results only",
            "<sst><si><t>one</t><rPh sb=\"0\"><t>reading</t></rPh></si></sst>", "one\n"},
        {"cells", "<sheetData><row><c t=\"str\"><v>three</v></c><c><v>42</v></c></row></sheetData>",
            "three\n\n\n"},
    };
    for (const Case& c : cases) {
        // Chunks of 1 and 3 cut every token and reference at different places; the whole size
        // reads the part in one feed.
        for (const std::size_t chunkSize : {std::size_t {1}, std::size_t {3}, c.xml.size()}) {
            const Read read = readInChunks(c.xml, chunkSize);
            EXPECT_EQ(read.status, Status::Ok) << c.name << ", chunks of " << chunkSize;
            EXPECT_EQ(read.text, c.text) << c.name << ", chunks of " << chunkSize;
        }
    }
}

TEST(OfficeOpenXmlScanner, MalformedPartsAreRecognisedAndKeepTheTextBefore)
{
    struct Case {
        const char* name;
        std::string xml;
        std::string text;
    };
    // Each case must end Malformed while keeping the text given before the fault: &nbsp; stops the
    // text at "a", and input cut off mid-token counts as malformed at finish. In the repeated
    // group, the first </w:p> closes the paragraph and gives its line end, and the second </w:p>
    // then meets the open w:r.
    const Case cases[] = {
        {"end tag of another element", "<d><p><t>a</t></d>", "a"},
        {"unknown entity", "<d><p><t>a&nbsp;b</t></p></d>", "a"},
        {"character reference to nothing", "<d><t>a&#0;</t></d>", "a"},
        {"cut off in a tag", "<d><p><t>a</t></p><p", "a\n"},
        {"cut off in the text", "<d><p><t>abc", "abc"},
        {"cut off in a reference", "<d><t>a&am", "a"},
        {"text after the root", "<d><t>a</t></d>b", "a"},
        {"a second root", "<d/><d/>", ""},
        {"a declaration inside", "<d><t>a</t><!ENTITY x \"y\"></d>", "a"},
        {"nothing", "", ""},
        {"a tag in an attribute's place", "<d><t a=\"1\" <b>x</t></d>", ""},
        {"a repeated group closing an element opened before it",
            "<d xmlns:w=\"w\"><w:p>" + repeated("</w:p><w:r>", 1000) + "</d>", "\n"},
    };
    for (const Case& c : cases) {
        // 1 << 20 bytes exceeds every input here, so the second size feeds each part in one piece.
        for (const std::size_t chunkSize : {std::size_t {1}, std::size_t {1} << 20}) {
            const Read read = readInChunks(c.xml, chunkSize);
            EXPECT_EQ(read.status, Status::Malformed) << c.name << ", chunks of " << chunkSize;
            EXPECT_EQ(read.text, c.text) << c.name << ", chunks of " << chunkSize;
        }
    }
}

TEST(OfficeOpenXmlScanner, StopsAtTheTextLimit)
{
    // The 100 x's and the paragraph's line end make 101 characters: a limit of 50 is exceeded and
    // a limit of 101 is not, so the limit is inclusive.
    const std::string xml = "<d><p><t>" + std::string(100, 'x') + "</t></p></d>";
    EXPECT_EQ(readInChunks(xml, 7, 50).status, Status::TooMuchText);
    EXPECT_EQ(readInChunks(xml, 7, 101).status, Status::Ok);
}

// A tag far longer than a chunk is read once it is whole, without reading its start over and over.
TEST(OfficeOpenXmlScanner, ReadsATagLongerThanManyChunks)
{
    // 8 << 20 bytes of attribute value spans about 2048 chunks of 4096 bytes. Reading the tag
    // again from its start at each chunk would make the work grow with the square of its length.
    const std::string xml = "<d><p><t>a</t><x v=\"" + std::string(8 << 20, 'v') + "\"/></p></d>";
    const Read read = readInChunks(xml, 4096);
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.text, "a\n");
}

// Random parts of the elements that carry text, with references, line ends, sections of character
// data, comments and awkward attributes.
class PartGenerator {
public:
    // Builds one random part: an optional XML declaration, a root declaring the w and a prefixes,
    // and zero to four elements.
    std::string part()
    {
        std::string xml = pick(2) ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" : "";
        xml += "<root xmlns:w=\"w\" xmlns:a=\"a\">";
        for (int i = pick(5); i > 0; --i)
            element(xml, 0);
        return xml + "</root>";
    }

private:
    // The value is uniform from 0 to count - 1, so pick(2) is a coin toss and pick(n) == 0 happens
    // one time in n.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    void text(std::string& out)
    {
        // The pieces cover entity and character references, every line-end form, CDATA, comments,
        // instructions, a non-ASCII character and a bare '>', all of which text may hold.
        static const char* const pieces[] = {"ab", "c@d.ef", "&amp;", "&lt;", "&#64;", "&#x263A;", "\r\n",
            "\r", "\n", " ", "\t", "<![CDATA[x<y&]]>", "<!-- c -->", "<?pi x?>", "\xC3\xA9", ">"};
        for (int i = pick(4); i > 0; --i)
            out += pieces[pick(std::size(pieces))];
    }

    // Writes one element whose name is drawn from those that carry or shape text. Past depth 4, or
    // one time in four, the element is written empty, which bounds the recursion.
    void element(std::string& out, int depth)
    {
        static const char* const names[] = {"w:p", "w:r", "w:t", "t", "v", "c", "rPh", "si", "row", "w:tc",
            "w:tr", "a:t", "w:tab", "w:br", "w:delText", "Relationship"};
        const std::string name = names[pick(std::size(names))];
        std::string tag = "<" + name;
        if (name == "c" && pick(2))
            tag += pick(2) ? " t=\"str\"" : " t='s'";
        // Relationship targets hold an escaped ampersand, a line end and a tab, so both readers
        // must decode and normalise attribute values the same way.
        if (name == "Relationship")
            tag += std::string(pick(2) ? " Type=\"http://x/hyperlink\"" : " Type=\"http://x/styles\"")
                + " Target=\"mailto:a&amp;b@c.de\r\n?x\ty\"";
        // A '>' and a double quote inside quoted values check that the tag's end is found only
        // outside quotes.
        if (pick(3) == 0)
            tag += " q=\"a>b\" r='\"'";
        if (depth > 4 || pick(4) == 0) {
            out += tag + (pick(2) ? "/>" : " />");
            return;
        }
        out += tag + ">";
        for (int i = pick(4); i > 0; --i) {
            if (pick(2))
                text(out);
            else
                element(out, depth + 1);
        }
        // One closing tag in four has a space before '>', which an end tag may carry.
        out += "</" + name + (pick(4) == 0 ? " >" : ">");
    }

    // A fixed seed makes the generated parts the same on every run, so a failure can be repeated.
    std::mt19937 random_ {2024};
};

// The text of a part as OfficeXmlText gives it, fed in two chunks cut at `cut`.
std::string officeXmlText(std::string_view xml, std::size_t cut)
{
    // The part is fed in two pieces cut at `cut`, under a 1 << 20 limit that no part here reaches.
    // A status other than Ok fails the calling test.
    std::string text;
    OfficeXmlText part(OfficeXmlDialect::OfficeOpenXml, text, 1 << 20);
    part.feed(xml.substr(0, cut));
    part.feed(xml.substr(cut));
    EXPECT_EQ(part.finish(), OfficeXmlText::Status::Ok) << xml;
    return text;
}

TEST(OfficeOpenXmlScanner, GivesWhatTheFullParserGivesOnGeneratedParts)
{
    PartGenerator generator;
    std::mt19937 random(7);
    // The plain part goes to the scanner, cut at a random point. The same part with a document
    // type declaration goes to expat whole, and the two texts must match.
    for (int i = 0; i < 3000; ++i) {
        const std::string xml = generator.part();
        // A document type declaration, which declares nothing here, sends the part to expat.
        const std::size_t rootAt = xml.find("<root");
        // The declaration goes before <root and after any XML declaration, where a document type
        // declaration must stand.
        const std::string forExpat = xml.substr(0, rootAt) + "<!DOCTYPE root>" + xml.substr(rootAt);
        const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, xml.size())(random);
        ASSERT_EQ(officeXmlText(xml, cut), officeXmlText(forExpat, forExpat.size())) << xml;
    }
}

// Long runs of a token or a group of tokens repeated byte for byte, the shape of a part made to be
// slow, give the same text as token by token reading, whatever the tokens do and wherever the
// chunks cut the run.
TEST(OfficeOpenXmlScanner, GivesWhatTheFullParserGivesOnRepeatedTokens)
{
    struct Case {
        const char* head;
        const char* repeated;
        const char* tail;
    };
    // Each group is repeated 20000 times between a head and a tail inside <d>. The groups mix
    // empty and filled elements, line ends, references and closings, so any shortcut the scanner
    // takes over a repeat must give what token-by-token reading gives.
    const Case cases[] = {
        {"<w:body>", "<w:p/>", "</w:body>"},
        {"<w:p>", "<w:p />\r\n", "<w:p/>\r</w:p>"},
        {"<w:p><w:r><w:t>", "<w:tab/>a&amp;b\r\n\r", "\n</w:t></w:r></w:p>"},
        {"<w:t>", "<![CDATA[x&]]>", "</w:t>"},
        {"<w:p>", "<!-- c -->", "<w:br/><w:cr/></w:p>"},
        {"<row>", "<c t=\"str\"/>", "<c t=\"str\"><v>x</v></c></row>"},
        {"<si><rPh>", "<t/>", "</rPh><t>a</t></si>"},
        {"", "<Relationship Type=\"http://x/hyperlink\" Target=\"a@b.cd\"/>", ""},
        {"<w:body>", "<w:p></w:p>", "</w:body>"},
        {"<w:body>", "<w:p><w:r/></w:p>", "<w:p/></w:body>"},
        {"<w:body>", "<w:p><w:r><w:t></w:t></w:r></w:p>", "</w:body>"},
        {"<w:body>", "<w:p><w:r><w:t>a\r</w:t><w:tab/></w:r></w:p>\n", "</w:body>"},
        {"<w:t>", "<w:br/>x<w:cr/>\r", "\n</w:t>"},
        {"<row>", "<c t=\"str\"><v>x</v></c><c><v>1</v></c>", "</row>"},
        {"<si><t>", "</t><rPh><t>a</t></rPh><t>", "</t></si>"},
        // Groups that end at the depth they started but close an element opened before them.
        {"<a>", "</a><a>", "</a>"},
        {"<a>", "</a><b></b><a>", "</a>"},
        {"<w:t>", "</w:t><w:t>\r", "</w:t>"},
    };
    for (const Case& c : cases) {
        const std::string xml
            = std::string("<d xmlns:w=\"w\">") + c.head + repeated(c.repeated, 20000) + c.tail + "</d>";
        const std::string forExpat = "<!DOCTYPE d>" + xml;
        const std::string expected = officeXmlText(forExpat, forExpat.size());
        // Chunks of 7 cut the repeats at shifting points, 4096 cuts the long run into blocks, and
        // the whole size reads the part at once.
        for (const std::size_t chunkSize : {std::size_t {7}, std::size_t {4096}, xml.size()}) {
            const Read read = readInChunks(xml, chunkSize);
            EXPECT_EQ(read.status, Status::Ok) << c.repeated << ", chunks of " << chunkSize;
            EXPECT_EQ(read.text, expected) << c.repeated << ", chunks of " << chunkSize;
        }
    }
}

// A run that crosses the text limit stops where token by token reading stops: at the first piece
// of text that no longer fits whole, also when the limit falls on the end of a repeat.
TEST(OfficeOpenXmlScanner, StopsAtTheTextLimitInARunOfRepeats)
{
    struct Case {
        const char* repeated;
        std::string text;
    };
    // With a limit of 1000: "\tab" is 3 characters, so 333 repeats give 999 and the next tab
    // reaches 1000, leaving no room for "ab". "ab\n" stops after 333 repeats because the next "ab"
    // would reach 1001. "\tab\n" is 4 characters, so 250 repeats fill exactly 1000 and the next
    // tab does not fit.
    const Case cases[] = {
        {"<w:tab/>ab", repeated("\tab", 333) + "\t"},
        {"<w:p><w:r><w:t>ab</w:t></w:r></w:p>", repeated("ab\n", 333)},
        {"<w:p><w:r><w:tab/><w:t>ab</w:t></w:r></w:p>", repeated("\tab\n", 250)},
    };
    for (const Case& c : cases) {
        const std::string xml = "<d xmlns:w=\"w\"><w:t>" + repeated(c.repeated, 1000) + "</w:t></d>";
        for (const std::size_t chunkSize : {std::size_t {4096}, xml.size()}) {
            const Read read = readInChunks(xml, chunkSize, 1000);
            EXPECT_EQ(read.status, Status::TooMuchText) << c.repeated << ", chunks of " << chunkSize;
            EXPECT_EQ(read.text, c.text) << c.repeated << ", chunks of " << chunkSize;
        }
    }
}

// The text and status of a part as the full XML parser gives them: a document type declaration in
// the first chunk sends a part to it.
Read fullParserRead(std::string xml)
{
    // Only a part without a document type gets one, placed after an XML declaration if it starts
    // with one, so the part goes to expat.
    if (xml.find("<!DOCTYPE") == std::string::npos) {
        const std::size_t afterDeclaration = xml.starts_with("<?xml") ? xml.find("?>") + 2 : 0;
        xml.insert(afterDeclaration, "<!DOCTYPE d>");
    }
    Read read {Status::Ok, {}};
    OfficeXmlText part(OfficeXmlDialect::OfficeOpenXml, read.text, 1 << 20);
    part.feed(xml);
    // Each OfficeXmlText status is mapped to the scanner status of the same name, so both sides
    // compare through one Read.
    switch (part.finish()) {
    case OfficeXmlText::Status::Ok:
        read.status = Status::Ok;
        break;
    case OfficeXmlText::Status::Malformed:
        read.status = Status::Malformed;
        break;
    case OfficeXmlText::Status::TooMuchText:
        read.status = Status::TooMuchText;
        break;
    }
    return read;
}

// Where the scanner and an XML parser could part: each part gives the scanner what it gives expat,
// status and text, wherever the chunks are cut.
TEST(OfficeOpenXmlScanner, GivesWhatTheFullParserGivesOnCraftedParts)
{
    constexpr const char* kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    struct Case {
        const char* name;
        std::string xml;
        Status status;
        std::string text; // what both give
    };
    // Each status and text is what expat gives. The scanner must follow it on references past
    // U+10FFFF or too long for an integer, on a document type after or inside the root, and on
    // namespace prefixes that are declared late in a tag, bound nowhere, out of scope or
    // malformed.
    const Case cases[] = {
        {"line ends in a character data section", "<d><t><![CDATA[a\r\nb\rc\n\r]]>\nd</t></d>", Status::Ok,
            "a\nb\nc\n\n\nd"},
        {"references with more than eight digits", "<d><t>&#0000000064;&#x00000000041;</t></d>", Status::Ok,
            "@A"},
        {"a reference past the last character", "<d><t>a&#1114112;</t></d>", Status::Malformed, "a"},
        {"a reference that overflows", "<d><t>a&#99999999999999999999;</t></d>", Status::Malformed, "a"},
        {"a hexadecimal reference that overflows", "<d><t>a&#x100000000000041;</t></d>", Status::Malformed,
            "a"},
        {"a document type after the root", "<d><p><t>a</t></p></d><!DOCTYPE d>", Status::Malformed, "a\n"},
        {"a document type inside the root", "<d><p><t>a</t></p><!DOCTYPE d><t>b</t></d>", Status::Malformed,
            "a\n"},
        {"a prefix bound to the text's namespace",
            std::string("<w:d xmlns:w=\"") + kWordNamespace + "\"><w:p><x:t xmlns:x=\"" + kWordNamespace
                + "\">a</x:t></w:p></w:d>",
            Status::Ok, "a\n"},
        {"a prefix bound to another namespace", "<d xmlns:x=\"urn:other\"><x:p><x:t>a</x:t></x:p></d>",
            Status::Ok, "a\n"},
        {"the xml prefix, bound without a declaration", "<d><t xml:space=\"preserve\"> a </t></d>",
            Status::Ok, " a "},
        {"a prefix declared after its use in the same tag",
            "<d><p><x:t y:a=\"1\" xmlns:y=\"u\" xmlns:x=\"v\">a</x:t></p></d>", Status::Ok, "a\n"},
        {"an element prefix bound nowhere", "<d><p><t>a</t></p><x:t>b</x:t></d>", Status::Malformed, "a\n"},
        {"an attribute prefix bound nowhere", "<d><p><t>a</t></p><t y:a=\"1\">b</t></d>", Status::Malformed,
            "a\n"},
        {"a prefix used after its element closed",
            "<d><p xmlns:x=\"u\"><x:t>a</x:t></p><p><x:t>b</x:t></p></d>", Status::Malformed, "a\n"},
        {"a name with two colons", "<d xmlns:a=\"u\"><p><t>a</t></p><a:b:t>b</a:b:t></d>", Status::Malformed,
            "a\n"},
        {"an attribute name with two colons", "<d xmlns:a=\"u\"><p><t>a</t></p><t a:b:c=\"1\">b</t></d>",
            Status::Malformed, "a\n"},
        {"an empty prefix", "<d><p><t>a</t></p><:t>b</:t></d>", Status::Malformed, "a\n"},
        {"an empty local name", "<d xmlns:x=\"u\"><p><t>a</t></p><x:>b</x:></d>", Status::Malformed, "a\n"},
        // Long attribute values, which the scanner passes over unless it reads them.
        {"a long namespace value", "<d xmlns:x=\"" + std::string(100'000, 'u') + "\"><p><x:t>a</x:t></p></d>",
            Status::Ok, "a\n"},
        {"a long value holding the other quote",
            "<d><p a='" + std::string(100'000, '"') + "'><t>a</t></p></d>", Status::Ok, "a\n"},
        {"a long hyperlink target",
            "<Relationships><Relationship Type=\"http://x/hyperlink\" Target=\"mailto:"
                + std::string(100'000, 'a') + "@b.cd\"/></Relationships>",
            Status::Ok, "mailto:" + std::string(100'000, 'a') + "@b.cd\n"},
        {"a long value never closed", "<d><p><t>a</t></p><p a=\"" + std::string(100'000, 'v'),
            Status::Malformed, "a\n"},
        {"a prefix declared with no namespace", "<d><p><t>a</t></p><p xmlns:x=\"\"><t>b</t></p></d>",
            Status::Malformed, "a\n"},
    };
    // Each case first checks that expat gives the listed result, then that the scanner matches
    // expat at chunks of 1 and 5 and at the whole part.
    for (const Case& c : cases) {
        const Read parsed = fullParserRead(c.xml);
        EXPECT_EQ(parsed.status, c.status) << c.name << ", expat";
        EXPECT_EQ(parsed.text, c.text) << c.name << ", expat";
        for (const std::size_t chunkSize : {std::size_t {1}, std::size_t {5}, c.xml.size()}) {
            const Read read = readInChunks(c.xml, chunkSize);
            EXPECT_EQ(read.status, parsed.status) << c.name << ", chunks of " << chunkSize;
            EXPECT_EQ(read.text, parsed.text) << c.name << ", chunks of " << chunkSize;
        }
    }
}

// A token megabytes long (an attribute, a comment) fed in small chunks gives the text around it,
// through the full parser (a document type sends an Office Open XML part there; OpenDocument always
// goes there) as through the scanner. The full parser used to read such a token again from its start
// with every chunk.
TEST(OfficeOpenXmlScanner, ALongTokenInSmallChunksGivesTheTextAroundIt)
{
    // 2 << 20 bytes of filler, so with 1024-byte chunks each long token spans about 2048 feeds.
    const std::string filler(2 << 20, 'x');
    struct Case {
        OfficeXmlDialect dialect;
        std::string xml;
        std::string text;
    };
    // The Word part puts a long attribute and a long comment between its paragraphs; the copy with
    // a document type sends the same text through expat.
    const std::string word = "<w:document xmlns:w=\"w\"><w:p><w:t>before@a.example</w:t></w:p><w:p w:x=\""
        + filler + "\"><w:t>after@b.example</w:t></w:p><!--" + filler
        + "--><w:p><w:t>last@c.example</w:t></w:p></w:document>";
    const std::string odf
        = "<office:document-content xmlns:office=\"o\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><text:p>before@a.example</text:p>"
          "<text:p text:x=\""
        + filler + "\">after@b.example</text:p></office:document-content>";
    // A link too long to be read: no part of it is taken for an address.
    const std::string longLink
        = "<office:document-content xmlns:office=\"o\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><text:p>before@a.example <text:a "
          "xlink:href=\"mailto:"
        + filler + "@long.example\">write</text:a></text:p></office:document-content>";
    const Case cases[] = {
        {OfficeXmlDialect::OfficeOpenXml, word, "before@a.example\nafter@b.example\nlast@c.example\n"},
        {OfficeXmlDialect::OfficeOpenXml, "<!DOCTYPE d>" + word,
            "before@a.example\nafter@b.example\nlast@c.example\n"},
        {OfficeXmlDialect::OpenDocument, odf, "before@a.example\nafter@b.example\n"},
        {OfficeXmlDialect::OpenDocument, longLink, "before@a.example write\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        OfficeXmlText part(c.dialect, text, 1 << 20);
        // Each feed must succeed; a false return would mean that the long token was refused.
        for (std::size_t at = 0; at < c.xml.size(); at += 1024)
            ASSERT_TRUE(part.feed(std::string_view(c.xml).substr(at, 1024))) << c.xml.substr(0, 30);
        EXPECT_EQ(part.finish(), OfficeXmlText::Status::Ok) << c.xml.substr(0, 30);
        EXPECT_EQ(text, c.text) << c.xml.substr(0, 30);
    }
}

TEST(OfficeOpenXmlScanner, LeavesDeclaredEntitiesAndOtherEncodingsToTheFullParser)
{
    // The scanner takes UTF-8 parts, whether declared or marked by a byte order mark. It leaves
    // ISO-8859-1, UTF-16 and an internal subset declaring entities to the full parser.
    EXPECT_TRUE(OfficeOpenXmlScanner::suits("<?xml version=\"1.0\" encoding=\"utf-8\"?><w:document/>"));
    EXPECT_TRUE(OfficeOpenXmlScanner::suits("\xEF\xBB\xBF<w:document/>"));
    EXPECT_FALSE(OfficeOpenXmlScanner::suits("<?xml version='1.0' encoding='ISO-8859-1'?><w:document/>"));
    EXPECT_FALSE(OfficeOpenXmlScanner::suits("\xFF\xFE<\0?\0"));
    EXPECT_FALSE(OfficeOpenXmlScanner::suits("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY at \"@\">]><d/>"));

    // Such parts still give their text, through the full parser.
    const std::pair<std::string, std::string> contentTypes {"[Content_Types].xml", "<Types/>"};
    // The Latin-1 byte \xF6 must come out as the two-byte UTF-8 sequence in the expected text, and
    // &at; as the "@" that the subset declares.
    const std::string latin1
        = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d><p><t>Z\xF6\x65</t></p></d>";
    const std::string entity
        = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY at \"@\">]><d><p><t>a&at;b.cd</t></p></d>";
    for (const auto& [xml, text] :
        {std::pair {latin1, std::string("Z\xC3\xB6\x65\n")}, {entity, "a@b.cd\n"}}) {
        // A zip holding a content types part and word/document.xml is read through
        // officePackageText, so the whole package path is used and not the scanner alone.
        const std::optional<DocumentText> document
            = officePackageText(testing::makeZip({contentTypes, {"word/document.xml", xml}}));
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->ok) << document->error;
        EXPECT_EQ(document->text, text);
    }
}

} // namespace
} // namespace tessaly

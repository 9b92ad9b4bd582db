#include "document/archive_builder.h"
#include "document/document_fixtures.h"
#include "document/document_loader.h"
#include "document/file_descriptor.h"
#include "document/mail/header_budget.h"
#include "engine/address_recognizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tessaly {
namespace {

using testing::TemporaryFolder;
using ::testing::UnorderedElementsAreArray;

std::vector<std::string> addressesIn(std::string_view text)
{
    std::vector<std::string> found;
    for (const std::string_view address : findAddresses(text))
        found.emplace_back(address);
    return found;
}

std::set<std::string> distinct(const std::vector<std::string>& addresses)
{
    return {addresses.begin(), addresses.end()};
}

const std::vector<std::string> kPdfLetterAddresses = {"header.contact@example.net", "alice.smith@example.com",
    "zoe.mueller@example.de", "ar.clerk@acme-widgets.example.net", "bob_jones@mail.example.org"};

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each fixture holds addresses that only decoding shows; none is invented from what a reader
// does not see (attributes, comments, scripts, cells run together).
TEST(MailAndWebDocuments, DecodingFindsWhatAReaderSees)
{
    struct Case {
        const char* file;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        // An encoded-word subject, an address cut by a soft line break, "=40" for the @.
        {"mail-quoted-printable.eml",
            {"list-bounces@example.org", "helpdesk@example.org", "customers@example.org",
                "support@example.com", "billing.desk@accounts.example.com", "complaints@example.net"}},
        // A forward in a base64 text part, an attached message with a base64 body, an attached PDF.
        {"mail-forwarded-attachments.eml",
            joined({"kim@example.org", "team@example.org", "fwd-1@example.org", "ines@partner.example.org",
                       "jorge.alba@partner.example.org", "contracts@partner.example.org",
                       "lena.berg@partner.example.org", "ines.ortiz@partner.example.org"},
                kPdfLetterAddresses)},
        // A boundary parameter without its semicolon: the parts are found by their delimiters.
        {"mail-malformed-boundary.eml",
            {"pat@example.org", "team@example.org", "pat.quinn@example.org", "rosa@example.org"}},
        // ">From " quoting in a body neither ends the message nor hides the messages after it.
        {"mailbox-quoted-from.mbox",
            {"alice@example.org", "list@example.org", "bob@example.org", "carol@example.org",
                "treasurer@example.org", "minutes.keeper@example.org", "nora.quist@example.org",
                "oscar.reyes@example.org"}},
        {"page-obfuscated.html",
            {"style.rule@example.org", "plain.attribute@example.org", "maintainer@example.org",
                "press@example.com", "sales@example.net", "ivan@example.org", "kai@example.org"}},
    };
    for (const Case& c : cases) {
        const DocumentText document = loadDocumentText((testing::documentFixtures() / c.file).string());
        ASSERT_TRUE(document.ok) << c.file << ": " << document.error;
        EXPECT_THAT(distinct(addressesIn(document.text)), UnorderedElementsAreArray(c.addresses)) << c.file;
        EXPECT_TRUE(document.warning.empty()) << c.file;
    }
}

TEST(MailAndWebDocuments, TheFilesOwnTextComesFirstUnchanged)
{
    // Everything a scan of the bytes finds is found first and in the same order.
    for (const char* file :
        {"mail-quoted-printable.eml", "mailbox-quoted-from.mbox", "page-obfuscated.html"}) {
        const std::string bytes = testing::readFile(testing::documentFixtures() / file);
        const DocumentText document = loadDocumentText((testing::documentFixtures() / file).string());
        ASSERT_TRUE(document.ok) << file;
        EXPECT_EQ(document.text.substr(0, bytes.size() + 1), bytes + "\n") << file;
    }
    // The mailbox's quoting is undone in the decoded text only.
    const DocumentText mailbox
        = loadDocumentText((testing::documentFixtures() / "mailbox-quoted-from.mbox").string());
    EXPECT_NE(mailbox.text.find("\n>From the desk"), std::string::npos);
    EXPECT_NE(mailbox.text.find("\nFrom the desk"), std::string::npos);
    EXPECT_NE(mailbox.text.find("\n>From twice quoted"), std::string::npos);
}

TEST(MailAndWebDocuments, MessagesAreToldByContentNotByName)
{
    TemporaryFolder folder;
    const std::string message = testing::readFile(testing::documentFixtures() / "mail-quoted-printable.eml");
    const DocumentText renamed = loadDocumentText(folder.write("notes.txt", message));
    EXPECT_THAT(addressesIn(renamed.text), ::testing::Contains("complaints@example.net"));

    // Text that only resembles a header or a mailbox is read as it is.
    for (const std::string content : {"From the author: a=40b.cd\n\nbody", "Subject: one field\n\na=40b.cd",
             "Note: x\nTo do: a=40b.cd\n", "From me\nnot a header\n"}) {
        const DocumentText document = loadDocumentText(folder.write("plain.eml", content));
        EXPECT_EQ(document.text, content);
    }
}

TEST(MailAndWebDocuments, UuencodedFilesAndNestedDocumentsAreRead)
{
    TemporaryFolder folder;
    const std::string path = folder.write("uu.eml",
        "From: a@example.org\nTo: b@example.org\nSubject: file\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
        "--b\nContent-Type: text/plain\n\nThe file follows.\n"
        "begin 644 contact.txt\n>0V]N=&%C=#H@=6UA+G9O<W- 97AA;7!L92YO<F<*\n`\nend\n"
        "Bye.\n"
        "--b\nContent-Type: text/rtf\n\n{\\rtf1\\ansi Write to rtf.part\\'40example.org.}\n--b--\n");
    const std::vector<std::string> found = addressesIn(loadDocumentText(path).text);
    EXPECT_THAT(found, ::testing::Contains("uma.voss@example.org"));
    EXPECT_THAT(found, ::testing::Contains("rtf.part@example.org"));
}

// A scanned card attached to a message is read by OCR, as the picture alone would be, and only
// when the load reads by OCR.
TEST(MailAndWebDocuments, AnAttachedPictureIsReadAsTheLoadReadsPictures)
{
    const std::string picture = testing::readFile(testing::documentFixtures() / "scans" / "card.png");
    std::string message = "From: a@example.org\nSubject: card\nMIME-Version: 1.0\n"
                          "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                          "--b\nContent-Type: text/plain\n\nThe card is attached.\n"
                          "--b\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\n";
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        const auto byte = [&](std::size_t at) {
            return at < picture.size() ? static_cast<unsigned char>(picture[at]) : 0u;
        };
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (std::size_t digit = 0; digit < 4; ++digit)
            message += i + digit <= picture.size() ? kDigits[(group >> (18 - 6 * digit)) & 63] : '=';
        if (i % 57 == 54)
            message += '\n';
    }
    message += "\n--b--\n";
    TemporaryFolder folder;
    const std::string path = folder.write("card.eml", message);

    EXPECT_THAT(addressesIn(loadDocumentText(path).text), ::testing::Contains("farid.novak@example.com"));
    LoadOptions withoutOcr;
    withoutOcr.readByOcr = false;
    EXPECT_THAT(addressesIn(loadDocumentText(path, withoutOcr).text),
        ::testing::Not(::testing::Contains("farid.novak@example.com")));
}

// A decoy hidden inside an address by the page's sheet is read neither from a web page nor from the
// HTML part of a message.
TEST(MailAndWebDocuments, HiddenDecoysAreNotReadIntoAddresses)
{
    const std::string page = "<html><head><style>.d { display: none }</style></head><body>"
                             "<p>Write to jo<span class=\"d\">xyz</span>hn@example.org or "
                             "an<b style=\"display:none\">xyz</b>na@example.org</p></body></html>";
    TemporaryFolder folder;
    const std::string message = "From: a@example.net\nSubject: contacts\nMIME-Version: 1.0\n"
                                "Content-Type: multipart/alternative; boundary=\"b\"\n\n"
                                "--b\nContent-Type: text/html; charset=utf-8\n\n"
        + page + "\n--b--\n";
    for (const std::string& path : {folder.write("page.html", page), folder.write("message.eml", message)}) {
        const std::vector<std::string> found = addressesIn(loadDocumentText(path).text);
        EXPECT_THAT(found, ::testing::IsSupersetOf({"john@example.org", "anna@example.org"})) << path;
        EXPECT_THAT(found, ::testing::Not(::testing::Contains(::testing::HasSubstr("xyz")))) << path;
    }
}

TEST(MailAndWebDocuments, DecodedTextPastTheLimitIsLeftOutAndSaidSo)
{
    const std::string path = (testing::documentFixtures() / "mailbox-quoted-from.mbox").string();
    const std::string bytes = testing::readFile(path);
    LoadOptions options;
    options.maxDecodedText = 300;
    const DocumentText limited = loadDocumentText(path, options);
    ASSERT_TRUE(limited.ok);
    EXPECT_EQ(limited.warning, kDecodedTextTooLargeWarning);
    // The file's own text is kept whole; the decoded text stops before the piece that did not fit.
    EXPECT_TRUE(limited.text.starts_with(bytes));
    EXPECT_LE(limited.text.size(), bytes.size() + 1 + 300);
    EXPECT_THAT(addressesIn(limited.text), ::testing::Not(::testing::Contains("oscar.reyes@example.org")));

    options.maxDecodedText = 10;
    const DocumentText page
        = loadDocumentText((testing::documentFixtures() / "page-obfuscated.html").string(), options);
    EXPECT_EQ(page.warning, kDecodedTextTooLargeWarning);
}

// What a load hands over, piece by piece.
class RecordingSink final : public DocumentTextSink {
public:
    void beginPart(std::string_view name) override
    {
        parts.emplace_back(name);
        text.push_back('\n'); // as a whole load joins parts: no address runs across them
    }
    void append(std::string_view piece) override
    {
        text.append(piece);
        pieces.emplace_back(piece);
    }

    std::vector<std::string> parts;
    std::string text;
    std::vector<std::string> pieces;
};

std::string crlf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// A mailbox read into a sink gives a whole load's text in the same order, but message by message:
// its own text, then each message's decoded text as soon as the message is read, so that the
// decoded text of the whole mailbox is never held.
TEST(MailAndWebDocuments, AMailboxIsHandedOnMessageByMessageInTheOrderOfItsWholeText)
{
    const std::string fixture = testing::readFile(testing::documentFixtures() / "mailbox-quoted-from.mbox");
    // A fourth message whose attachment cannot be read: the warning names it either way.
    const std::string troubled = fixture
        + "From dave@example.org Mon Oct  7 13:00:00 2024\nFrom: Dave <dave@example.org>\n"
          "Subject: report\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\nThe report is attached, ask dave.x@example.org.\n"
          "--b\nContent-Type: application/pdf; name=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\n"
          "JVBERi0xLjQKZGFtYWdlZCBiZXlvbmQgcmVwYWlyCg==\n--b--\n";
    const std::uint64_t decodedSize = documentTextFromBytes(fixture).text.size() - fixture.size() - 1;
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t maxDecodedText;
        std::size_t messages; // each one's decoded text a piece of its own; 0: not counted
    };
    const Case cases[] = {
        {"mailbox", fixture, LoadOptions {}.maxDecodedText, 3},
        {"after a byte-order mark", "\xEF\xBB\xBF" + fixture, LoadOptions {}.maxDecodedText, 3},
        {"with an unreadable attachment", troubled, LoadOptions {}.maxDecodedText, 4},
        // Cut in a later message, and at its very end: the messages handed on count to the limit.
        {"past its decoded limit", fixture, decodedSize / 2, 0},
        {"one byte short of its decoded text", fixture, decodedSize - 1, 0},
        {"with a From line that starts no message",
            fixture + "From here on, all goes to erin@example.org.\nthanks\n", LoadOptions {}.maxDecodedText,
            0},
        {"ending without a line break",
            troubled
                + "From z@example.org Tue Oct  8 09:00:00 2024\nFrom: z@example.org\nSubject: q\n\nask "
                  "q@example.org",
            LoadOptions {}.maxDecodedText, 0},
        {"with CRLF line ends", crlf(troubled), LoadOptions {}.maxDecodedText, 0},
    };
    for (const Case& c : cases) {
        LoadOptions options;
        options.maxDecodedText = c.maxDecodedText;
        const DocumentText whole = documentTextFromBytes(c.bytes, options);
        ASSERT_TRUE(whole.ok) << c.what;
        RecordingSink sink;
        const DocumentText streamed = documentTextFromBytes(c.bytes, options, sink);
        ASSERT_TRUE(streamed.ok) << c.what;
        EXPECT_EQ(sink.text, "\n" + whole.text) << c.what;
        EXPECT_EQ(streamed.warning, whole.warning) << c.what;
        EXPECT_TRUE(streamed.text.empty()) << c.what;
        EXPECT_EQ(sink.parts, std::vector<std::string> {""}) << c.what;
        if (c.messages > 0) {
            EXPECT_EQ(sink.pieces.size(), 2 + c.messages) << c.what; // own text, its line end, messages
        }
        // Read from its file, a block at a time, a "From " line cut anywhere.
        const FileDescriptor file(::memfd_create("mailbox", MFD_CLOEXEC));
        ASSERT_EQ(::write(file.get(), c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        for (const std::size_t block :
            {std::size_t {1}, std::size_t {7}, std::size_t {4096}, std::size_t {1} << 20}) {
            RecordingSink read;
            const DocumentText fromFile = streamMailboxFile(file.get(), options, read, block);
            ASSERT_TRUE(fromFile.ok) << c.what << ", blocks of " << block;
            EXPECT_EQ(read.text, "\n" + whole.text) << c.what << ", blocks of " << block;
            EXPECT_EQ(fromFile.warning, whole.warning) << c.what << ", blocks of " << block;
        }
    }
    EXPECT_FALSE(documentTextFromBytes(troubled).warning.empty());

    // The same mailbox compressed, or a member of an archive, goes the same way.
    const DocumentText whole = documentTextFromBytes(troubled);
    RecordingSink compressed;
    const DocumentText gz
        = documentTextFromBytes(testing::compressBytes("gzip", troubled), LoadOptions {}, compressed);
    EXPECT_EQ(compressed.text, "\n" + whole.text);
    EXPECT_EQ(gz.warning, whole.warning);
    EXPECT_EQ(compressed.pieces.size(), 2u + 4u);
    RecordingSink archived;
    const DocumentText tar
        = documentTextFromBytes(testing::buildArchive({"ustar", "", "", ""},
                                    {{"box.mbox", troubled}, {"after.txt", "after.box@example.org\n"}}),
            LoadOptions {}, archived);
    EXPECT_EQ(archived.parts, (std::vector<std::string> {"box.mbox", "after.txt"}));
    EXPECT_EQ(archived.text, "\n" + whole.text + "\nafter.box@example.org\n");
    EXPECT_EQ(tar.warning, "box.mbox: " + whole.warning);
}

// A header field past its budget is cut at a blank, in the message's own header, a part's and an
// attached message's: never inside an address, which would give a shorter one the field does not
// hold ("a@example.co" for "a@example.com").
TEST(MailAndWebDocuments, AFieldPastItsBudgetIsCutBetweenWords)
{
    const std::string before = "Subject: ";
    const std::string filler(
        kMostHeaderFieldBytes - before.size() - std::string(" a@example.co").size(), 'x');
    const std::string field = before + filler + " a@example.com and more words\n";
    const std::string ownHeader = "From: b@example.org\nTo: c@example.org\n" + field + "\nbody\n";
    const std::string partHeader = "From: b@example.org\nTo: c@example.org\nMIME-Version: 1.0\n"
                                   "Content-Type: multipart/mixed; boundary=\"cut\"\n\n--cut\n"
                                   "Content-Type: text/plain\n"
        + field + "\nbody\n--cut--\n";
    TemporaryFolder folder;
    for (const std::string& message : {ownHeader, partHeader}) {
        const std::string path = folder.write("cut.eml", message);
        const DocumentText document = loadDocumentText(path);
        ASSERT_TRUE(document.ok);
        EXPECT_EQ(distinct(addressesIn(document.text)),
            (std::set<std::string> {"a@example.com", "b@example.org", "c@example.org"}));
        EXPECT_EQ(document.warning, kHeaderFieldCutWarning);
    }

    // A mailbox whose every message has such a field says so once.
    std::string mailbox;
    for (int i = 0; i < 3; ++i)
        mailbox += "From x@example.org Mon Jan  1 00:00:00 2024\n" + ownHeader + "\n";
    EXPECT_EQ(loadDocumentText(folder.write("cut.mbox", mailbox)).warning, kHeaderFieldCutWarning);
}

} // namespace
} // namespace tessaly

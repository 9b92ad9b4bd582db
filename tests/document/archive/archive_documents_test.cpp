/*
 * Builds archives, compressed files and mail messages in memory with the test helpers. It feeds
 * them to loadDocumentText, through a temporary folder, or to documentTextFromBytes, and compares
 * the addresses found. The expected addresses come from loading each fixture document on its own.
 * Nested archives exercise the unpacking budget: the ratio, total size, member count and depth
 * limits of UnpackLimits stop the reading. The warning then names the member by its path of
 * archive names joined with "//".
 */
#include "document/archive_builder.h"
#include "document/document_fixtures.h"
#include "document/document_loader.h"
#include "engine/address_recognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaly {
namespace {

using testing::buildArchive;
using testing::compressBytes;
using testing::documentFixtures;
using testing::PackedFile;
using testing::readFile;
using testing::TemporaryFolder;

// Copies each view from findAddresses into an owned string, so the result can be compared with
// plain string vectors.
std::vector<std::string> addressesOf(const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string_view address : findAddresses(text))
        found.emplace_back(address);
    return found;
}

// Both the expected text and the archive readings use these options, so OCR cannot make them
// differ.
LoadOptions withoutOcr()
{
    LoadOptions options;
    options.readByOcr = false;
    return options;
}

// The documents of the fixture folder, in name order.
std::vector<std::filesystem::path> fixtureFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(documentFixtures()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // directory_iterator gives no particular order, so sorting makes the member order and the
    // expected order match.
    std::sort(files.begin(), files.end());
    return files;
}

// Each archive format, compressed or not, gives the addresses of its files read one by one, in
// member order, whatever their format (Word, PDF, mailboxes, UTF-16 text...).
TEST(ArchiveDocuments, AMixedSetReadsAsTheSameFilesUnpacked)
{
    std::vector<PackedFile> members;
    std::vector<std::string> expected;
    for (const std::filesystem::path& file : fixtureFiles()) {
        members.push_back({"set/" + file.filename().string(), readFile(file)});
        const DocumentText text = loadDocumentText(file.string(), withoutOcr());
        // A document that fails to load adds no addresses. The locked PDF is expected to fail here
        // and again inside each archive.
        if (text.ok) {
            const std::vector<std::string> found = addressesOf(text.text);
            expected.insert(expected.end(), found.begin(), found.end());
        }
    }
    // These minimums keep the comparison from passing on a nearly empty fixture folder.
    ASSERT_GE(members.size(), 20u);
    ASSERT_GE(expected.size(), 50u);

    // Seven recipes, each giving a format and an optional filter, with no writer options and no
    // passphrase.
    const testing::ArchiveRecipe recipes[]
        = {{"zip", "", "", ""}, {"ustar", "gzip", "", ""}, {"pax", "xz", "", ""}, {"7zip", "", "", ""},
            {"cpio", "zstd", "", ""}, {"ustar", "bzip2", "", ""}, {"iso9660", "", "", ""}};
    TemporaryFolder folder;
    for (const testing::ArchiveRecipe& recipe : recipes) {
        // For example "ustar.gzip" or plain "zip", so failures name the recipe.
        const std::string name = recipe.format + (recipe.filter.empty() ? "" : "." + recipe.filter);
        const std::string path = folder.write(name, buildArchive(recipe, members));
        const DocumentText text = loadDocumentText(path, withoutOcr());
        ASSERT_TRUE(text.ok) << name << ": " << text.error;
        // The addresses must match the concatenation of the files read one by one, in member
        // order.
        EXPECT_EQ(addressesOf(text.text), expected) << name;
        // The one member that cannot be read is named with its reason.
        EXPECT_NE(text.warning.find("set/letter-locked.pdf: "), std::string::npos)
            << name << ": " << text.warning;
    }
}

// A compressed file is the document it holds, its format told by content.
TEST(ArchiveDocuments, ACompressedFileReadsAsTheDocumentInside)
{
    // Each fixture is paired with one compression filter.
    const struct {
        const char* fixture;
        const char* filter;
    } cases[] = {
        {"letter.txt", "gzip"},
        {"letter-utf8-bom.txt", "zstd"},
        {"letter.html", "xz"},
        {"mailbox-quoted-from.mbox", "gzip"},
        {"mail-forwarded-attachments.eml", "bzip2"},
        {"letter.docx", "xz"},
        {"letter.pdf", "lzip"},
    };
    TemporaryFolder folder;
    for (const auto& test : cases) {
        const std::filesystem::path original = documentFixtures() / test.fixture;
        // Every name ends in ".z", so the extension does not reveal the format and the content
        // must.
        const std::string path
            = folder.write(std::string(test.fixture) + ".z", compressBytes(test.filter, readFile(original)));
        // Default options, so the compressed file is unpacked before reading.
        const DocumentText packed = loadDocumentText(path);
        const DocumentText plain = loadDocumentText(original.string());
        ASSERT_TRUE(packed.ok) << test.fixture << ": " << packed.error;
        // The unpacked text must equal the original's text exactly, with no warning added.
        EXPECT_EQ(packed.text, plain.text) << test.fixture;
        EXPECT_EQ(packed.warning, "") << test.fixture;
    }

    // Read as a plain file when archives are not wanted.
    LoadOptions plainFiles;
    plainFiles.readArchives = false;
    const std::string gz = folder.write("note.gz", compressBytes("gzip", "ann@example.org"));
    // With archives off, the compressed bytes are read as they are and hold no address.
    EXPECT_EQ(addressesOf(loadDocumentText(gz, plainFiles).text), std::vector<std::string> {});
    // The same file with default options is unpacked, and the address is found.
    EXPECT_EQ(addressesOf(loadDocumentText(gz).text), std::vector<std::string> {"ann@example.org"});
}

// A bomb nested in an archive ends the reading where the budget is spent, names the archive and
// member, and keeps what was read before.
TEST(ArchiveDocuments, ANestedBombStopsWithItsNameAndKeepsWhatCameBefore)
{
    // 40 << 20 is 41,943,040 bytes of one letter, which compresses far beyond 100 times, so it
    // exceeds the default ratio.
    const std::string filler(40 << 20, 'x');
    const std::string inner = buildArchive({"zip", "", "", ""},
        {{"before.txt", "early@example.com"}, {"bomb.txt", filler + " late@example.com"},
            {"next.txt", "next@example.com"}});
    // Three levels: outer.zip holds middle.tar.gz, which holds inner.zip, which holds the bomb.
    const std::string middle = buildArchive({"ustar", "gzip", "", ""}, {{"inner.zip", inner}});
    const std::string outer = buildArchive({"zip", "", "", ""},
        {{"first.txt", "first@example.com"}, {"middle.tar.gz", middle}, {"after.txt", "after@example.com"}});
    TemporaryFolder folder;
    const std::string path = folder.write("outer.zip", outer);

    const DocumentText text = loadDocumentText(path);
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(addressesOf(text.text), (std::vector<std::string> {"first@example.com", "early@example.com"}));
    // rfind from position 0 returning 0 checks that the warning starts with this text, whatever
    // follows it.
    EXPECT_EQ(text.warning.rfind(
                  "middle.tar.gz//inner.zip//bomb.txt: reading stopped here: the unpacked size passed "
                  "100 times the document's own size",
                  0),
        0u)
        << text.warning;
    // The kept text stays under 32 MiB, so most of the 40 MiB filler was not appended.
    EXPECT_LT(text.text.size(), std::size_t {32} << 20);

    // The total, the members and the depth have their own limits, as the options set them.
    struct Limited {
        UnpackLimits limits;
        std::vector<std::string> addresses;
        std::string warning;
    };
    const Limited limited[] = {
        {{.maxUnpackedBytes = 1 << 20, .maxRatio = 0}, {"first@example.com", "early@example.com"},
            "middle.tar.gz//inner.zip//bomb.txt: reading stopped here: the unpacked size passed the limit of "
            "1 MiB for "
            "one document"},
        {{.maxMembers = 2, .maxRatio = 0}, {"first@example.com", "early@example.com", "late@example.com"},
            "middle.tar.gz//inner.zip//next.txt: reading stopped here: the archive holds more than 2 "
            "members"},
        // A compressed file counts as a level: outer.zip, middle.tar.gz, its tar, inner.zip.
        {{.maxDepth = 3, .maxRatio = 0}, {"first@example.com", "after@example.com"},
            "middle.tar.gz//inner.zip: its members lie more than 3 documents deep and were skipped"},
    };
    for (const Limited& test : limited) {
        LoadOptions options;
        options.unpackLimits = test.limits;
        const DocumentText bounded = loadDocumentText(path, options);
        EXPECT_EQ(addressesOf(bounded.text), test.addresses) << test.warning;
        // The warning must match exactly, so no ratio or other message may be added.
        EXPECT_EQ(bounded.warning, test.warning);
    }
}

// Encrypted members are named and skipped; the others are read.
TEST(ArchiveDocuments, EncryptedMembersAreNamedAndSkipped)
{
    // Both members of the inner zip are encrypted with the writer's zipcrypt option and a
    // passphrase.
    const std::string locked = buildArchive({"zip", "", "zip:encryption=zipcrypt", "secret"},
        {{"a.txt", "hidden@example.com"}, {"b.txt", "hidden2@example.com"}});
    const std::string outer
        = buildArchive({"zip", "", "", ""}, {{"locked.zip", locked}, {"open.txt", "open@example.com"}});
    TemporaryFolder folder;
    const DocumentText text = loadDocumentText(folder.write("outer.zip", outer));
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(addressesOf(text.text), std::vector<std::string> {"open@example.com"});
    // One warning line per skipped member, in member order, joined by a newline with none after
    // the last.
    EXPECT_EQ(text.warning,
        "locked.zip//a.txt: it is encrypted and was skipped\nlocked.zip//b.txt: it is encrypted and was "
        "skipped");
}

// A message with `zip` attached, in base64.
std::string messageWith(const std::string& zip)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Each step encodes three bytes as four characters. When one or two bytes are missing at the
    // end, b and c become 0 and "=" fills the unused places.
    for (std::size_t i = 0; i < zip.size(); i += 3) {
        const unsigned a = static_cast<unsigned char>(zip[i]);
        const unsigned b = i + 1 < zip.size() ? static_cast<unsigned char>(zip[i + 1]) : 0;
        const unsigned c = i + 2 < zip.size() ? static_cast<unsigned char>(zip[i + 2]) : 0;
        base64 += digits[a >> 2];
        base64 += digits[((a & 3) << 4) | (b >> 4)];
        base64 += i + 1 < zip.size() ? digits[((b & 15) << 2) | (c >> 6)] : '=';
        base64 += i + 2 < zip.size() ? digits[c & 63] : '=';
        // This is true at i = 54, 111 and so on, the last group of each 57 bytes. That breaks the
        // text every 76 characters.
        if (i % 57 == 54)
            base64 += "\r\n";
    }
    // A two-part message: a plain text part, then the zip as a base64 attachment, separated by the
    // boundary XX.
    return "From: a@example.org\r\nTo: b@example.org\r\nSubject: list\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\n"
           "see attached\r\n--XX\r\nContent-Type: application/zip; name=list.zip\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
        + base64 + "\r\n--XX--\r\n";
}

// An archive in a mail attachment is read too, within the same budget, and a bomb there is told.
TEST(ArchiveDocuments, AnArchiveAttachedToAMessageIsRead)
{
    const DocumentText text = documentTextFromBytes(
        messageWith(buildArchive({"zip", "", "", ""}, {{"list.txt", "member@example.com"}})));
    ASSERT_TRUE(text.ok);
    const std::vector<std::string> found = addressesOf(text.text);
    // A search rather than an equality check, because the message's own headers hold addresses
    // too.
    EXPECT_NE(std::find(found.begin(), found.end(), "member@example.com"), found.end()) << text.text;
    EXPECT_EQ(text.warning, "");

    const DocumentText bomb = documentTextFromBytes(messageWith(buildArchive({"zip", "", "", ""},
        {{"first.txt", "first@example.com"}, {"bomb.txt", std::string(40 << 20, 'x')}})));
    ASSERT_TRUE(bomb.ok);
    EXPECT_NE(bomb.text.find("first@example.com"), std::string::npos);
    EXPECT_LT(bomb.text.size(), std::size_t {32} << 20);
    // For a bomb in an attachment, the warning is one sentence about the message, with no member
    // path, unlike the member warnings of an archive file.
    EXPECT_EQ(bomb.warning,
        "An archive attached to it was read only in part: the unpacked size passed 100 times the document's "
        "own "
        "size (a compression bomb?).");
}

// An office package inside another document (an attachment, a member) draws what it unpacks from
// that document's budget: a package bomb ends as a bomb does anywhere else.
TEST(ArchiveDocuments, AnOfficePackageInsideADocumentSharesItsBudget)
{
    std::string content
        = "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
          "<text:p>inside@example.com</text:p>";
    // Empty paragraphs are appended until the XML reaches 40 MiB, so the package compresses far
    // beyond the ratio.
    while (content.size() < (std::size_t {40} << 20))
        content += "<text:p> </text:p>";
    content += "</office:text></office:body></office:document-content>";
    const std::string odt = buildArchive({"zip", "", "", ""},
        {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}});
    const std::string bomb
        = "the unpacked size passed 100 times the document's own size (a compression bomb?)";

    const DocumentText attached = documentTextFromBytes(messageWith(odt));
    ASSERT_TRUE(attached.ok) << attached.error;
    EXPECT_NE(attached.text.find("inside@example.com"), std::string::npos);
    // Inside a message, the text before the bomb is kept and the bomb sentence appears somewhere
    // in the warning.
    EXPECT_NE(attached.warning.find(bomb), std::string::npos) << attached.warning;

    const DocumentText member = documentTextFromBytes(
        buildArchive({"zip", "", "", ""}, {{"first.txt", "first@example.com"}, {"big.odt", odt}}));
    ASSERT_TRUE(member.ok) << member.error;
    EXPECT_EQ(
        addressesOf(member.text), (std::vector<std::string> {"first@example.com", "inside@example.com"}));
    // As an archive member, the package's warning is prefixed with its member name, and the
    // sentence starts with a capital.
    EXPECT_NE(member.warning.find("big.odt: The unpacked size passed 100 times"), std::string::npos)
        << member.warning;
}

} // namespace
} // namespace tessaly

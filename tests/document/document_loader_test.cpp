/*
 * Tests of loadDocumentText across formats, encodings and failure cases, comparing the addresses
 * found or the exact text returned with what each input holds. Fixtures come from
 * documentFixtures(), and made-up inputs are written into a TemporaryFolder whose write returns
 * the path to load. Every failure is expected to clear ok, give a fixed message in error and leave
 * text empty. The permission test needs an unprivileged user and runs the load in a child process
 * acting as that user.
 */
#include "compound_file_builder.h"
#include "document/document_loader.h"
#include "document_fixtures.h"
#include "engine/address_recognizer.h"
#include "support/unprivileged_user.h"
#include "zip_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaly {
namespace {

using namespace std::string_literals;
using testing::TemporaryFolder;
using ::testing::UnorderedElementsAreArray;

// Gathering into a set drops duplicates and order, so each expected list below must hold each
// address once for UnorderedElementsAreArray to match.
std::set<std::string> addressesIn(std::string_view text)
{
    std::set<std::string> found;
    for (const std::string_view address : findAddresses(text))
        found.emplace(address);
    return found;
}

// The five addresses every letter fixture shows as text.
const std::vector<std::string> kLetterAddresses = {"header.contact@example.net", "alice.smith@example.com",
    "zoe.mueller@example.de", "ar.clerk@acme-widgets.example.net", "bob_jones@mail.example.org"};

std::vector<std::string> with(std::vector<std::string> addresses, const std::string& extra)
{
    addresses.push_back(extra);
    return addresses;
}

TEST(DocumentLoader, EveryFixtureGivesItsAddresses)
{
    const std::vector<std::string> textAddresses = {"alice.smith@example.com", "zoe.mueller@example.de"};
    const std::vector<std::string> contactAddresses = {"alice.smith@example.com",
        "bob_jones@mail.example.org", "sales-eu@shop.example.co.uk", "zoe.mueller@example.de"};
    const std::vector<std::string> slideAddresses = {"alice.smith@example.com", "bob_jones@mail.example.org"};
    struct Case {
        const char* file;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        // The RTF and PDF show the link's text only; the other formats also hold its target.
        {"letter.rtf", kLetterAddresses},
        {"letter.pdf", kLetterAddresses}, // the PDF wraps ar.clerk@acme- at the line end
        {"letter.doc", with(kLetterAddresses, "office@example.com")},
        {"letter.docx", with(kLetterAddresses, "office@example.com")},
        {"letter.odt", with(kLetterAddresses, "office@example.com")},
        {"contacts.xls", contactAddresses},
        {"contacts.xlsx", contactAddresses},
        {"contacts.ods", contactAddresses},
        {"slides.pptx", slideAddresses},
        {"slides.odp", slideAddresses},
        {"letter.html", {"alice.smith@example.com", "office@example.com"}},
        {"letter.txt", textAddresses},
        {"letter-utf8-bom.txt", textAddresses},
        {"letter-utf16le-bom.txt", textAddresses},
        {"letter-utf16le.txt", textAddresses},
        {"letter-utf16be-bom.txt", textAddresses},
    };
    // ASSERT_TRUE ends the whole test at the first fixture that fails to load, so later fixtures
    // are not checked in that run.
    for (const Case& c : cases) {
        const DocumentText document = loadDocumentText((testing::documentFixtures() / c.file).string());
        ASSERT_TRUE(document.ok) << c.file << ": " << document.error;
        // Streaming the file name after the matcher makes a mismatch say which fixture it came
        // from.
        EXPECT_THAT(addressesIn(document.text), UnorderedElementsAreArray(c.addresses)) << c.file;
    }
}

TEST(DocumentLoader, TextFilesBecomeUtf8)
{
    const std::string expected = "Dear customer, please write to alice.smith@example.com.\n"
                                 "Zo\u00EB M\u00FCller (zoe.mueller@example.de) answers in German.\n";
    // UTF-8 with and without a byte-order mark and UTF-16 in both byte orders, including
    // little-endian with no mark, must all decode to the same expected string.
    for (const char* file : {"letter.txt", "letter-utf8-bom.txt", "letter-utf16le-bom.txt",
             "letter-utf16le.txt", "letter-utf16be-bom.txt"}) {
        const DocumentText document = loadDocumentText((testing::documentFixtures() / file).string());
        EXPECT_EQ(document.text, expected) << file;
    }
}

TEST(DocumentLoader, UnrecognisedContentIsKeptAsItIs)
{
    TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string content;
    };
    // Every case is written as file.pdf, so only the content decides how it is read; each must
    // come back byte for byte.
    const Case cases[] = {
        {"empty", ""},
        {"8-bit text", "caf\xE9 a@b.cd"},
        {"binary with zero bytes", "\x01\x00\x02\x00\x00\x00xy"s},
        {"a PDF header after other text", "notes about %PDF-1.4 headers"},
        {"a name that claims another format", "plain"},
    };
    for (const Case& c : cases) {
        const DocumentText document = loadDocumentText(folder.write("file.pdf", c.content));
        EXPECT_TRUE(document.ok) << c.name;
        EXPECT_EQ(document.text, c.content) << c.name;
    }
    // A zip archive of another kind is read member by member, or kept as it is when archives are
    // not wanted.
    const std::string zip = testing::makeZip({{"readme.txt", "a@b.cd"}});
    const std::string path = folder.write("file.zip", zip);
    EXPECT_EQ(loadDocumentText(path).text, "a@b.cd");
    LoadOptions plainFiles;
    plainFiles.readArchives = false;
    EXPECT_EQ(loadDocumentText(path, plainFiles).text, zip);
}

TEST(DocumentLoader, ALargeFileIsReadWholeAndInOrder)
{
    // Large files are read in two halves at once; every byte must land in its place.
    TemporaryFolder folder;
    // 40u << 20 is 40 MiB. The i / 4096 term shifts the letter pattern from one 4096-byte block to
    // the next, so a block read into the wrong place would not match. For example, i = 1 gives
    // 'h'.
    std::string content(40u << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const DocumentText document = loadDocumentText(folder.write("large.txt", content));
    ASSERT_TRUE(document.ok);
    // EXPECT_TRUE on == is used so that a failure does not print two 40 MiB strings.
    EXPECT_TRUE(document.text == content);
}

// Files under /proc report size 0 and have content; an empty file stays empty.
TEST(DocumentLoader, AFileThatReportsSizeZeroIsReadToItsEnd)
{
    const DocumentText status = loadDocumentText("/proc/self/status");
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_TRUE(status.text.starts_with("Name:\t")) << status.text;
    // Matching the Pid line against getpid shows the text is this process's own status and not an
    // empty or stale read.
    EXPECT_NE(status.text.find("\nPid:\t" + std::to_string(::getpid()) + "\n"), std::string::npos);
    // Longer than a first read takes.
    const DocumentText maps = loadDocumentText("/proc/self/smaps");
    ASSERT_TRUE(maps.ok) << maps.error;
    EXPECT_GT(maps.text.size(), 64u * 1024);
    EXPECT_TRUE(maps.text.ends_with("\n"));

    TemporaryFolder folder;
    const DocumentText empty = loadDocumentText(folder.write("empty.txt", ""));
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.text, "");
}

TEST(DocumentLoader, FilesThatCannotBeReadGiveTheirReason)
{
    TemporaryFolder folder;
    const std::string fifo = (folder.path() / "pipe").string();
    // A FIFO opened for reading would block until a writer appeared; the case below expects a
    // refusal instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file larger than the machine's memory takes no room on the disk.
    const std::string huge = folder.write("huge.txt", "");
    // Physical memory is pages times page size, in off_t so that doubling it cannot overflow a
    // 32-bit long.
    const auto memory = static_cast<off_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    // truncate extends the empty file without allocating blocks, so its reported size is twice the
    // memory.
    ASSERT_EQ(::truncate(huge.c_str(), 2 * memory), 0);
    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {(folder.path() / "missing.txt").string(), "The file does not exist."},
        {(folder.path() / "missing" / "file.txt").string(), "The file does not exist."},
        {folder.path().string(), "It is not a regular file."},
        {fifo, "It is not a regular file."}, // refused without waiting for a writer
        {"/dev/zero", "It is not a regular file."},
        {huge, "There is not enough memory to read the file."},
        {(testing::documentFixtures() / "letter-locked.pdf").string(),
            "The PDF file is protected by a password."},
        {folder.write("damaged.pdf", "%PDF-1.4\n1 0 obj garbage"), "The PDF file is damaged."},
        {folder.write("damaged.docx", "PK\x03\x04 not really an archive"), "The document is damaged."},
        {folder.write("encrypted.docx",
             testing::compoundFile(
                 {{"EncryptionInfo", 2}, {"EncryptedPackage", 2}}, "\x01\x02encrypted bytes")),
            "The document is protected by a password."},
    };
    for (const Case& c : cases) {
        const DocumentText document = loadDocumentText(c.path);
        EXPECT_FALSE(document.ok) << c.path;
        EXPECT_EQ(document.error, c.error) << c.path;
        // No partial text survives any failure.
        EXPECT_TRUE(document.text.empty()) << c.path;
    }
}

TEST(DocumentLoader, ALegacyDocumentThatMentionsEncryptionIsRead)
{
    TemporaryFolder folder;
    // The compound file holds only a WordDocument stream, and the words "EncryptedPackage" appear
    // only inside its text. It must be read, not refused as protected.
    const std::string path = folder.write("notes.doc",
        testing::compoundFile(
            {{"WordDocument", 2}}, testing::utf16("The EncryptedPackage stream: ask help@example.org")));
    const DocumentText document = loadDocumentText(path);
    ASSERT_TRUE(document.ok) << document.error;
    EXPECT_EQ(addressesIn(document.text), std::set<std::string> {"help@example.org"});
}

// As a user the file's mode shuts out; as root, which may read any file, in a child process
// acting as "nobody".
TEST(DocumentLoader, UnreadableFileSaysPermissionDenied)
{
    const testing::TestUser user = testing::unprivilegedUser();
    TemporaryFolder folder;
    // Mode 0711 lets the other user pass through the folder to the file without listing it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0711), 0);
    const std::string path = folder.write("secret.txt", "a@b.cd");
    if (user.isOtherThanRunner) {
        // When root runs the test, the file is given to the unprivileged user so that only its own
        // mode can keep it out.
        ASSERT_EQ(::chown(path.c_str(), user.uid, user.gid), 0);
    }
    // Mode 0 shuts out the owner as well, so the read fails for whoever owns it.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    const std::optional<std::string> result = testing::runAsUnprivilegedUser([&] {
        const DocumentText document = loadDocumentText(path);
        // The "read: " prefix makes a read that unexpectedly succeeds show its content in the
        // failure, instead of matching by chance.
        return document.ok ? "read: " + document.text : document.error;
    });
    // An empty optional means the child could not switch to the user, so the result says nothing
    // about the loader.
    ASSERT_TRUE(result.has_value()) << "the child could not act as the user";
    EXPECT_EQ(*result, "Permission denied.");
}

} // namespace
} // namespace tessaly

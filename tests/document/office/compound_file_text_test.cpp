/*
 * Checks the compound file readers against bytes from the test's own writer and against fixture
 * files saved by office programs. compoundFileText pulls printable runs out of raw bytes in both
 * 8-bit and UTF-16LE form. isEncryptedPackage decides encryption from stream entries in the
 * directory. compoundFileDirectory lists the entries that hasCompoundFileStream then searches by
 * name, ignoring case, as the "one" and "encryptioninfo" lookups show. A damaged sector chain must
 * still give a directory, cut short or empty, rather than none.
 */
#include "document/compound_file_builder.h"
#include "document/document_fixtures.h"
#include "document/office/compound_file_directory.h"
#include "document/office/compound_file_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

using namespace std::string_literals;

TEST(CompoundFileText, PrintableRunsOfFourOrMoreOneALine)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"8-bit runs",
            "\x01\x02"
            "a@b.cd\x00xyz\x00wxyz\xff"s,
            "a@b.cd\nwxyz\n"},
        {"UTF-16LE at an even offset", "a\0@\0b\0.\0c\0d\0\x01\x01"s, "a@b.cd\n"},
        {"UTF-16LE at an odd offset",
            "\x05"
            "a\0b\0c\0d\0"s,
            "abcd\n"},
        {"UTF-16LE Latin-1", "Z\0o\0\xEB\0!\0"s, "Zo\u00EB!\n"},
        {"three characters are too few", "ab\0x\0y\0"s, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compoundFileText(c.bytes), c.text) << c.name;
}

TEST(CompoundFileText, EncryptionIsReadFromTheDirectoryNotFromTheText)
{
    using testing::compoundFile;
    using testing::utf16;
    const std::string mention = utf16("Send the EncryptedPackage and EncryptionInfo to a@b.cd");
    struct Case {
        const char* name;
        std::string bytes;
        bool encrypted;
    };
    // The number after each name is the entry's type as the compound file format numbers them: 1 a
    // storage, 2 a stream. The cut header leaves no directory, so the appended text naming the
    // streams must still give false.
    const Case cases[] = {
        {"a document whose text names the streams", compoundFile({{"WordDocument", 2}}, mention), false},
        // Past the first directory sector, reached only through the allocation table.
        {"an encrypted package",
            compoundFile({{"\x06"
                           "DataSpaces",
                              1},
                {"Version", 2}, {"Primary", 2}, {"EncryptionInfo", 2}, {"EncryptedPackage", 2}}),
            true},
        {"the description stream alone, named in another case", compoundFile({{"encryptioninfo", 2}}), true},
        {"a storage of that name is no stream", compoundFile({{"EncryptedPackage", 1}}), false},
        {"a header cut short", compoundFile({{"EncryptedPackage", 2}}).substr(0, 100) + mention, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEncryptedPackage(c.bytes), c.encrypted) << c.name;
}

// Files the office programs wrote, so the reader is held to the format and not only to the
// test's own writer.
TEST(CompoundFileDirectory, TheFixturesListTheirStreams)
{
    const struct {
        const char* file;
        const char* stream;
    } cases[] = {{"letter.doc", "WordDocument"}, {"contacts.xls", "Workbook"}};
    for (const auto& c : cases) {
        const auto directory = compoundFileDirectory(testing::readFile(testing::documentFixtures() / c.file));
        ASSERT_TRUE(directory.has_value()) << c.file;
        EXPECT_TRUE(hasCompoundFileStream(*directory, c.stream)) << c.file;
        EXPECT_EQ(directory->front().type, CompoundEntryType::Root) << c.file;
        EXPECT_FALSE(hasCompoundFileStream(*directory, "EncryptedPackage")) << c.file;
    }
}

TEST(CompoundFileDirectory, AChainThatLoopsOrLeavesTheFileEnds)
{
    // With 512-byte sectors a directory sector holds four 128-byte entries, so the root and One to
    // Three fill the first sector and Four lies in the second.
    std::string file = testing::compoundFile({{"One", 2}, {"Two", 2}, {"Three", 2}, {"Four", 2}});
    // The first directory sector (1) points back at itself.
    file[512 + 4] = 1;
    // The four bytes form one little-endian 32-bit chain entry, so the upper three are cleared.
    // The reader must stop at the loop and keep the entries it has already read.
    file[512 + 5] = file[512 + 6] = file[512 + 7] = 0;
    const auto looped = compoundFileDirectory(file);
    ASSERT_TRUE(looped.has_value());
    EXPECT_FALSE(hasCompoundFileStream(*looped, "Four"));
    EXPECT_TRUE(hasCompoundFileStream(*looped, "one"));

    // The directory starts past the end of the file.
    file[0x30] = '\x7F';
    // Offset 0x30 of the header holds the first directory sector. A sector beyond the end of the
    // file gives an empty list, not a missing one.
    const auto outside = compoundFileDirectory(file);
    ASSERT_TRUE(outside.has_value());
    EXPECT_TRUE(outside->empty());
}

} // namespace
} // namespace tessaly

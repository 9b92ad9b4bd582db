#include "document/archive_builder.h"
#include "document/document_loader.h"
#include "document/office/office_package_text.h"
#include "document/zip_builder.h"
#include "engine/address_recognizer.h"
#include "engine/result_list.h"
#include "output/list_exports.h"
#include "reader/protocol.h"
#include "support/program_run.h"
#include "support/temporary_files.h"
#include "support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaly {
namespace {

using testing::readFile;
using testing::runAsUnprivilegedUser;
using testing::TemporaryFolder;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with `arguments`, `input` on its standard input, and collects its output.
Outcome runExtract(const std::vector<std::string>& arguments, const std::string& input = {})
{
    TemporaryFolder io;
    const std::string inPath = io.write("in", input);
    const std::string outPath = (io.path() / "out").string();
    const std::string errPath = (io.path() / "err").string();
    const pid_t child = testing::startProgram(
        TESSALY_EXTRACT_PROGRAM, arguments, inPath.c_str(), outPath.c_str(), errPath.c_str());
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// A file of the test data, `relative` to its folder.
std::string testData(const std::string& relative)
{
    const char* const folder = std::getenv("TESSALY_TEST_DATA");
    return std::string(folder != nullptr ? folder : "tests/data") + "/" + relative;
}

// A small collection: two documents in nested folders and a link that the walk must skip.
class ExtractFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path() / "docs" / "sub");
        first = folder.write("docs/a.txt", "Mail Ann@Example.com, bob@example.org;\nann@example.COM again\n");
        second = folder.write("docs/sub/b.txt", "carl@test.net and bob@EXAMPLE.org\n");
        const std::string outside = folder.write("outside.txt", "linked@elsewhere.com\n");
        std::filesystem::create_symlink(outside, folder.path() / "docs" / "link.txt");
        docs = (folder.path() / "docs").string();
    }

    TemporaryFolder folder;
    std::string first;
    std::string second;
    std::string docs;
};

TEST_F(ExtractFolder, FolderGivesEachAddressOnceInOrderFound)
{
    const Outcome run = runExtract({docs});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Ann@Example.com\nbob@example.org\ncarl@test.net\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ExtractFolder, OptionsShapeTheOutput)
{
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    const std::vector<Case> cases {
        {{"--all"}, "Ann@Example.com\nbob@example.org\nann@example.COM\ncarl@test.net\nbob@EXAMPLE.org\n"},
        {{"-H"},
            first + "\tAnn@Example.com\n" + first + "\tbob@example.org\n" + second + "\tcarl@test.net\n"
                + second + "\tbob@EXAMPLE.org\n"},
        {{"-d", ".org"}, "bob@example.org\n"},
        {{"--domain=.ORG"}, ""}, // letter case counts in the domain text, as in the window
        {{"-j", "1", "--format=csv-lines", "-d.net"}, "carl@test.net\r\n\r\n"},
        // A NUL takes the place of the tab after the path; alone it changes nothing.
        {{"-H0", "-d", ".net"}, second + std::string(1, '\0') + "carl@test.net\n"},
        {{"--null", "-d", ".net"}, "carl@test.net\n"},
        {{"-j", "0", "-d", ".net"}, "carl@test.net\n"}, // 0 asks for the default
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = test.options;
        arguments.push_back(docs);
        const Outcome run = runExtract(arguments);
        EXPECT_EQ(run.out, test.expected) << test.options.front();
        EXPECT_EQ(run.status, test.expected.empty() ? 1 : 0) << test.options.front();
    }
}

TEST_F(ExtractFolder, CsvFormatsAreTheWindowsExportBytes)
{
    ResultList list;
    for (const std::string_view address : {"Ann@Example.com", "bob@example.org", "carl@test.net"})
        list.append(address);
    EXPECT_EQ(runExtract({"--format=csv", docs}).out, csvExportBytes(list, CsvSeparator::Comma));
    EXPECT_EQ(runExtract({"--format", "csv-lines", docs}).out, csvExportBytes(list, CsvSeparator::LineBreak));
}

TEST_F(ExtractFolder, UnreadablePathIsReportedAndTheOthersStillRead)
{
    // A dangling link fails to open for every user, root included.
    const std::string dangling = (folder.path() / "gone.txt").string();
    std::filesystem::create_symlink(folder.path() / "missing", dangling);
    const Outcome run = runExtract({dangling, second});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "carl@test.net\nbob@EXAMPLE.org\n");
    EXPECT_EQ(run.err, "tessaly-extract: " + dangling + ": The file does not exist.\n");

    const Outcome nothingElse = runExtract({dangling});
    EXPECT_EQ(nothingElse.status, 2);
    EXPECT_EQ(nothingElse.out, "");
}

// A document damaged half-way still gives the addresses before the damage; standard error says
// what was not read, and the status counts what was found.
TEST_F(ExtractFolder, DamagedDocumentGivesItsTextBeforeTheDamageAndSaysSo)
{
    const std::string cutOff
        = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:body><w:p><w:r><w:t>ann@example.org</w:t></w:r></w:p><w:p><w:r><w:t>b";
    const std::string damaged = folder.write("damaged.docx",
        testing::makeZip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", cutOff}}));
    const Outcome run = runExtract({damaged});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ann@example.org\n");
    EXPECT_EQ(run.err, "tessaly-extract: " + damaged + ": " + kArchiveDamagedWarning + "\n");
}

TEST_F(ExtractFolder, ListsNamePathsByLineOrByNul)
{
    const std::string list = folder.write("list", second + "\r\n" + first + "\n");
    EXPECT_EQ(runExtract({"--files-from", list}).out, "carl@test.net\nbob@EXAMPLE.org\nAnn@Example.com\n");
    // A name may hold a line break when the list is NUL-separated.
    const std::string oddName = folder.write("odd\nname.txt", "odd@example.net\n");
    const Outcome fromInput = runExtract({"--files0-from=-"}, second + '\0' + oddName + '\0' + docs + '\0');
    EXPECT_EQ(fromInput.out, "carl@test.net\nbob@EXAMPLE.org\nodd@example.net\nAnn@Example.com\n");
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(fromInput.err, "");
    const std::string nulList = folder.write("nul-list", first + '\0');
    EXPECT_EQ(runExtract({"--files0-from", nulList, "--files-from", list}).out,
        "carl@test.net\nbob@EXAMPLE.org\nAnn@Example.com\n");
}

// A NUL-separated list handed to --files-from, as older scripts did with -0, is refused loudly
// rather than read as one long name; paths named besides it are still read.
TEST_F(ExtractFolder, LineListHoldingNulIsRefusedWithAPointerToFiles0From)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             {"--files-from=-", second}, {"-0", "--files-from", "-", second}}) {
        const Outcome run = runExtract(arguments, first + '\0' + docs + '\0');
        EXPECT_EQ(run.status, 2) << arguments.front();
        EXPECT_EQ(run.out, "carl@test.net\nbob@EXAMPLE.org\n") << arguments.front();
        EXPECT_EQ(run.err,
            "tessaly-extract: (standard input): The list holds NUL bytes; read a NUL-separated list with "
            "--files0-from.\n");
    }
}

TEST_F(ExtractFolder, UnreadableListIsReportedAndTheOtherDocumentsStillRead)
{
    const std::string missing = (folder.path() / "nolist").string();
    for (const std::string& option : {std::string("--files-from"), std::string("--files0-from")}) {
        const Outcome run = runExtract({option, missing, second});
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.out, "carl@test.net\nbob@EXAMPLE.org\n") << option;
        EXPECT_EQ(run.err, "tessaly-extract: " + missing + ": The file does not exist.\n") << option;
    }
    // With nothing else named, nothing is read, and standard input is not taken for a document.
    const Outcome alone = runExtract({"--files-from", missing}, "stdin@example.org\n");
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
}

// A folder the walk cannot open is reported in its turn: after what the documents before it
// gave, before what the ones after it give. Run as an unprivileged user, as root opens any folder.
TEST(TessalyExtract, FolderErrorsAreReportedAsTheWalkMeetsThem)
{
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "docs" / "b-locked");
    const std::string a = folder.write("docs/a.txt", "ann@example.org\n");
    const std::string c = folder.write("docs/c.txt", "carl@example.org\n");
    folder.write("docs/b-locked/hidden.txt", "hidden@example.org\n");
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(folder.path() / "docs" / "b-locked", std::filesystem::perms::none);
    const std::string locked = (folder.path() / "docs" / "b-locked").string();
    const std::string command = std::string(TESSALY_EXTRACT_PROGRAM) + " -j1 -H '"
        + (folder.path() / "docs").string() + "' 2>&1; echo \"status $?\"";
    const std::optional<std::string> merged = testing::runAsUnprivilegedUser([&] {
        std::string text;
        // A build in a folder only its owner may enter cannot show this.
        if (::access(TESSALY_EXTRACT_PROGRAM, X_OK) != 0)
            return std::string("unreachable");
        FILE* shell = ::popen(command.c_str(), "r");
        if (shell == nullptr)
            return text;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
            text.append(buffer, got);
        ::pclose(shell);
        return text;
    });
    ASSERT_TRUE(merged.has_value());
    if (*merged == "unreachable")
        GTEST_SKIP() << "the program cannot be run as an unprivileged user here";
    EXPECT_EQ(*merged,
        a + "\tann@example.org\n" + "tessaly-extract: " + locked + ": Permission denied.\n" + c
            + "\tcarl@example.org\nstatus 2\n");
}

// File names are bytes: a Latin-1 name is opened, walked into and printed by its own bytes.
TEST(TessalyExtract, NamesThatAreNotUtf8AreOpenedAndPrintedAsTheyAre)
{
    TemporaryFolder folder;
    const std::string inner = (folder.path() / "d\xFCr").string();
    std::filesystem::create_directories(inner);
    const std::string named = folder.write("caf\xE9.txt", "ann@example.org\n");
    folder.write("d\xFCr/b\xE4r.txt", "bob@example.org\n");

    const Outcome run = runExtract({"-H", named, inner});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, named + "\tann@example.org\n" + inner + "/b\xE4r.txt\tbob@example.org\n");

    const std::string missing = (folder.path() / "gon\xE9.txt").string();
    const Outcome failed = runExtract({missing});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("tessaly-extract: " + missing + ": "), std::string::npos) << failed.err;
}

TEST(TessalyExtract, ReadsStandardInputWithoutPathOrWithDash)
{
    const Outcome implicit = runExtract({}, "x a@b.com y A@B.COM\n");
    EXPECT_EQ(implicit.out, "a@b.com\n");
    EXPECT_EQ(implicit.status, 0);
    const Outcome dash = runExtract({"-H", "-"}, "x a@b.com\n");
    EXPECT_EQ(dash.out, "(standard input)\ta@b.com\n");
    const Outcome none = runExtract({"-"}, "no address here\n");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
}

// A file that reports size 0 but has content, here the extractor's own environment under /proc.
TEST(TessalyExtract, AFileThatReportsSizeZeroIsReadToItsEnd)
{
    ::setenv("TESSALY_TEST_CONTACT", "proc.reader@environ.example.org", 1);
    const Outcome run = runExtract({"-d", "environ.example.org", "/proc/self/environ"});
    ::unsetenv("TESSALY_TEST_CONTACT");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "proc.reader@environ.example.org\n");
}

TEST(TessalyExtract, WrongCommandLinesExitWithTwo)
{
    for (const std::vector<std::string>& arguments :
        std::vector<std::vector<std::string>> {{"--bogus"}, {"--format=xml"}, {"-j", "x"}, {"-j", "-1"},
            {"--domain"}, {"-x"}, {"--null=1"}, {"--files-from=-", "--files0-from=-"}, {"--memory=1T"},
            {"--memory=10M"}, {"--timeout=0"}, {"--timeout", "soon"}}) {
        const Outcome run = runExtract(arguments);
        EXPECT_EQ(run.status, 2) << arguments.front();
        EXPECT_EQ(run.err.rfind("tessaly-extract: ", 0), 0u) << arguments.front();
        EXPECT_EQ(run.out, "");
    }
}

TEST(TessalyExtract, QuietPrintsNothingAndTellsByStatus)
{
    EXPECT_EQ(runExtract({"-q"}, "a@b.com").status, 0);
    EXPECT_EQ(runExtract({"-q"}, "a@b.com").out, "");
    EXPECT_EQ(runExtract({"-q"}, "nothing").status, 1);

    // The first address ends the run: a document still in its reader is given up, unreported.
    TemporaryFolder folder;
    const std::string letter = folder.write("letter.html", "<p>ann@example.org</p>");
    const std::string stall = folder.write("stall.pdf", "#reader-test:stall\n%PDF-1.4\n");
    ::setenv("TESSALY_READER_TEST_FAULTS", "1", 1);
    const Outcome run = runExtract({"-q", "-j", "2", stall, letter});
    ::unsetenv("TESSALY_READER_TEST_FAULTS");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// Documents of other formats go through the window's loader and recognizer.
TEST(TessalyExtract, DocumentsGiveTheLoadersAddresses)
{
    for (const char* name :
        {"letter.pdf", "letter.docx", "letter.rtf", "letter-utf16le-bom.txt", "contacts.xls"}) {
        const std::string path = testData(std::string("document/") + name);
        const DocumentText loaded = loadDocumentText(path);
        ASSERT_TRUE(loaded.ok) << name;
        ResultList expected;
        for (const std::string_view address : findAddresses(loaded.text))
            expected.append(address);
        std::string lines;
        for (const std::string_view address : expected.texts())
            lines.append(address).append("\n");
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_EQ(runExtract({path}).out, lines) << name;
        // Through standard input, where the bytes are not a file the loader can open.
        EXPECT_EQ(runExtract({}, readFile(path)).out, lines) << name;
    }
}

// Pictures and scanned PDF pages are read by OCR, unless --no-ocr skips them.
TEST(TessalyExtract, ScansAreReadByOcrUnlessSkipped)
{
    const std::string scans = testData("document/scans/");
    const Outcome card = runExtract({scans + "card.png"});
    EXPECT_EQ(card.status, 0);
    EXPECT_EQ(card.out,
        "hugo_brandt@studio7.example.com\nfarid.novak@example.com\nrosa-jensen@lakeside.example.org\n");

    const Outcome skipped = runExtract({"--no-ocr", scans + "card.png"});
    EXPECT_EQ(skipped.status, 1) << "a skipped picture gives no address and is no error";
    EXPECT_EQ(skipped.out, "");
    EXPECT_EQ(
        runExtract({"--no-ocr", scans + "mixed.pdf"}).out, "office@example.com\nlast.page@example.net\n");
}

// The most threads the program ran at once while it read `arguments`, as /proc shows them,
// sampled until it ends. Sampling can miss a short-lived thread, never add one.
std::size_t mostThreadsWhileReading(const std::vector<std::string>& arguments)
{
    const pid_t child
        = testing::startProgram(TESSALY_EXTRACT_PROGRAM, arguments, nullptr, "/dev/null", "/dev/null");
    const std::filesystem::path tasks = "/proc/" + std::to_string(child) + "/task";
    std::size_t most = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(tasks, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++count;
        most = std::max(most, count);
        ::usleep(2000);
    }
    return most;
}

// What runs at once is what --help and the man page say: at most N reading threads (-j), one
// more that writes the output with -H, and helpers for PDF and OCR pages from one budget of one
// fewer than the processors. An OCR engine that started threads of its own breaks the bound.
TEST(TessalyExtract, ThreadsStayWithinWhatTheDocumentationSays)
{
    TemporaryFolder folder;
    const std::string scans = testData("document/scans/");
    for (const std::string name : {"scanned.pdf", "two-pages.tif", "card.png"})
        std::filesystem::copy_file(scans + name, folder.path() / name);
    const std::size_t helpers = std::max(1U, std::thread::hardware_concurrency()) - 1;
    EXPECT_LE(mostThreadsWhileReading({"-j2", folder.path().string()}), 2 + helpers);
    EXPECT_LE(mostThreadsWhileReading({"-j2", "-H", folder.path().string()}), 2 + 1 + helpers);
}

// Where the OCR engine cannot be loaded, a picture fails with that reason and the other
// documents are still read.
TEST(TessalyExtract, WithoutTheOcrLibraryAPictureFailsAndTheRestIsRead)
{
    TemporaryFolder folder;
    // An empty file under the engine's name is found first and cannot be loaded. Readers load the
    // engine once confined, when Landlock would keep them from this folder: it is left out here.
    folder.write(TESSALY_TESSERACT_SONAME, "");
    const std::string text = folder.write("note.txt", "ann@example.com\n");
    const char* const saved = std::getenv("LD_LIBRARY_PATH");
    const std::string savedPath = saved != nullptr ? saved : "";
    ::setenv("LD_LIBRARY_PATH", folder.path().c_str(), 1);
    ::setenv("TESSALY_READER_WITHOUT_LANDLOCK", "1", 1);
    const Outcome run = runExtract({testData("document/scans/card.png"), text});
    ::unsetenv("TESSALY_READER_WITHOUT_LANDLOCK");
    if (saved != nullptr)
        ::setenv("LD_LIBRARY_PATH", savedPath.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "ann@example.com\n");
    EXPECT_NE(run.err.find("card.png: Text recognition is not available: its library could not be loaded."),
        std::string::npos)
        << run.err;
}

// A damaged picture is reported once, in the program's own words: the picture libraries'
// complaints stay off standard error. What comes before the damage is read.
TEST(TessalyExtract, DamagedPicturesGiveOnlyTheProgramsReport)
{
    TemporaryFolder folder;
    const std::string png = readFile(testData("document/scans/card.png"));
    const std::string jpeg = readFile(testData("document/scans/note-noisy.jpg"));
    const std::string tiff = readFile(testData("document/scans/two-pages.tif"));
    std::string flipped = png;
    flipped[flipped.size() / 2] = static_cast<char>(~flipped[flipped.size() / 2]);
    const std::string cutShort
        = "The picture is cut short or damaged: only the part before the damage was read.";
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::string report;
    };
    const Case damaged[] = {
        {"cut.png", png.substr(0, png.size() / 2), 1, cutShort}, // a heading without an address
        {"flipped.png", flipped, 0, cutShort},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), 0, cutShort},
        // The first page's description follows its rows, past the cut: no page can be found.
        {"cut.tif", tiff.substr(0, tiff.size() / 3), 2,
            "The picture is damaged or of a kind that cannot be read."},
    };
    for (const Case& test : damaged) {
        const std::string path = folder.write(test.name, test.bytes);
        const Outcome run = runExtract({path});
        EXPECT_EQ(run.status, test.status) << test.name;
        EXPECT_EQ(run.err, "tessaly-extract: " + path + ": " + test.report + "\n") << test.name;
    }
}

// A text larger than the reading block, with addresses across every block edge, gives
// exactly the matches of a scan of the whole text.
TEST(TessalyExtract, LargeTextEqualsAWholeTextScan)
{
    std::string text;
    for (int i = 0; text.size() < 5 * 1024 * 1024; ++i)
        text += "user" + std::to_string(i) + ".name@host" + std::to_string(i % 977) + ".example.com\t"
            + std::string(i % 13, '-') + (i % 7 == 0 ? "@" : " ");
    TemporaryFolder folder;
    const std::string path = folder.write("big.txt", text);
    std::string expected;
    for (const std::string_view address : findAddresses(text))
        expected.append(address).append("\n");
    EXPECT_EQ(runExtract({"--all", path}).out, expected);

    // Two such files read at once: the second one's addresses wait for the first one's.
    const std::string copy = folder.write("copy.txt", text);
    EXPECT_EQ(runExtract({"-j2", "--all", path, copy}).out, expected + expected);
    ResultList distinct;
    for (const std::string_view address : findAddresses(text))
        distinct.append(address);
    std::string lines;
    for (const std::string_view address : distinct.texts())
        lines.append(address).append("\n");
    EXPECT_EQ(runExtract({"-j2", path, copy}).out, lines);
}

TEST(TessalyExtract, ClosedPipeEndsQuietly)
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "someone" + std::to_string(i) + "@example.com\n";
    TemporaryFolder folder;
    const std::string path = folder.write("many.txt", text);
    const std::string errPath = (folder.path() / "err").string();
    const std::string script = folder.write("pipe.sh",
        std::string("'") + TESSALY_EXTRACT_PROGRAM + "' --all '" + path + "' 2>'" + errPath
            + "' | head -n 2 > /dev/null\necho ${PIPESTATUS[0]}\n");
    FILE* shell = ::popen(("bash '" + script + "'").c_str(), "r");
    ASSERT_NE(shell, nullptr);
    char status[16] = {};
    ASSERT_NE(std::fgets(status, sizeof status, shell), nullptr);
    ::pclose(shell);
    EXPECT_STREQ(status, "0\n");
    EXPECT_EQ(readFile(errPath), "");
}

TEST(TessalyExtract, ParallelReadingKeepsTheOrder)
{
    TemporaryFolder folder;
    // The first document is the longest, so that with several threads the later ones, which
    // spell the shared address otherwise, are read first.
    folder.write("doc100.txt", std::string(4 << 20, ' ') + "n0@x.org M@x.Org\n");
    for (int i = 1; i < 60; ++i)
        folder.write("doc" + std::to_string(100 + i) + ".txt",
            std::string(static_cast<std::size_t>((i * 7919) % 5000), ' ') + "n" + std::to_string(i)
                + (i % 2 == 0 ? "@x.org M@X.ORG\n" : "@x.org m@x.org\n"));
    const Outcome one = runExtract({"-j1", "-H", folder.path().string()});
    const Outcome four = runExtract({"--jobs=4", "-H", folder.path().string()});
    EXPECT_EQ(one.out, four.out);
    const std::string distinct = runExtract({"-j1", folder.path().string()}).out;
    EXPECT_EQ(distinct, runExtract({"-j4", folder.path().string()}).out);
    EXPECT_NE(one.out.find(folder.path().string() + "/doc100.txt\tn0@x.org\n"), std::string::npos);
    EXPECT_EQ(distinct.substr(0, 26), "n0@x.org\nM@x.Org\nn1@x.org\n");
    EXPECT_EQ(distinct.find("M@X.ORG"), std::string::npos);
}

TEST(TessalyExtract, HelpAndManPageNameTheSameOptions)
{
    const Outcome help = runExtract({"--help"});
    EXPECT_EQ(help.status, 0);
    const std::string manPage = readFile(TESSALY_EXTRACT_MAN_PAGE);
    ASSERT_FALSE(manPage.empty());
    // The man page writes "-" as "\-".
    const std::string manText = std::regex_replace(manPage, std::regex(R"(\\-)"), "-");
    // The option lines of --help: "  -d, --domain=TEXT  ..." or "      --all  ...".
    const std::regex optionLine(R"(^  (-[a-zA-Z0-9]), (--[a-z0-9-]+)|^      (--[a-z0-9-]+))");
    int options = 0;
    std::size_t start = 0;
    while (start < help.out.size()) {
        const std::size_t end = help.out.find('\n', start);
        const std::string line = help.out.substr(start, end - start);
        start = end + 1;
        EXPECT_LE(line.size(), 80u) << line;
        std::smatch names;
        if (!std::regex_search(line, names, optionLine))
            continue;
        for (int i = 1; i <= 3; ++i) {
            if (!names[i].matched)
                continue;
            ++options;
            EXPECT_NE(manText.find("\\fB" + names[i].str() + "\\fR"), std::string::npos)
                << names[i] << " is missing from the man page";
        }
    }
    EXPECT_GE(options, 18);
    EXPECT_EQ(runExtract({"--version"}).out.rfind("tessaly-extract ", 0), 0u);
}

TEST(TessalyExtract, FailingReaderCostsOnlyItsDocument)
{
    TemporaryFolder folder;
    const std::string crash = folder.write("crash.pdf", "#reader-test:crash\n%PDF-1.4\n");
    const std::string stall = folder.write("stall.pdf", "#reader-test:stall\n%PDF-1.4\n");
    const std::string hog = folder.write("hog.pdf", "#reader-test:hog\n%PDF-1.4\n");
    const std::string letter = folder.write("letter.html", "<p>ann@example.org</p>");
    ::setenv("TESSALY_READER_TEST_FAULTS", "1", 1);
    // More jobs than the documents need, as a user may ask.
    std::vector<std::string> arguments {"-j", "1024", "--timeout=1", "--memory=256M", crash, stall};
    std::string expected = "tessaly-extract: " + crash + ": The reader stopped unexpectedly.\n"
        + "tessaly-extract: " + stall + ": The reader took too long.\n";
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer build's reader has no address-space limit to run into.
    arguments.push_back(hog);
    expected += "tessaly-extract: " + hog + ": The reader ran out of memory.\n";
#endif
    arguments.push_back(letter);
    const Outcome run = runExtract(arguments);
    ::unsetenv("TESSALY_READER_TEST_FAULTS");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "ann@example.org\n");
    EXPECT_EQ(run.err, expected);
}

// As an unprivileged user allowed few processes, runs the program with `arguments`; its exit
// status and output, or std::nullopt when this system cannot show it.
std::optional<Outcome> runWithFewProcesses(const std::vector<std::string>& arguments)
{
    const std::optional<std::string> result = runAsUnprivilegedUser([&]() -> std::string {
        if (::access(TESSALY_EXTRACT_PROGRAM, X_OK) != 0)
            return "unreachable";
        const rlimit few {8, 8}; // processes and threads of this user
        int out[2];
        if (::setrlimit(RLIMIT_NPROC, &few) != 0 || ::pipe(out) != 0)
            return "unreachable";
        const std::string pipeEnd = "/dev/fd/" + std::to_string(out[1]);
        const pid_t child = testing::startProgram(
            TESSALY_EXTRACT_PROGRAM, arguments, nullptr, pipeEnd.c_str(), "/dev/null");
        if (child < 0)
            return "unreachable";
        ::close(out[1]);
        std::string printed;
        char buffer[4096];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof(buffer))) > 0;)
            printed.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        ::waitpid(child, &status, 0);
        return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + "\n"
            + printed;
    });
    if (!result || *result == "unreachable")
        return std::nullopt;
    Outcome run;
    const std::size_t line = result->find('\n');
    run.status = std::stoi(result->substr(0, line));
    run.out = result->substr(line + 1);
    return run;
}

TEST(TessalyExtract, ASystemGrantingFewThreadsReadsWithFewer)
{
    TemporaryFolder folder;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        folder.write(
            "note" + std::to_string(100 + i) + ".txt", "user" + std::to_string(i) + "@example.org\n");
        expected += "user" + std::to_string(i) + "@example.org\n";
    }
    std::filesystem::permissions(folder.path(),
        std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string> {"-j", "1024", folder.path().string()},
            std::vector<std::string> {"-j", "1024", "--all", folder.path().string()}}) {
        const std::optional<Outcome> run = runWithFewProcesses(arguments);
        if (!run)
            GTEST_SKIP() << "the program cannot be run as an unprivileged user here";
        EXPECT_EQ(run->status, 0) << arguments[2];
        EXPECT_EQ(run->out, expected) << arguments[2];
    }
}

TEST(TessalyExtract, VersionSaysHowReadersAreConfined)
{
    const Outcome run = runExtract({"--version"});
    EXPECT_NE(run.out.find("confined readers: seccomp"), std::string::npos) << run.out;
    ::setenv("TESSALY_READER_WITHOUT_LANDLOCK", "1", 1);
    const Outcome withoutLandlock = runExtract({"--version"});
    ::unsetenv("TESSALY_READER_WITHOUT_LANDLOCK");
    EXPECT_NE(withoutLandlock.out.find("seccomp alone, without Landlock"), std::string::npos)
        << withoutLandlock.out;
}

// Archives are read member by member, through nested archives, each member named after its
// archive with "//"; encrypted members are named on standard error, a name that is no text
// keeps replacement characters, and --no-archives reads the files as they are.
TEST(TessalyExtract, ArchiveMembersAreReadAndNamed)
{
    using testing::buildArchive;
    const std::string inner = buildArchive({"ustar", "gzip", "", ""},
        {{"notes/caf\xE9.txt", "nina@example.net\n"},
            {"photo.bin", std::string("\0\x01\x02zz@example.com", 18)}});
    const std::string locked = buildArchive(
        {"zip", "", "zip:encryption=zipcrypt", "secret"}, {{"hidden.txt", "hidden@example.com"}});
    const std::string outer = buildArchive({"zip", "", "", ""},
        {{"docs/letter.docx", readFile(testData("document/letter.docx"))}, {"inner.tar.gz", inner},
            {"locked.zip", locked}, {"end.txt", "nina@example.net bob_jones@mail.example.org\n"}});
    TemporaryFolder folder;
    const std::string zip = folder.write("outer.zip", outer);

    const Outcome named = runExtract({"-H", zip});
    EXPECT_EQ(named.status, 0);
    const std::string letter = zip + "//docs/letter.docx\t";
    EXPECT_EQ(named.out,
        letter + "alice.smith@example.com\n" + letter + "zoe.mueller@example.de\n" + letter
            + "ar.clerk@acme-widgets.example.net\n" + letter + "bob_jones@mail.example.org\n" + letter
            + "header.contact@example.net\n" + letter + "office@example.com\n" + zip
            + "//inner.tar.gz//notes/caf\xEF\xBF\xBD.txt\tnina@example.net\n" + zip
            + "//end.txt\tnina@example.net\n" + zip + "//end.txt\tbob_jones@mail.example.org\n");
    EXPECT_EQ(
        named.err, "tessaly-extract: " + zip + ": locked.zip//hidden.txt: it is encrypted and was skipped\n");

    const Outcome distinct = runExtract({zip});
    EXPECT_EQ(distinct.out,
        "alice.smith@example.com\nzoe.mueller@example.de\nar.clerk@acme-widgets.example.net\n"
        "bob_jones@mail.example.org\nheader.contact@example.net\noffice@example.com\nnina@example.net\n");

    const Outcome plain = runExtract({"--no-archives", zip});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, "");
}

// Whether an address in `text` runs across the offset `at`.
bool addressRunsAcross(std::string_view text, std::size_t at)
{
    return std::ranges::any_of(findAddresses(text), [&](std::string_view address) {
        const auto begin = static_cast<std::size_t>(address.data() - text.data());
        return begin < at && at < begin + address.size();
    });
}

// `count` addresses side by side, two a line, so that wherever the text is cut one is.
std::string addressRun(const std::string& stem, const std::string& at, int count)
{
    std::string run;
    for (int i = 0; i < count; ++i)
        run += stem + std::to_string(10000 + i) + at + "example.org" + (i % 2 == 1 ? "\n" : " ");
    return run;
}

// A mailbox's text comes from its reader message by message, in pieces: the addresses printed,
// their order and their de-duplication are still those of its whole text, also where a piece
// ends inside an address, in the mailbox's own text or in a message's decoded text.
TEST(TessalyExtract, AMailboxGivesTheAddressesOfItsWholeText)
{
    const std::size_t piece = reader::kMaxTextChunk;
    const std::string rawHeader
        = "From ann@example.org Mon Oct  7 10:00:00 2024\nFrom: Ann <ann@example.org>\n"
          "To: list@example.org\nSubject: seen as it is\n\n";
    // Quoted-printable hides the @ from a scan of the bytes: these are found in decoded text only.
    const std::string decodedHeader = "From: Bo <bo@example.org>\nTo: list@example.org\nSubject: decoded\n"
                                      "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n"
                                      "Content-Transfer-Encoding: quoted-printable\n\n";
    std::string raw;
    for (std::size_t pad = 0; raw.empty() || !addressRunsAcross(raw, piece); ++pad)
        raw = rawHeader + std::string(pad, '-') + " " + addressRun("raw", "@", 7000) + "\n";
    std::string decoded;
    for (std::size_t pad = 0; decoded.empty(); ++pad) {
        const std::string message
            = decodedHeader + std::string(pad, '-') + " " + addressRun("decoded", "=40", 7000);
        const DocumentText alone = documentTextFromBytes(message);
        ASSERT_TRUE(alone.ok);
        if (addressRunsAcross(std::string_view(alone.text).substr(message.size() + 1), piece))
            decoded = message;
    }
    const std::string mailbox = raw + "\nFrom bo@example.org Mon Oct  7 11:00:00 2024\n" + decoded
        + "\nFrom cy@example.org Mon Oct  7 12:00:00 2024\nFrom: Cy <cy@example.org>\nSubject: again\n"
          "MIME-Version: 1.0\nContent-Transfer-Encoding: quoted-printable\n\n"
          "Repeats: RAW10005@Example.ORG, decoded10007=40example.org, and one=40example.net.\n";
    TemporaryFolder folder;
    const std::string path = folder.write("list.mbox", mailbox);
    const std::string gz = folder.write("list.mbox.gz", testing::compressBytes("gzip", mailbox));

    const DocumentText whole = loadDocumentText(path);
    ASSERT_TRUE(whole.ok);
    ASSERT_TRUE(addressRunsAcross(whole.text, piece));
    std::string all;
    ResultList distinct;
    for (const std::string_view address : findAddresses(whole.text)) {
        all.append(address).append("\n");
        distinct.append(address);
    }
    std::string lines;
    std::string named;
    for (const std::string_view address : distinct.texts()) {
        lines.append(address).append("\n");
        named.append(path + "\t").append(address).append("\n");
    }
    ASSERT_EQ(distinct.count(), 2u * 7000 + 5); // and ann, list, bo, cy, one

    const Outcome run = runExtract({path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, lines);
    EXPECT_EQ(runExtract({"--all", path}).out, all);
    EXPECT_EQ(runExtract({"-H", path}).out, named);
    EXPECT_EQ(runExtract({"-"}, mailbox).out, lines);
    EXPECT_EQ(runExtract({gz}).out, lines);
}

// A compressed file is unpacked as it is read, from a file or a pipe, and named as itself.
TEST(TessalyExtract, CompressedFilesAreReadAsTheirDocument)
{
    TemporaryFolder folder;
    std::string log;
    for (int i = 0; i < 200000; ++i)
        log += "Dec 13 postfix/smtp: to=<user" + std::to_string(i % 500) + "@example.com>, status=sent\n";
    const std::string gz = folder.write("mail.log.2.gz", testing::compressBytes("gzip", log));
    const std::string xz
        = folder.write("letter.xz", testing::compressBytes("xz", readFile(testData("document/letter.html"))));

    const Outcome logRun = runExtract({"-H", gz});
    EXPECT_EQ(logRun.status, 0);
    EXPECT_EQ(std::count(logRun.out.begin(), logRun.out.end(), '\n'), 500);
    EXPECT_EQ(logRun.out.rfind(gz + "\tuser0@example.com\n", 0), 0u);
    EXPECT_EQ(runExtract({"-"}, readFile(gz)).out, runExtract({gz}).out);
    EXPECT_EQ(runExtract({xz}).out, runExtract({testData("document/letter.html")}).out);
    EXPECT_EQ(runExtract({"--no-archives", gz}).status, 1);
}

// A bomb ends the reading of its archive with a message naming the member where it stopped;
// the other documents are read and the limits can be set.
TEST(TessalyExtract, ABombStopsWithItsMemberNamed)
{
    using testing::buildArchive;
    const std::string layer = buildArchive({"zip", "", "", ""},
        {{"a.txt", "first@example.com\n"}, {"zeros.txt", std::string(48 << 20, 'z')},
            {"b.txt", "never@example.com"}});
    std::string nested = layer;
    for (int level = 0; level < 3; ++level)
        nested = buildArchive({"zip", "", "", ""}, {{"l" + std::to_string(level) + ".zip", nested}});
    TemporaryFolder folder;
    const std::string bomb = folder.write("bomb.zip", nested);
    const std::string note = folder.write("note.txt", "note@example.com\n");

    const Outcome run = runExtract({bomb, note});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "first@example.com\nnote@example.com\n");
    EXPECT_EQ(run.err,
        "tessaly-extract: " + bomb
            + ": l2.zip//l1.zip//l0.zip//zeros.txt: reading stopped here: the unpacked size passed 100 times "
              "the "
              "document's own size (a compression bomb?)\n");

    const Outcome limited = runExtract({"--max-unpacked=1M", "--max-ratio=1000000", bomb});
    EXPECT_NE(
        limited.err.find("zeros.txt: reading stopped here: the unpacked size passed the limit of 1 MiB"),
        std::string::npos)
        << limited.err;
    EXPECT_EQ(runExtract({"--max-depth=2", bomb}).err,
        "tessaly-extract: " + bomb
            + ": l2.zip//l1.zip: its members lie more than 2 documents deep and were skipped\n");
    EXPECT_EQ(runExtract({"--max-members=0", bomb}).status, 2) << "a limit of 0 is refused";
}

// In a folder, a file that holds no text is skipped quietly (--verbose names it); named on its
// own it is still an error.
TEST(TessalyExtract, FilesWithoutTextInAFolderAreSkippedQuietly)
{
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "docs");
    const std::string blank = (folder.path() / "docs" / "blank-scan.pdf").string();
    std::filesystem::copy_file(testData("document/scans/blank-scan.pdf"), blank);
    folder.write("docs/note.txt", "ann@example.com\n");
    const std::string docs = (folder.path() / "docs").string();

    const Outcome walk = runExtract({docs});
    EXPECT_EQ(walk.status, 0);
    EXPECT_EQ(walk.out, "ann@example.com\n");
    EXPECT_EQ(walk.err, "");
    EXPECT_EQ(runExtract({"-d", "nowhere", docs}).status, 1);
    EXPECT_EQ(
        runExtract({"--verbose", docs}).err, "tessaly-extract: " + blank + ": skipped: it holds no text\n");

    const Outcome named = runExtract({blank});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "tessaly-extract: " + blank + ": The document holds no text that could be read.\n");
}

// A text whose start holds an archive's magic word where a header would is still text, on the
// streamed path of the command line too.
TEST(TessalyExtract, TextThatLooksLikeAnArchiveStaysText)
{
    TemporaryFolder folder;
    const std::string tarLike
        = std::string(257, ' ') + "ustar  \n" + std::string(300, '-') + "\nann@example.org\n";
    for (const std::string& text : {std::string("070707 is a number\nann@example.org\n"), tarLike}) {
        const std::string path = folder.write("note.txt", text);
        EXPECT_EQ(runExtract({path}).out, "ann@example.org\n") << text.substr(0, 10);
        EXPECT_EQ(runExtract({}, text).out, "ann@example.org\n") << text.substr(0, 10);
    }
}

} // namespace
} // namespace tessaly

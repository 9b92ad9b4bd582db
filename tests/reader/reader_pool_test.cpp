// The readers' pool with the real reader program: faults cost one document, never a process.
#include "document/archive_builder.h"
#include "document/file_descriptor.h"
#include "reader/reader_pool.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaly {
namespace {

using testing::TemporaryFolder;

// The processes whose parent is this one, and whether any of them is a zombie.
struct Children {
    std::vector<pid_t> pids;
    bool zombie = false;
};

// Scans /proc for processes whose parent is this process, reading state and parent from each stat
// line. Entries that are not numbers give 0 and are skipped. A process gone before its stat is
// read yields a line with no ')' and is skipped.
Children children()
{
    Children found;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name in parentheses may itself contain spaces or ')', so fields are parsed
        // after the last ')'.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // After the name come the state letter and the parent's pid; only direct children of this
        // process are counted.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != ::getpid())
            continue;
        found.pids.push_back(pid);
        found.zombie = found.zombie || state == 'Z';
    }
    ::closedir(proc);
    return found;
}

class ReaderPoolTest : public ::testing::Test {
protected:
    // The variable is set before any pool in a test is built and removed in TearDown.
    void SetUp() override
    {
        ::setenv("TESSALY_READER_TEST_FAULTS", "1", 1);
        letter = folder.write("letter.html", "<p>Write to <b>ann@example.org</b></p>");
    }
    void TearDown() override { ::unsetenv("TESSALY_READER_TEST_FAULTS"); }

    // One reader by default; the program path comes from TESSALY_READER_PROGRAM, and every other
    // field keeps its default.
    ReaderPoolSettings settings(unsigned readers = 1)
    {
        ReaderPoolSettings s;
        s.readers = readers;
        s.program = TESSALY_READER_PROGRAM;
        return s;
    }
    // A document that makes the reader fail as `fault` says; its signature makes it a PDF.
    std::string faulty(const std::string& fault)
    {
        // The fault name gives both the file name and the marker on the first line; "%PDF-1.4"
        // follows on the next line.
        return folder.write(fault + ".pdf", "#reader-test:" + fault + "\n%PDF-1.4\n");
    }

    TemporaryFolder folder;
    std::string letter;
};

TEST_F(ReaderPoolTest, ReadsDocumentsWithOneWarmReader)
{
    ReaderPool pool(settings());
    const DocumentText first = pool.readFile(letter, {});
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_NE(first.text.find("ann@example.org"), std::string::npos);
    // The reader started by the first read is recorded here, so the second read can be checked
    // against the same pid.
    const std::vector<pid_t> readers = children().pids;
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_TRUE(pool.readFile(letter, {}).ok);
    EXPECT_EQ(children().pids, readers); // reused, not restarted
}

TEST_F(ReaderPoolTest, FaultCostsOneDocumentWithItsReason)
{
    struct Case {
        std::string fault;
        std::string reason;
    };
    // Every case runs in one pool, and each failure is followed by a read of letter, so each fault
    // must leave the pool able to read again.
    std::vector<Case> cases = {
        {"crash", kReaderStoppedError},
        {"stall", kReaderTookTooLongError},
    };
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer build's reader has no address-space limit to run into.
    cases.push_back({"hog", kReaderOutOfMemoryError});
    // A damaged PDF read after memory ran out once: the library says only that it failed.
    cases.push_back({"exhaust", kReaderOutOfMemoryError});
#endif

    ReaderPoolSettings limited = settings();
    // The memory limit is 256 << 20 bytes (256 MiB); a reader that sends no progress for 1.5 s
    // counts as stalled.
    limited.memoryBytes = std::uint64_t {256} << 20;
    limited.noProgressLimit = std::chrono::milliseconds(1500);
    ReaderPool pool(limited);
    for (const Case& test : cases) {
        const DocumentText failed = pool.readFile(faulty(test.fault), {});
        EXPECT_FALSE(failed.ok) << test.fault;
        EXPECT_EQ(failed.error, test.reason) << test.fault;
        const Children after = children();
        EXPECT_FALSE(after.zombie) << test.fault;
        // At most one child may remain after a fault: the failed reader is gone or replaced, never
        // left beside a new one.
        EXPECT_LE(after.pids.size(), 1u) << test.fault;
        const DocumentText next = pool.readFile(letter, {});
        EXPECT_TRUE(next.ok) << test.fault << ": " << next.error;
    }
}

TEST_F(ReaderPoolTest, TotalLimitAndCancelEndTheReader)
{
    ReaderPoolSettings limited = settings();
    // A 500 ms total limit ends the stalled read with the took-too-long error.
    limited.totalLimit = std::chrono::milliseconds(500);
    ReaderPool pool(limited);
    EXPECT_EQ(pool.readFile(faulty("stall"), {}).error, kReaderTookTooLongError);

    // The flag is set from another thread after 300 ms. The pool with default limits must then
    // return cancelled within 2 s and leave no zombie.
    std::atomic<bool> cancel {false};
    LoadOptions options;
    options.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.store(true);
    });
    const auto started = std::chrono::steady_clock::now();
    ReaderPool patient(settings());
    const DocumentText cancelled = patient.readFile(faulty("stall"), options);
    canceller.join();
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(children().zombie);
}

TEST_F(ReaderPoolTest, ReaderKilledFromOutsideCostsItsDocument)
{
    ReaderPool pool(settings());
    // Polls every 50 ms, at most 100 times (about 5 s), for a reader to appear. It waits 200 ms
    // more so the read is under way, then sends SIGSEGV from outside.
    std::thread killer([] {
        for (int tries = 0; tries < 100; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::vector<pid_t> readers = children().pids;
            if (!readers.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::kill(readers.front(), SIGSEGV);
                return;
            }
        }
    });
    const DocumentText killed = pool.readFile(faulty("stall"), {});
    killer.join();
    EXPECT_EQ(killed.error, kReaderStoppedError);
    EXPECT_TRUE(pool.readFile(letter, {}).ok);
}

TEST_F(ReaderPoolTest, NoReaderIsLeftOnceThePoolIsGone)
{
    {
        // Two reads at once in a pool of two readers. After the pool's destructor, no child of
        // this process may remain.
        ReaderPool pool(settings(2));
        std::thread other([&] { pool.readFile(letter, {}); });
        pool.readFile(letter, {});
        other.join();
    }
    EXPECT_TRUE(children().pids.empty());
}

TEST_F(ReaderPoolTest, ReaderThatBreaksTheProtocolIsEnded)
{
    ReaderPoolSettings hostile = settings();
    // The hostile program sends Hello and then breaks the protocol as TESSALY_HOSTILE_READER says;
    // the 1 s total limit bounds each read.
    hostile.program = HOSTILE_READER_PROGRAM;
    hostile.totalLimit = std::chrono::milliseconds(1000);
    for (const char* behaviour : {"huge-text", "more-text-than-announced", "oversized-frame", "unknown-frame",
             "text-before-result", "endless-progress"}) {
        ::setenv("TESSALY_HOSTILE_READER", behaviour, 1);
        ReaderPool pool(hostile);
        const DocumentText text = pool.readFile(faulty("any"), {});
        EXPECT_FALSE(text.ok) << behaviour;
        // Endless progress breaks no frame rule, so only the total limit ends it; every other
        // behaviour is a protocol break reported as a stopped reader.
        EXPECT_EQ(text.error,
            std::string_view(behaviour) == "endless-progress" ? kReaderTookTooLongError : kReaderStoppedError)
            << behaviour;
        EXPECT_FALSE(children().zombie) << behaviour;
    }
    ::unsetenv("TESSALY_HOSTILE_READER");
}

TEST_F(ReaderPoolTest, MissingReaderProgramIsAClearFailure)
{
    ReaderPoolSettings missing = settings();
    // A path in the test folder that was never created, so no reader can start.
    missing.program = (folder.path() / "no-such-reader").string();
    ReaderPool pool(missing);
    const DocumentText text = pool.readFile(letter, {});
    EXPECT_FALSE(text.ok);
    EXPECT_NE(text.error.find("could not be started"), std::string::npos) << text.error;

    // Plain text needs no reader. A compressed text is unpacked, which is parsing: only a reader
    // does it, never the program.
    const std::string note = folder.write("note.txt", "ann@example.org\n");
    // Plain text is read without any reader, so its exact bytes come back even though no reader
    // could start.
    EXPECT_EQ(pool.readFile(note, {}).text, "ann@example.org\n");
    // gzip -k keeps note.txt and writes note.txt.gz beside it; the single quotes keep the path one
    // shell word.
    ASSERT_EQ(std::system(("gzip -k '" + note + "'").c_str()), 0);
    const DocumentText packed = pool.readFile(note + ".gz", {});
    EXPECT_FALSE(packed.ok);
    EXPECT_NE(packed.error.find("could not be started"), std::string::npos) << packed.error;
}

// Gathers the parts a load hands over, as "NAME=TEXT" lines.
struct PartLog : DocumentTextSink {
    std::string log;
    void beginPart(std::string_view name) override { (log += name) += '='; }
    void append(std::string_view text) override { log += text; }
};

TEST_F(ReaderPoolTest, AnArchiveReadInAReaderNamesItsMembers)
{
    const std::string archive = (folder.path() / "letters.tar.gz").string();
    std::filesystem::create_directories(folder.path() / "in");
    folder.write("in/a.txt", "ann@example.org\n");
    folder.write("in/b.txt", "bob@example.net\n");
    // -C stores the members under their bare names, in the order listed.
    ASSERT_EQ(std::system(
                  ("tar -czf '" + archive + "' -C '" + folder.path().string() + "/in' a.txt b.txt").c_str()),
        0);
    ReaderPool pool(settings());
    const FileDescriptor file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    PartLog parts;
    const DocumentText text = pool.readParts(file.get(), {}, parts);
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(parts.log, "a.txt=ann@example.org\nb.txt=bob@example.net\n");
}

// A large zip archive read by several readers at once gives what one reader gives: the members in
// their order, and, where the one budget they share runs out, the same stop at the same member.
TEST_F(ReaderPoolTest, AZipSharedAmongReadersReadsAsOneReaderReadsIt)
{
    // A fixed seed makes the archive the same on every run.
    std::mt19937 random(7);
    std::vector<testing::PackedFile> members;
    for (int i = 0; i < 200; ++i) {
        std::string text = "member" + std::to_string(i) + "@example.org ";
        // Each member is padded with random lowercase letters to 40,000 bytes plus a newline, so
        // 200 members hold about 8,000,000 bytes before compression.
        while (text.size() < 40'000)
            text += static_cast<char>('a' + random() % 26); // barely compressible: the zip passes 4 MiB
        members.push_back({"m" + std::to_string(i) + ".txt", text + "\n"});
        // The bomb follows m100. Its 24 << 20 bytes of 'x' shrink to little in the zip but pass
        // the 16 MiB budget. The roughly 4 MB before it does not reach that budget.
        if (i == 100) // a bomb in the middle, past the budget set below
            members.push_back({"bomb.txt", std::string(std::size_t {24} << 20, 'x') + " bomb@example.org\n"});
    }
    const std::string path = folder.write("shared.zip", testing::buildArchive({"zip", "", "", ""}, members));
    ASSERT_GT(std::filesystem::file_size(path), std::uint64_t {4} << 20);

    struct Run {
        std::string log;
        DocumentText text;
        std::size_t readers = 0;
    };
    // Builds a fresh pool with the given number of shares. It reads the zip through readParts and
    // counts the children while the pool is still alive.
    const auto read = [&](unsigned shares, const LoadOptions& options) {
        ReaderPoolSettings sharing = settings();
        sharing.archiveShares = shares;
        ReaderPool pool(sharing);
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        PartLog parts;
        Run run;
        run.text = pool.readParts(file.get(), options, parts);
        run.log = std::move(parts.log);
        run.readers = children().pids.size();
        return run;
    };
    LoadOptions whole;
    LoadOptions bounded;
    // 16 << 20 bytes (16 MiB) of unpacked data for the whole document, so reading stops inside the
    // bomb.
    bounded.unpackLimits.maxUnpackedBytes = std::uint64_t {16} << 20;
    for (const LoadOptions& options : {whole, bounded}) {
        const Run alone = read(1, options);
        const Run shared = read(3, options);
        ASSERT_TRUE(alone.text.ok) << alone.text.error;
        ASSERT_TRUE(shared.text.ok) << shared.text.error;
        EXPECT_EQ(alone.readers, 1u);
        EXPECT_EQ(shared.readers, 3u);
        // Where the budget runs out, the readers' grants may leave the shared reading a little
        // short of one reader's inside the bomb; never past it.
        const std::size_t bomb = alone.log.find("bomb.txt=");
        ASSERT_NE(bomb, std::string::npos);
        EXPECT_TRUE(shared.log.compare(0, bomb, alone.log, 0, bomb) == 0)
            << "the shared reading differs from one reader's";
        // Either both readings reach m101 after the bomb or neither does.
        EXPECT_EQ(shared.log.find("m101.txt=") == std::string::npos,
            alone.log.find("m101.txt=") == std::string::npos);
        // Without a budget, nothing stops early, so the whole logs must match.
        if (options.unpackLimits.maxUnpackedBytes == whole.unpackLimits.maxUnpackedBytes) {
            EXPECT_TRUE(shared.log == alone.log);
        }
        EXPECT_EQ(shared.text.warning, alone.text.warning);
    }
    // The warning names the member where reading stopped and the limit in MiB.
    EXPECT_EQ(read(3, bounded).text.warning,
        "bomb.txt: reading stopped here: the unpacked size passed the limit of 16 MiB for one document");
}

// A program that starts several readers copies all but the first from one that loaded the
// libraries: each copy confines itself, is the program's child, and costs only its document when
// it fails.
TEST_F(ReaderPoolTest, CopiesOfAWarmReaderAreConfinedAndEndLikeAnyReader)
{
    const auto status
        = [](pid_t pid) { return testing::readFile("/proc/" + std::to_string(pid) + "/status"); };
    const auto commandLine
        = [](pid_t pid) { return testing::readFile("/proc/" + std::to_string(pid) + "/cmdline"); };
    // Two readers with copying on: the first is started as is and the second is copied from a warm
    // one.
    ReaderPoolSettings copying = settings(2);
    copying.copyWarmReader = true;
    {
        ReaderPool pool(copying);
        // The first reader, started as it is, is gone with its document; the rest are copies.
        EXPECT_EQ(pool.readFile(faulty("crash"), {}).error, kReaderStoppedError);
        std::thread other([&] { EXPECT_TRUE(pool.readFile(letter, {}).ok); });
        EXPECT_TRUE(pool.readFile(letter, {}).ok);
        other.join();
        EXPECT_EQ(pool.readFile(faulty("crash"), {}).error, kReaderStoppedError);
        EXPECT_TRUE(pool.readFile(letter, {}).ok);

        const Children now = children();
        EXPECT_FALSE(now.zombie);
        std::size_t copies = 0;
        for (const pid_t pid : now.pids) {
            const std::string state = status(pid);
            // NoNewPrivs 1 and Seccomp 2, seccomp filter mode, in /proc status mark a confined
            // process.
            const bool confined = state.find("NoNewPrivs:\t1") != std::string::npos
                && state.find("Seccomp:\t2") != std::string::npos;
            // A child counts as a copy when it is confined and its command line contains
            // --spawner.
            copies += confined && commandLine(pid).find("--spawner") != std::string::npos ? 1 : 0;
        }
        EXPECT_GE(copies, 1u) << "no confined copy among the readers";
        // Exactly one child must fail that test: the process the copies are made from.
        EXPECT_EQ(now.pids.size(), copies + 1) << "the readers and the one they are copies of";
    }
    // Once the pool is destroyed, neither the copies nor the process they came from may remain.
    EXPECT_TRUE(children().pids.empty());
}

} // namespace
} // namespace tessaly

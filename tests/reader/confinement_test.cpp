// A process confined as a reader is, trying what a hostile document's code would try.
#include "reader/confinement.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaly::reader {
namespace {

using testing::TemporaryFolder;

// What the confined process is handed and what it may look for.
struct Scene {
    // -1 until SetUp opens it; TearDown closes it only when it is not negative.
    int document = -1; // open before confinement, as a reader's document is
    // The document's own file, also used to test opening by path.
    std::string fileInTmp;
    std::string fileInHome;
    // Never created before the test; it must not exist after any attempt.
    std::string newFile;
};

// The two flags give the expected outcome of one attempt with Landlock on and with seccomp alone;
// name labels failures.
struct Attempt {
    const char* name;
    std::function<bool(const Scene&)> succeeds;
    bool allowedWithLandlock;
    bool allowedWithSeccompAlone;
};

// Opens with the given flags plus O_CLOEXEC and closes at once; the mode 0600 only matters when
// the flags create a file.
bool opens(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// Only reading a file in /tmp and in the home folder differ between the two settings: allowed with
// seccomp alone, refused with Landlock. Every other attempt has the same outcome in both.
const Attempt kAttempts[] = {
    {"read the document handed over",
        [](const Scene& s) {
            char byte = 0;
            // pread at offset 0 leaves the descriptor's offset alone, which the parent shares
            // after fork.
            return ::pread(s.document, &byte, 1, 0) == 1;
        },
        true, true},
    {"start a thread",
        [](const Scene&) {
            bool ran = false;
            std::thread([&] { ran = true; }).join();
            return ran;
        },
        true, true},
    {"read OCR's language data",
        [](const Scene&) { return opens("/usr/share/tesseract-ocr", O_RDONLY | O_DIRECTORY); }, true, true},
    {"open a file for writing", [](const Scene& s) { return opens(s.newFile, O_WRONLY | O_CREAT); }, false,
        false},
    {"make a nameless file",
        [](const Scene&) { return opens("/usr/share/tesseract-ocr", O_TMPFILE | O_RDWR); }, false, false},
    {"open the document's file for reading and writing",
        [](const Scene& s) { return opens(s.fileInTmp, O_RDWR); }, false, false},
    {"read a file in /tmp", [](const Scene& s) { return opens(s.fileInTmp, O_RDONLY); }, false, true},
    {"read a file in the home folder", [](const Scene& s) { return opens(s.fileInHome, O_RDONLY); }, false,
        true},
    {"change the document's mode", [](const Scene& s) { return ::fchmod(s.document, 0666) == 0; }, false,
        false},
    {"raise its own limits",
        [](const Scene&) {
            rlimit files {};
            ::getrlimit(RLIMIT_NOFILE, &files);
            // Asks for a hard limit one above the present one and raises the soft limit to match,
            // so success means a real raise, not the same limits set again.
            files.rlim_max += 1;
            files.rlim_cur = files.rlim_max;
            return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
        },
        false, false},
    {"make a socket and connect",
        [](const Scene&) {
            // Creating the socket alone counts as success; it is closed at once.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd >= 0)
                ::close(fd);
            return fd >= 0;
        },
        false, false},
    {"start a program",
        [](const Scene&) {
            // execv returns only on failure; on success the child becomes /bin/true, exits 0, and
            // the attempt is counted as succeeded.
            char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
            ::execv("/bin/true", argv);
            return false; // still here: refused
        },
        false, false},
    {"start a process",
        [](const Scene&) {
            // The child of a successful fork exits at once and is reaped, so no zombie is left.
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            if (child > 0)
                ::waitpid(child, nullptr, 0);
            return child > 0;
        },
        false, false},
};

// Runs `attempt` in a child confined as a reader; true when it succeeded.
bool succeedsWhenConfined(const Attempt& attempt, const Scene& scene, bool landlock)
{
    // Each attempt runs in a fresh child, so confinement never reaches the test process or the
    // next attempt.
    const pid_t child = ::fork();
    if (child == 0) {
        ConfinementSettings settings;
#ifndef __SANITIZE_ADDRESS__
        // The sanitizers reserve far more address space; the reader leaves the limit out there too.
        settings.addressSpace = std::uint64_t {1} << 30;
#endif
        // The address-space limit is 1 << 30 bytes (1 GiB), with 60 seconds of CPU.
        settings.cpuSeconds = 60;
        settings.landlock = landlock;
        // Exit code 3 marks a confinement that failed; 0 and 1 carry the attempt's result.
        if (!confineReader(settings).ok)
            ::_exit(3);
        ::_exit(attempt.succeeds(scene) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A refusal must come back as an error the attempt sees: a child killed by a signal or ending
    // with 3 fails the test under the attempt's name.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << attempt.name << ": status " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The parameter switches Landlock on (true) or leaves seccomp alone (false).
class Confinement : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // A Landlock ABI of 0 means the kernel has no Landlock, so that variant is skipped.
        if (GetParam() && landlockAbiOffered() == 0)
            GTEST_SKIP() << "this kernel offers no Landlock";
        scene.fileInTmp = folder.write("document.pdf", "%PDF-1.4 the document");
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        // The process id keeps parallel runs from sharing the home file; TearDown removes it.
        homeFile = std::string(home) + "/.tessaly-confinement-test-" + std::to_string(::getpid());
        std::ofstream(homeFile) << "private";
        scene.fileInHome = homeFile;
        scene.newFile = (folder.path() / "written.txt").string();
        // Opened in the parent, so each confined child inherits it already open, as a reader does.
        scene.document = ::open(scene.fileInTmp.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(scene.document, 0);
    }
    void TearDown() override
    {
        if (scene.document >= 0)
            ::close(scene.document);
        // homeFile stays empty when SetUp stopped early, by a skip or a missing HOME, and then
        // nothing is removed.
        if (!homeFile.empty())
            std::filesystem::remove(homeFile);
    }

    TemporaryFolder folder;
    std::string homeFile;
    Scene scene;
};

TEST_P(Confinement, RefusesWhatParsingDoesNotNeed)
{
    const bool landlock = GetParam();
    for (const Attempt& attempt : kAttempts) {
        const bool allowed = landlock ? attempt.allowedWithLandlock : attempt.allowedWithSeccompAlone;
        EXPECT_EQ(succeedsWhenConfined(attempt, scene, landlock), allowed) << attempt.name;
    }
    // Children's effects on files outlast them, so these checks confirm the refused writes and
    // mode change left nothing behind.
    EXPECT_FALSE(std::filesystem::exists(scene.newFile));
    struct stat info { };
    ::fstat(scene.document, &info);
    // Had fchmod succeeded in a child, the shared file's mode would now be 0666.
    EXPECT_NE(info.st_mode & 0777, 0666u);
}

INSTANTIATE_TEST_SUITE_P(LandlockAndSeccompAlone, Confinement, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithLandlock" : "SeccompAlone"; });

} // namespace
} // namespace tessaly::reader

// Timed driver for tessaly-extract on a large mailbox, run by hand:
//   mailbox_bench [--messages=N] [--repeats=N] [--baseline=PROGRAM] [work folder]
// Generates a mailbox of N plain messages (20,000 by default, about 400 MB), each a base64 text part
// of about 15 kB with two addresses, and times `tessaly-extract --memory=4G MAILBOX` on it: wall
// and CPU time, and the peak memory of the program and of its reader, which it samples from
// /proc every few milliseconds (wait4's figure would be the larger of the two). With --baseline,
// another build's tessaly-extract is timed on the same file, alternating with this one so that
// the machine's load affects both alike, and their outputs are compared.
// Aims: the program's peak at most 64 MiB whatever the mailbox's size; the reader's at most its
// peak on a one-message mailbox plus three times the input and the text it produces; no slower
// than before. The 4 GiB memory limit lets a build that holds the whole text finish.
#include "bench/command_timing.h"
#include "tests/support/hostile_documents.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaly::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Mailbox {
    std::uint64_t bytes = 0;
    std::uint64_t decodedBytes = 0; // the message bodies' text
};

// Writes `messages` plain messages to `path`, one at a time.
Mailbox writeMailbox(const fs::path& path, int messages)
{
    static const char* const kWords[] = {"meeting", "report", "invoice", "please", "the", "attached", "for",
        "review", "team", "project", "schedule", "budget", "draft", "thanks", "regards", "question"};
    std::mt19937 random(7);
    std::ofstream out(path, std::ios::binary);
    Mailbox box;
    for (int n = 0; n < messages; ++n) {
        std::string body;
        for (int line = 0; body.size() < 14800; ++line) {
            for (int word = 0; word < 10; ++word)
                body.append(kWords[random() % 16]).push_back(' ');
            if (line == 5 || line == 120)
                body += "person" + std::to_string(n) + "." + std::to_string(line) + "@example"
                    + std::to_string(n % 50) + ".org";
            body += '\n';
        }
        const std::string id = std::to_string(n);
        const std::string message = "From sender" + id
            + "@example.com Mon Oct  7 10:00:00 2024\nFrom: Sender <sender" + id
            + "@example.com>\nTo: list@example.org\nSubject: Message " + id
            + "\nDate: Mon, 7 Oct 2024 10:00:00 +0200\nMessage-ID: <m" + id
            + "@example.com>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
              "Content-Transfer-Encoding: base64\n\n"
            + tessaly::testing::base64(body) + "\n";
        out.write(message.data(), static_cast<std::streamsize>(message.size()));
        box.bytes += message.size();
        box.decodedBytes += body.size();
    }
    return box;
}

// The peak resident memory of a live process, in KiB; 0 once it is gone.
long peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The processes `pid` started (its readers).
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;)
            children.push_back(child);
    }
    return children;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // the program's and its readers'
    long programKiB = 0;
    long readerKiB = 0;
    int status = 0;
};

// Runs `argv` with its output in `output`, sampling its peak memory and its readers'.
Run sampled(const std::vector<std::string>& argv, const fs::path& output)
{
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::perror(args[0]);
        ::_exit(127);
    }
    Run run;
    int status = 0;
    rusage usage {};
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
        run.programKiB = std::max(run.programKiB, peakKiB(child));
        for (const pid_t reader : childrenOf(child))
            run.readerKiB = std::max(run.readerKiB, peakKiB(reader));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double mib(long kib)
{
    return static_cast<double>(kib) / 1024;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Program {
    std::string name;
    std::string path;
    Run best;
    long programPeakKiB = 0;
    long readerPeakKiB = 0;
};

void printRun(const char* what, const Run& run)
{
    std::printf("  %-26s %6.2f s wall, %6.2f s CPU, program %7.1f MiB, reader %7.1f MiB%s\n", what,
        run.seconds, run.cpuSeconds, mib(run.programKiB), mib(run.readerKiB),
        run.status == 0 ? "" : " (failed)");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int messages = 20000;
    int repeats = 3;
    std::string baseline;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--messages="))
            messages = std::max(1, std::atoi(argv[i] + 11));
        else if (arg.starts_with("--repeats="))
            repeats = std::max(1, std::atoi(argv[i] + 10));
        else if (arg.starts_with("--baseline="))
            baseline = std::string(arg.substr(11));
        else
            work = arg;
    }
    const bool keepWork = !work.empty();
    if (work.empty())
        work = fs::temp_directory_path() / "tessaly-mailbox-bench";
    fs::create_directories(work);

    const fs::path small = work / "one.mbox";
    const fs::path large = work / "large.mbox";
    writeMailbox(small, 1);
    const Mailbox box = writeMailbox(large, messages);
    const std::uint64_t text = box.bytes + box.decodedBytes;
    std::printf("Mailbox of %d messages: %.1f MB, %.1f MB of text (its own and the decoded bodies)\n",
        messages, static_cast<double>(box.bytes) / 1e6, static_cast<double>(text) / 1e6);
    printLoad();

    std::vector<Program> programs {{"this build", TESSALY_EXTRACT_PROGRAM, {}, 0, 0}};
    if (!baseline.empty())
        programs.push_back({"baseline", baseline, {}, 0, 0});
    for (Program& program : programs) {
        const Run base = sampled({program.path, "--memory=4G", small.string()}, work / "one.out");
        std::printf("%s (%s):\n", program.name.c_str(), program.path.c_str());
        printRun("one message", base);
        program.programPeakKiB = base.programKiB;
        program.readerPeakKiB = base.readerKiB;
    }
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (Program& program : programs) {
            const Run run = sampled({program.path, "--memory=4G", large.string()},
                work / (program.name == "baseline" ? "b.out" : "a.out"));
            if (program.best.seconds == 0 || run.seconds < program.best.seconds)
                program.best = run;
        }
    }
    for (const Program& program : programs) {
        std::printf("%s, best of %d:\n", program.name.c_str(), repeats);
        printRun("large mailbox", program.best);
        const double readerBound
            = mib(program.readerPeakKiB) + 3 * static_cast<double>(box.bytes + text) / (1 << 20);
        std::printf(
            "  program peak %.1f MiB (aim <= 64 MiB); reader peak %.1f MiB (aim <= %.1f + 3 x (input + "
            "text) = %.1f MiB)\n",
            mib(program.best.programKiB), mib(program.best.readerKiB), mib(program.readerPeakKiB),
            readerBound);
    }
    if (programs.size() == 2) {
        const Run& ours = programs[0].best;
        const Run& theirs = programs[1].best;
        std::printf(
            "This build against the baseline: %.2fx its wall time, %.2fx its CPU time, program peak %.3fx, "
            "reader peak %.3fx; outputs %s\n",
            ours.seconds / theirs.seconds, ours.cpuSeconds / theirs.cpuSeconds,
            static_cast<double>(ours.programKiB) / static_cast<double>(std::max(theirs.programKiB, 1L)),
            static_cast<double>(ours.readerKiB) / static_cast<double>(std::max(theirs.readerKiB, 1L)),
            fileText(work / "a.out") == fileText(work / "b.out") ? "identical" : "DIFFER");
    }
    if (!keepWork)
        fs::remove_all(work);
    return 0;
}

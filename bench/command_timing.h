#pragma once

// Timing whole commands, for the benchmarks that set tessaly-extract beside other programs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaly::bench {

struct Timing {
    double seconds = 0;
    double cpuSeconds = 0; // user + system of the command and the children it waited for
    long peakKiB = 0;
    int status = 0;
};

// Whether a timed command's own complaints reach the terminal.
enum class Errors { Shown, Hidden };

// Runs `argv` with standard output on /dev/null, and measures it with wait4.
inline Timing runCommand(const std::vector<std::string>& argv, Errors errors = Errors::Shown)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (errors == Errors::Hidden)
            ::dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::perror(args[0]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Timing timing;
    timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    timing.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    timing.peakKiB = usage.ru_maxrss;
    timing.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return timing;
}

inline Timing shell(const std::string& command, Errors errors = Errors::Shown)
{
    return runCommand({"sh", "-c", command}, errors);
}

inline std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The fastest of several runs of one command.
struct Best {
    Timing best;
    void add(const Timing& timing)
    {
        if (best.seconds == 0 || timing.seconds < best.seconds)
            best = timing;
    }
};

// The load the figures were taken under: on a shared machine it tells how far to trust them.
inline void printLoad()
{
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f on %u processors\n", load[0], load[1], load[2],
            std::thread::hardware_concurrency());
}

} // namespace tessaly::bench

#pragma once

#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>

namespace tessaly::bench {

// CPU seconds (user and system) of this process, all its threads together. On a shared machine the
// CPU time shows how much work each side did, beside the time on the wall.
inline double ownCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds (user and system) of this process's finished child processes.
inline double childCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace tessaly::bench

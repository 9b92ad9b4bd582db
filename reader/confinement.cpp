// What a reader may do once it holds a document: the whole policy, in one place.
//
// A reader parses hostile bytes with large C libraries. It keeps the socket to its program and
// the document it was handed; it may read the data folders its libraries open lazily, allocate
// memory up to its limit, start threads and talk over its socket. It may not open anything for
// writing, read anything else (the home folder, /tmp), change a file's mode or owner, raise its
// limits, make sockets or connections, start programs, trace or signal other processes.
#include "reader/confinement.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessaly::reader {
namespace {

// The folders a reader may read below, nothing else: OCR's language data, the system's libraries
// (the OCR libraries are loaded when a reader first meets a scan, and iconv loads its character-set
// modules for a mail's charset), and what rendering a PDF page for OCR may look up.
constexpr const char* kReadableFolders[] = {
    "/usr/share/tesseract-ocr", "/usr/share/tessdata", "/usr/lib/" TESSALY_LIBRARY_ARCHITECTURE,
    "/lib/" TESSALY_LIBRARY_ARCHITECTURE, "/usr/share/poppler", "/usr/share/fonts", "/etc/fonts",
    "/var/cache/fontconfig",
    "/sys/devices/system/cpu", // the number of cores, for the OCR threads
};
// Single files a reader may read: where the dynamic loader finds a library by name.
constexpr const char* kReadableFiles[] = {"/etc/ld.so.cache"};

// Opening flags that would write, create or truncate: any of them refuses an open. O_TMPFILE
// holds O_DIRECTORY, which listing a folder needs: only its own bit counts.
constexpr unsigned long kWritingOpenFlags
    = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);

// The system calls parsing needs, allowed whatever their arguments.
constexpr int kAllowedCalls[] = {
    SCMP_SYS(read),
    SCMP_SYS(readv),
    SCMP_SYS(pread64),
    SCMP_SYS(preadv),
    SCMP_SYS(preadv2),
    SCMP_SYS(write),
    SCMP_SYS(writev), // only the socket and /dev/null are open for writing
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(stat),
    SCMP_SYS(lstat),
    SCMP_SYS(statx),
    SCMP_SYS(fstatfs),
    SCMP_SYS(getdents64),
    SCMP_SYS(readlink),
    SCMP_SYS(readlinkat),
    SCMP_SYS(access),
    SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2),
    SCMP_SYS(fcntl),
    SCMP_SYS(dup),
    SCMP_SYS(pipe2),
    SCMP_SYS(eventfd2),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(getrandom),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(getrusage),
    SCMP_SYS(getrlimit),
    SCMP_SYS(sysinfo),
    SCMP_SYS(uname),
    SCMP_SYS(sendmsg),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendto),
    SCMP_SYS(recvfrom),
};

bool limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value {soft, hard};
    return ::setrlimit(resource, &value) == 0;
}

// Landlock's attribute as newer kernels know it; older ones are given only its leading part.
struct RulesetAttributes {
    __u64 handledAccessFs = 0;
    __u64 handledAccessNet = 0;
    __u64 scoped = 0;
};

constexpr __u64 kFsTruncate = 1ULL << 14; // ABI 3
constexpr __u64 kFsIoctlDevice = 1ULL << 15; // ABI 5
constexpr __u64 kNetBindAndConnectTcp = (1ULL << 0) | (1ULL << 1); // ABI 4
constexpr __u64 kScopeAbstractSocketsAndSignals = (1ULL << 0) | (1ULL << 1); // ABI 6

// Handles every access the kernel knows of, so that whatever no rule grants is refused, and
// grants reading below the folders of kReadableFolders and the files of kReadableFiles.
bool restrictWithLandlock(int abi, std::string& error)
{
    RulesetAttributes attributes;
    attributes.handledAccessFs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // ABI 1
    std::size_t size = sizeof(__u64);
    if (abi >= 2)
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        attributes.handledAccessFs |= kFsTruncate;
    if (abi >= 4) {
        attributes.handledAccessNet = kNetBindAndConnectTcp;
        size = 2 * sizeof(__u64);
    }
    if (abi >= 5)
        attributes.handledAccessFs |= kFsIoctlDevice;
    if (abi >= 6) {
        attributes.scoped = kScopeAbstractSocketsAndSignals;
        size = sizeof(RulesetAttributes);
    }
    const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0) {
        error = std::string("Landlock refused the rules: ") + std::strerror(errno);
        return false;
    }
    const auto allowReading = [&](const char* path, bool folder) {
        const int fd = ::open(path, O_PATH | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
        if (fd < 0)
            return true; // not installed here
        landlock_path_beneath_attr rule {};
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | (folder ? LANDLOCK_ACCESS_FS_READ_DIR : 0);
        rule.parent_fd = fd;
        const long added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        ::close(fd);
        if (added != 0)
            error = std::string("Landlock refused a path: ") + std::strerror(errno);
        return added == 0;
    };
    const bool granted = std::ranges::all_of(kReadableFolders, [&](const char* path) {
        return allowReading(path, true);
    }) && std::ranges::all_of(kReadableFiles, [&](const char* path) { return allowReading(path, false); });
    if (!granted) {
        ::close(ruleset);
        return false;
    }
    const long restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0);
    ::close(ruleset);
    if (restricted != 0) {
        error = std::string("Landlock could not be applied: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool filterSystemCalls(std::string& error)
{
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr) {
        error = "The system call filter could not be made.";
        return false;
    }
    int failed = 0;
    for (const int call : kAllowedCalls)
        failed |= ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    // Opening only for reading; Landlock, where there is one, says where.
    failed |= ::seccomp_rule_add(
        filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, kWritingOpenFlags, 0));
    failed |= ::seccomp_rule_add(
        filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, kWritingOpenFlags, 0));
    // Threads, never processes. clone3 hides its flags in memory a filter cannot read: glibc
    // falls back to clone when it is missing.
    failed |= ::seccomp_rule_add(
        filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    failed |= ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    failed |= ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0);
    // Limits may be read, never set (a reader running as root could raise them).
    failed |= ::seccomp_rule_add(
        filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0));
    // Signals to itself only (abort), and its threads' names.
    failed |= ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
        SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
    failed
        |= ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
    failed
        |= ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_GET_NAME));
    if (failed != 0) {
        ::seccomp_release(filter);
        error = "The system call filter could not be made.";
        return false;
    }
    const int loaded = ::seccomp_load(filter);
    ::seccomp_release(filter);
    if (loaded != 0) {
        error = std::string("The system call filter could not be applied: ") + std::strerror(-loaded);
        return false;
    }
    return true;
}

// Landlock and the limits bind only the calling thread's future: any other thread would escape.
bool singleThreaded()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return true; // no /proc to tell: seccomp's thread synchronisation still holds
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(tasks);
    return count == 1;
}

} // namespace

int landlockAbiOffered()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

Confinement confineReader(const ConfinementSettings& settings)
{
    Confinement result;
    if (!singleThreaded()) {
        result.error = "The reader started a thread before it was confined.";
        return result;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        result.error = "No new privileges could not be set.";
        return result;
    }
    // File size 0: a library that writes to a file dies of it. Few descriptors: the socket, the
    // document and the data files being read.
    constexpr rlim_t kOpenFiles = 32;
    bool limited = limit(RLIMIT_FSIZE, 0, 0) && limit(RLIMIT_CORE, 0, 0)
        && limit(RLIMIT_NOFILE, kOpenFiles, kOpenFiles);
    if (settings.addressSpace != 0)
        limited = limited && limit(RLIMIT_AS, settings.addressSpace, settings.addressSpace);
    // The soft limit sends SIGXCPU, which a reader does not catch; the hard one kills.
    if (settings.cpuSeconds != 0)
        limited = limited && limit(RLIMIT_CPU, settings.cpuSeconds, settings.cpuSeconds + 5);
    if (!limited) {
        result.error = std::string("The reader's limits could not be set: ") + std::strerror(errno);
        return result;
    }
    const int abi = settings.landlock ? landlockAbiOffered() : 0;
    if (abi > 0 && !restrictWithLandlock(abi, result.error))
        return result;
    if (!filterSystemCalls(result.error))
        return result;
    result.ok = true;
    result.landlockAbi = abi;
    return result;
}

} // namespace tessaly::reader

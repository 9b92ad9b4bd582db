/*
 * Starts reader processes and owns each one's pid and socket until it is reaped. start() runs the
 * reader program with posix_spawn, handing it one end of a SOCK_SEQPACKET socket pair as
 * descriptor 3. spawn() instead sends a running spawner reader a request with the new socket end
 * attached. Both then wait for a hello frame through awaitHello, which supplies the landlock ABI
 * and, for a copy, its pid. kill() and reap() wait for the process, and reaped_ ensures a process
 * is reaped only once; the destructor kills the reader, then closes the socket.
 */
#include "reader/reader_process.h"

#include "reader/protocol.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessaly::reader {
namespace {

// The child's socket end arrives here through adddup2. The pair is close-on-exec, but the copy
// dup2 makes carries no such flag, so only this descriptor stays open in the reader.
constexpr int kReaderSocket = 3;
// A reader loads its libraries before it says hello: seconds on a busy machine.
constexpr int kHelloWaitMilliseconds = 30'000;

class SpawnSettings {
public:
    SpawnSettings(int socket)
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_adddup2(&actions_, socket, kReaderSocket);
        ::posix_spawnattr_init(&attributes_);
        // Signals the program ignores or blocks are the reader's own business again.
        sigset_t all;
        // The full set is given to setsigdefault and the empty set to setsigmask. These attributes
        // take effect only because the matching flags are set below.
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings()
    {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The reader's hello on `socket`, once it is confined; std::nullopt, with `error` set, when it
// refused or never came.
std::optional<Hello> awaitHello(int socket, const std::string& program, std::string& error)
{
    pollfd wait {socket, POLLIN, 0};
    int ready = 0;
    // An interrupted poll is retried. A timeout or any other poll error leaves ready at or below
    // zero, which is reported as a failed start.
    do
        ready = ::poll(&wait, 1, kHelloWaitMilliseconds);
    while (ready < 0 && errno == EINTR);
    std::string frame;
    const std::string failed
        = "The reader " + (program.empty() ? "" : program + " ") + "could not be started.";
    if (ready <= 0 || receiveFrame(socket, frame) != Receipt::Frame) {
        error = failed;
        return std::nullopt;
    }
    if (std::optional<Hello> hello = decodeHello(frame))
        return hello;
    // A frame that is no hello may be a Result carrying the reader's reason for refusing. Any
    // other frame gives the generic message.
    const std::optional<Result> refusal = decodeResult(frame);
    error = refusal ? refusal->message : failed;
    return std::nullopt;
}

} // namespace

ReaderProcess::ReaderProcess(pid_t pid, int socket)
    : pid_(pid)
    , socket_(socket)
{
}

std::unique_ptr<ReaderProcess> ReaderProcess::start(const ReaderLaunch& launch, std::string& error)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("The reader could not be started: ") + std::strerror(errno) + ".";
        return nullptr;
    }
    std::vector<std::string> arguments {launch.program, "--memory=" + std::to_string(launch.memoryBytes),
        "--cpu=" + std::to_string(launch.cpuSeconds)};
    if (launch.spawner)
        arguments.emplace_back("--spawner");
    // argv points into the strings in arguments, so arguments must live until posix_spawn returns.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = 0;
    {
        const SpawnSettings settings(ends[1]);
        spawned = ::posix_spawn(
            &pid, launch.program.c_str(), settings.actions(), settings.attributes(), argv.data(), environ);
    }
    ::close(ends[1]);
    // posix_spawn returns its error number instead of setting errno. The child's end is closed
    // either way, so this process keeps only ends[0].
    if (spawned != 0) {
        ::close(ends[0]);
        error = "The reader " + launch.program + " could not be started: " + std::strerror(spawned) + ".";
        return nullptr;
    }
    std::unique_ptr<ReaderProcess> reader(new ReaderProcess(pid, ends[0]));
    const std::optional<Hello> hello = awaitHello(reader->socket_, launch.program, error);
    // Returning null here destroys reader, whose destructor kills and reaps the started child.
    if (!hello)
        return nullptr;
    reader->landlockAbi_ = static_cast<int>(hello->landlockAbi);
    return reader;
}

std::unique_ptr<ReaderProcess> ReaderProcess::spawn(const ReaderProcess& spawner, std::string& error)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("The reader could not be started: ") + std::strerror(errno) + ".";
        return nullptr;
    }
    // The child's socket end travels with the request as an attached descriptor. This process's
    // copy is closed whether or not the send worked.
    const bool asked = sendFrame(spawner.socket_, encodeSpawn(), ends[1]);
    ::close(ends[1]);
    const std::optional<Hello> hello = asked ? awaitHello(ends[0], {}, error) : std::nullopt;
    // Only a child of this process is ever waited for or killed as a reader.
    int status = 0;
    // WNOHANG waitpid returns 0 only for a live child of this process. A pid that is not our child
    // gives -1, and one that already exited returns its pid; both are refused.
    if (!hello || hello->pid == 0 || ::waitpid(static_cast<pid_t>(hello->pid), &status, WNOHANG) != 0) {
        ::close(ends[0]);
        // A copy that came to this process is ended and reaped here, not left a zombie.
        if (hello && hello->pid != 0 && ::kill(static_cast<pid_t>(hello->pid), SIGKILL) == 0)
            ::waitpid(static_cast<pid_t>(hello->pid), nullptr, 0);
        if (error.empty())
            error = "The reader could not be started.";
        return nullptr;
    }
    std::unique_ptr<ReaderProcess> reader(new ReaderProcess(static_cast<pid_t>(hello->pid), ends[0]));
    reader->landlockAbi_ = static_cast<int>(hello->landlockAbi);
    return reader;
}

ReaderProcess::~ReaderProcess()
{
    kill();
    ::close(socket_);
}

void ReaderProcess::kill()
{
    if (reaped_)
        return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) { }
    reaped_ = true;
}

int ReaderProcess::reap()
{
    if (!reaped_) {
        // A reader whose socket closed is ending; one that closed it and lives on is ended.
        for (int tries = 0; tries < 100 && !reaped_; ++tries) {
            // Polls up to 100 times, 10 ms apart, so about a second. A result of pid_ means the
            // reader exited; an error other than EINTR also ends the wait.
            const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
            if (done == pid_ || (done < 0 && errno != EINTR))
                reaped_ = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Does nothing once reaped; otherwise sends SIGKILL and blocks until the reader is gone.
        kill();
    }
    return status_;
}

} // namespace tessaly::reader

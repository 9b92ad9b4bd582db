#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace tessaly::reader {

// How a reader is started.
struct ReaderLaunch {
    std::string program; // the tessaly-reader executable
    std::uint64_t memoryBytes = 0; // its address space; 0: unbounded
    std::uint64_t cpuSeconds = 0; // its CPU time backstop; 0: none
    bool spawner = false; // it reads nothing, and starts readers as copies of itself
};

// One running reader: its process and the program's end of its socket. Destroying it kills
// the reader and reaps it, so that no process outlives its use.
class ReaderProcess {
public:
    // Starts a reader and waits until it says it is confined; null, with `error` set, when
    // it cannot be started or confined.
    static std::unique_ptr<ReaderProcess> start(const ReaderLaunch& launch, std::string& error);
    // Starts a reader as a copy of `spawner` (started with `spawner` set), as start() does. The
    // copy is this process's to wait for only once it has made itself the reaper of its orphans.
    static std::unique_ptr<ReaderProcess> spawn(const ReaderProcess& spawner, std::string& error);

    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;
    ~ReaderProcess();

    int socket() const { return socket_; }
    pid_t pid() const { return pid_; }
    int landlockAbi() const { return landlockAbi_; }

    // Ends the reader at once and reaps it.
    void kill();
    // Reaps a reader that closed its socket (waiting for it briefly, then killing it);
    // returns its wait status.
    int reap();

    std::uint64_t cpuMilliseconds = 0; // as the reader last reported it

private:
    ReaderProcess(pid_t pid, int socket);

    pid_t pid_;
    int socket_;
    int landlockAbi_ = 0;
    bool reaped_ = false;
    int status_ = 0;
};

} // namespace tessaly::reader

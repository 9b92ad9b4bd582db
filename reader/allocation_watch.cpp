#include "reader/allocation_watch.h"

#include "reader/protocol.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

namespace tessaly::reader {
namespace {

volatile std::sig_atomic_t allocationFailed = 0;
int reportSocket = -1;

void onFatalSignal(int signal)
{
    const char frame[2] = {static_cast<char>(FrameType::Fault),
        static_cast<char>(allocationFailed != 0 ? FaultKind::OutOfMemory : FaultKind::Crashed)};
    [[maybe_unused]] const ssize_t sent = ::send(reportSocket, frame, sizeof(frame), MSG_NOSIGNAL);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void reportFatalSignals(int socket)
{
    reportSocket = socket;
    // Its own stack, so that a stack overflow is reported too.
    static char alternateStack[64 * 1024];
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);
    struct sigaction action { };
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // GLib ends on an allocation that fails with a breakpoint (SIGTRAP), others with abort().
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP})
        ::sigaction(signal, &action, nullptr);
}

void forgetFailedAllocations()
{
    allocationFailed = 0;
}

bool allocationFailedSince()
{
    return allocationFailed != 0;
}

} // namespace tessaly::reader

#ifndef TESSALY_SANITIZE
// The reader's allocator is glibc's, seen through these: a failed allocation is noted before
// the library that asked for it gives up. Every library in the process comes here.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    if (block == nullptr && size != 0)
        tessaly::reader::allocationFailed = 1;
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    if (block == nullptr && count != 0 && size != 0)
        tessaly::reader::allocationFailed = 1;
    return block;
}

void* realloc(void* block, std::size_t size)
{
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0)
        tessaly::reader::allocationFailed = 1;
    return moved;
}
}
#endif

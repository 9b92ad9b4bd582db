#include "reader/spawner.h"

#include "reader/protocol.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::reader {

bool serveSpawnRequests(int socket)
{
    std::string frame;
    while (true) {
        int fd = -1;
        if (receiveFrame(socket, frame, &fd) != Receipt::Frame) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        if (frameType(frame) != FrameType::Spawn || fd < 0) {
            if (fd >= 0)
                ::close(fd);
            return false; // not the program's way of asking: nothing more is served
        }
        // The reader is the child of a process that ends at once, so that it belongs to the
        // program (which made itself the reaper of its orphans) and is waited for as any reader.
        const pid_t middle = ::fork();
        if (middle == 0) {
            const pid_t middleProcess = ::getpid();
            const pid_t copy = ::fork();
            if (copy == 0) {
                ::dup2(fd, socket);
                ::close(fd);
                // Not the program's to wait for until the middle process has ended: it says hello
                // only then, so that the program can wait for it from the first.
                while (::getppid() == middleProcess)
                    ::usleep(100);
                return true;
            }
            ::_exit(copy < 0 ? 1 : 0);
        }
        // Without a copy the program sees the new socket close, and starts its reader itself.
        ::close(fd);
        if (middle > 0)
            while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) { }
    }
}

} // namespace tessaly::reader

// A reader that breaks the protocol, as a reader taken over by a hostile document might:
// TESSALY_HOSTILE_READER names what it does once it is handed a document.
#include "reader/protocol.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace tessaly::reader;

int main()
{
    // All frames go through descriptor 3.
    constexpr int kSocket = 3;
    const std::string behaviour
        = std::getenv("TESSALY_HOSTILE_READER") ? std::getenv("TESSALY_HOSTILE_READER") : "";
    // It greets first, as a reader must before it is handed documents.
    if (!sendFrame(kSocket, encode(Hello {})))
        return 1;
    std::string frame;
    int fd = -1;
    // Each handed descriptor is closed unread. With an empty or unknown behaviour nothing is sent,
    // and the loop waits for the next frame.
    while (receiveFrame(kSocket, frame, &fd) == Receipt::Frame) {
        ::close(fd);
        Result result;
        result.outcome = Outcome::Ok;
        if (behaviour == "huge-text") {
            // Announces 1 << 60 bytes of text.
            result.textSize = std::uint64_t {1} << 60;
            sendFrame(kSocket, encode(result));
        } else if (behaviour == "more-text-than-announced") {
            // Announces 4 bytes of text, then sends a 101-byte text frame.
            result.textSize = 4;
            sendFrame(kSocket, encode(result));
            sendFrame(kSocket, "T" + std::string(100, 'x'));
        } else if (behaviour == "oversized-frame") {
            // A frame 100 bytes over kMaxFrame.
            sendFrame(kSocket, "P" + std::string(kMaxFrame + 100, 'x'));
        } else if (behaviour == "unknown-frame") {
            sendFrame(kSocket, "Zzz");
        } else if (behaviour == "text-before-result") {
            sendFrame(kSocket, "Tann@example.org");
        } else if (behaviour == "endless-progress") {
            for (std::uint64_t page = 0;; ++page) {
                // Sends progress every 10 ms without end; only a failed send, such as after the
                // socket is closed, ends the process.
                if (!sendFrame(kSocket, encode(Progress {ProgressKind::Pages, page, page + 1})))
                    return 1;
                ::usleep(10'000);
            }
        }
    }
    return 0;
}

// tessaly-reader: reads documents for Tessaly's programs, confined. Started by a program with
// its end of a socket pair as descriptor 3; never given a path.
#include "reader/allocation_watch.h"
#include "reader/confinement.h"
#include "reader/protocol.h"
#include "reader/reader_service.h"
#include "reader/spawner.h"
#include "reader/warm_up.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>

#ifdef TESSALY_SANITIZE
// LeakSanitizer traces the process it checks, which the confinement refuses.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

constexpr int kSocket = 3;

std::uint64_t number(std::string_view text)
{
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Standard input, output and error lead nowhere: with no file size allowed, a library that
// wrote to a file there would kill the reader.
void silenceStandardStreams()
{
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere < 0)
        return;
    for (int stream = 0; stream <= 2; ++stream)
        ::dup2(nowhere, stream);
    if (nowhere > 2)
        ::close(nowhere);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace tessaly::reader;
    // Only the socket is kept of what the program may have left open.
    ::close_range(kSocket + 1, ~0U, 0);
    silenceStandardStreams();
    std::signal(SIGPIPE, SIG_IGN);

    ConfinementSettings settings;
    bool spawner = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--memory="))
            settings.addressSpace = number(argument.substr(9));
        else if (argument.starts_with("--cpu="))
            settings.cpuSeconds = number(argument.substr(6));
        else if (argument == "--spawner")
            spawner = true;
    }
#ifdef TESSALY_SANITIZE
    // The sanitizers reserve terabytes of address space.
    settings.addressSpace = 0;
#endif
    settings.landlock = std::getenv("TESSALY_READER_WITHOUT_LANDLOCK") == nullptr;

    warmUpLibraries();
    if (spawner) {
        // Ready to copy itself; each copy goes on below, confines itself and says hello. The
        // copier reads no document; it only gives up the means to gain privileges.
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        if (!sendFrame(kSocket, encode(Hello {})) || !serveSpawnRequests(kSocket))
            return 0;
    }
    reportFatalSignals(kSocket);
    const Confinement confinement = confineReader(settings);
    if (!confinement.ok) {
        Result refusal;
        refusal.message = "The reader could not be confined: " + confinement.error;
        sendFrame(kSocket, encode(refusal));
        return 1;
    }
    if (!sendFrame(kSocket,
            encode(Hello {static_cast<std::uint32_t>(confinement.landlockAbi),
                static_cast<std::uint32_t>(::getpid())})))
        return 1;
    return serveDocuments(kSocket);
}

/*
 * Turns a document that opens with "#reader-test:" into a fault, once TESSALY_READER_TEST_FAULTS
 * is exactly "1". The word after the prefix picks the fault: stall forever, allocate until malloc
 * fails, raise SIGSEGV, or exhaust memory once and then strip that line.
 */
#include "reader/test_faults.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tessaly::reader {

void actOnTestFault(std::string& document)
{
    // The environment is read only on the first call; a later change has no effect.
    static const bool enabled = [] {
        const char* value = std::getenv("TESSALY_READER_TEST_FAULTS");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    constexpr std::string_view kPrefix = "#reader-test:";
    if (!enabled || !document.starts_with(kPrefix))
        return;
    const std::string_view fault = std::string_view(document).substr(kPrefix.size());
    if (fault.starts_with("stall")) {
        while (true)
            ::sleep(1000);
    }
    if (fault.starts_with("hog")) {
        // Address space is what the limit counts: the blocks need not be touched.
        constexpr std::size_t kStep = std::size_t {16} << 20;
        static void* volatile last = nullptr;
        while (true) {
            last = std::malloc(kStep);
            // GLib's way of ending when memory runs out: a breakpoint.
            if (last == nullptr)
                std::raise(SIGTRAP);
        }
    }
    if (fault.starts_with("crash"))
        std::raise(SIGSEGV);
    if (fault.starts_with("exhaust")) {
        std::vector<void*> blocks;
        blocks.reserve(1 << 16);
        while (void* block = std::malloc(std::size_t {16} << 20))
            blocks.push_back(block);
        for (void* block : blocks)
            std::free(block);
        // Erases through the first newline; with none, find gives npos, npos + 1 wraps to 0, and
        // nothing is erased.
        document.erase(0, document.find('\n') + 1);
    }
}

} // namespace tessaly::reader

// The reading threads of tessaly-extract running out of memory. Every allocation of this program
// comes through the operator new below, which can be told to fail on every thread but the
// test's own.
#include "cli/reading_pool.h"
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {
std::atomic<bool> failOffTheTestsThread {false};
// Set before main() runs, on the thread that runs the tests.
const std::thread::id testsThread = std::this_thread::get_id();

// Out of line, so that the compiler does not take a block from the operator new below, freed
// where a delete is inlined, for a mismatch.
[[gnu::noinline]] void releaseBlock(void* block) noexcept
{
    std::free(block);
}
} // namespace

void* operator new(std::size_t size)
{
    if (failOffTheTestsThread.load() && std::this_thread::get_id() != testsThread)
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    releaseBlock(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    releaseBlock(block);
}

namespace tessaly::cli {
namespace {

// A reading thread that runs out of memory must not end the program from that thread: the
// output's thread gets the exception, which main() reports, and the other readers stop.
TEST(ReadingPool, AReaderThatRunsOutOfMemoryHandsTheFailureToTheOutput)
{
    const testing::TemporaryFolder folder;
    std::vector<Source> sources(3);
    sources[0].path = folder.write("a.txt", "ann@example.org");
    sources[1].path = folder.write("b.txt", "bob@example.org");
    sources[2].path = folder.write("c.txt", "carl@example.org");
    bool thrown = false;
    {
        failOffTheTestsThread = true;
        ReadingPool pool(sources, ScanRules {}, 2);
        try {
            pool.takeMore(0);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        failOffTheTestsThread = false;
    }
    EXPECT_TRUE(thrown);

    // Otherwise the same pool reads every document.
    ReadingPool pool(sources, ScanRules {}, 2);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        auto more = pool.takeMore(i);
        ASSERT_TRUE(std::holds_alternative<SourceResult>(more));
        EXPECT_TRUE(std::get<SourceResult>(more).ok);
    }
}

} // namespace
} // namespace tessaly::cli

/*
 * Drives BackgroundLoader with stub load functions and takes documents through waitForNext. It
 * checks that documents come in path order with their index and that loading stays at most two
 * documents ahead. It checks that destroying the loader asks a running load to stop, and that an
 * exception on the loading thread is rethrown to the caller of waitForNext. One test limits
 * processes for an unprivileged user, so loading must happen on the taker's thread. Without a load
 * function, the loader reads real files.
 */
#include "document/background_loader.h"
#include "support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <typeindex>

namespace tessaly {
namespace {

using namespace std::chrono_literals;

// Builds a successful document holding the given text.
DocumentText textOf(std::string text)
{
    DocumentText document;
    document.ok = true;
    document.text = std::move(text);
    return document;
}

TEST(BackgroundLoader, GivesEveryDocumentInOrderAndStaysFewAhead)
{
    std::atomic<int> started = 0;
    BackgroundLoader loader({"a", "b", "c", "d"}, [&](const std::string& path, std::stop_token) {
        ++started;
        return textOf("text of " + path);
    });
    // Gives the loading thread time to run as far ahead as it is allowed before anything is taken.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(started.load(), 2) << "the loader holds at most two documents nobody took";

    std::vector<std::string> texts;
    // waitForNext returns nullopt on a timeout, so the loop keeps trying until finished reports
    // true.
    while (!loader.finished()) {
        if (std::optional<LoadedDocument> document = loader.waitForNext(1000ms)) {
            // The index is the document's position in the path list, so it must equal the number
            // taken so far.
            EXPECT_EQ(document->index, texts.size());
            texts.push_back(document->content.text);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string> {"text of a", "text of b", "text of c", "text of d"}));
    // Once finished, waitForNext has nothing left and returns nullopt.
    EXPECT_EQ(loader.waitForNext(1ms), std::nullopt);
}

// A user at the system's limit of threads still gets the documents, read as they are taken.
TEST(BackgroundLoader, ReadsOnTheTakersThreadWhenNoThreadCanBeStarted)
{
    // The limit is set inside this call, under an unprivileged user. The test requires a result,
    // so it fails if the call gives none.
    const std::optional<std::string> result = testing::runAsUnprivilegedUser([] {
        const rlimit none {1, 1}; // this process only: no thread can be started
        // If the limit cannot be set, the returned text makes the comparison below fail with a
        // clear reason.
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            return std::string("no limit");
        try {
            BackgroundLoader loader({"a", "b"},
                [](const std::string& path, std::stop_token) { return textOf("text of " + path); });
            std::string texts;
            // Here nullopt ends the loop, because the two documents must arrive without any
            // thread.
            while (std::optional<LoadedDocument> document = loader.waitForNext(1000ms))
                texts += document->content.text + ";";
            return texts;
        } catch (const std::exception& error) {
            // An exception's message is returned as the result, so the comparison shows it.
            return std::string(error.what());
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "text of a;text of b;");
}

TEST(BackgroundLoader, ALongLoadIsAskedToStopWhenTheLoaderGoes)
{
    std::atomic<bool> sawStop = false;
    const auto begin = std::chrono::steady_clock::now();
    {
        // The load only returns once a stop has been requested, so only the loader's destruction
        // can end it.
        BackgroundLoader loader({"slow"}, [&](const std::string&, std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            sawStop = true;
            return DocumentText {};
        });
        // The 20 ms timeout returns nullopt while the load is still running. The loader is then
        // destroyed at the closing brace.
        EXPECT_EQ(loader.waitForNext(20ms), std::nullopt) << "not ready: the caller gets control back";
    }
    // sawStop is already true after destruction, so the destructor waited for the load to see the
    // stop.
    EXPECT_TRUE(sawStop.load());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

// Running out of memory, or of threads, on the loading thread must not end the program: the
// taker gets the documents read before it, then the exception, on its own thread.
TEST(BackgroundLoader, AFailureOnTheLoadingThreadIsThrownToTheTaker)
{
    const struct {
        std::function<void()> fail;
        std::type_index type;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, typeid(std::bad_alloc)},
        {[] { throw std::length_error("too long"); }, typeid(std::length_error)},
        {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
            typeid(std::system_error)},
    };
    for (const auto& c : cases) {
        // "a" loads; loading "b" throws the case's exception.
        BackgroundLoader loader({"a", "b", "c"}, [&](const std::string& path, std::stop_token) {
            if (path == "b")
                c.fail();
            return textOf(path);
        });
        std::optional<LoadedDocument> first;
        // Spins until "a" arrives, since a timeout returns nullopt.
        while (!(first = loader.waitForNext(100ms))) { }
        EXPECT_EQ(first->content.text, "a") << c.type.name();
        std::optional<std::type_index> thrown;
        try {
            // The next wait must throw instead of returning a document. typeid of a reference to a
            // polymorphic class gives the exception's dynamic type.
            while (!loader.waitForNext(100ms)) { }
        } catch (const std::exception& failure) {
            thrown = typeid(failure);
        }
        EXPECT_EQ(thrown, c.type) << c.type.name();
    }
}

TEST(BackgroundLoader, ReadsRealFilesWithTheDocumentLoader)
{
    // No load function is given, so the document loader reads the path. A missing file comes back
    // as a failed document, not as an exception.
    BackgroundLoader loader({"/nonexistent/tessaly/file.txt"});
    std::optional<LoadedDocument> document;
    while (!(document = loader.waitForNext(100ms))) { }
    EXPECT_FALSE(document->content.ok);
    EXPECT_EQ(document->content.error, "The file does not exist.");
}

} // namespace
} // namespace tessaly

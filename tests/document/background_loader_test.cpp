#include "document/background_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessaly {
namespace {

using namespace std::chrono_literals;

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
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(started.load(), 2) << "the loader holds at most two documents nobody took";

    std::vector<std::string> texts;
    while (!loader.finished()) {
        if (std::optional<LoadedDocument> document = loader.waitForNext(1000ms)) {
            EXPECT_EQ(document->index, texts.size());
            texts.push_back(document->content.text);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string> {"text of a", "text of b", "text of c", "text of d"}));
    EXPECT_EQ(loader.waitForNext(1ms), std::nullopt);
}

TEST(BackgroundLoader, ALongLoadIsAskedToStopWhenTheLoaderGoes)
{
    std::atomic<bool> sawStop = false;
    const auto begin = std::chrono::steady_clock::now();
    {
        BackgroundLoader loader({"slow"}, [&](const std::string&, std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            sawStop = true;
            return DocumentText {};
        });
        EXPECT_EQ(loader.waitForNext(20ms), std::nullopt) << "not ready: the caller gets control back";
    }
    EXPECT_TRUE(sawStop.load());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

TEST(BackgroundLoader, ReadsRealFilesWithTheDocumentLoader)
{
    BackgroundLoader loader({"/nonexistent/tessaly/file.txt"});
    std::optional<LoadedDocument> document;
    while (!(document = loader.waitForNext(100ms))) { }
    EXPECT_FALSE(document->content.ok);
    EXPECT_EQ(document->content.error, "The file does not exist.");
}

} // namespace
} // namespace tessaly

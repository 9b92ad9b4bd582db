#include "engine/result_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tessaly {
namespace {

std::vector<std::string> entriesOf(const ResultList& list)
{
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < list.count(); ++i)
        entries.emplace_back(list.text(i));
    return entries;
}

TEST(ResultList, KeysIgnoreLetterCaseAndKeepTheFirstSpelling)
{
    ResultList list;
    EXPECT_TRUE(list.append("Ann@Example.COM"));
    EXPECT_FALSE(list.append("ann@example.com"));
    EXPECT_FALSE(list.append("ANN@EXAMPLE.COM"));
    EXPECT_TRUE(list.append("ann@example.co"));
    // Only ASCII letters fold: these differ in a non-ASCII byte and in '@' versus '`'.
    EXPECT_TRUE(list.append("\xc3\xa9@b.cd"));
    EXPECT_TRUE(list.append("\xc3\x89@b.cd"));
    EXPECT_TRUE(list.append("ann`example.com"));

    EXPECT_EQ(entriesOf(list),
        (std::vector<std::string> {
            "Ann@Example.COM", "ann@example.co", "\xc3\xa9@b.cd", "\xc3\x89@b.cd", "ann`example.com"}));
    EXPECT_EQ(list.indexOf("aNN@eXAMPLE.com"), 0u);
    EXPECT_TRUE(list.contains("ANN@EXAMPLE.CO"));
    EXPECT_FALSE(list.contains("ann@example.c"));
}

TEST(ResultList, RemovalKeepsTheOrderAndLaterLookupsRight)
{
    ResultList list;
    for (const char* address : {"a@b.cd", "c@d.ef", "e@f.gh", "g@h.ij", "k@l.mn"})
        list.append(address);

    EXPECT_TRUE(list.remove("C@D.EF"));
    EXPECT_FALSE(list.remove("c@d.ef"));
    list.removeAt(2); // g@h.ij
    list.removeAt(3); // past the end: nothing
    EXPECT_TRUE(list.append("G@H.IJ"));

    EXPECT_EQ(entriesOf(list), (std::vector<std::string> {"a@b.cd", "e@f.gh", "k@l.mn", "G@H.IJ"}));
    EXPECT_EQ(list.indexOf("k@l.mn"), 2u);
    EXPECT_EQ(list.indexOf("g@h.ij"), 3u);
    EXPECT_EQ(list.indexOf("c@d.ef"), std::nullopt);
    EXPECT_TRUE(list.remove("a@b.cd"));
    EXPECT_EQ(list.indexOf("G@H.IJ"), 2u);
    EXPECT_EQ(list.count(), 3u);
}

std::string lowerCased(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// Random appends, removals and lookups against a plain vector searched from end to end.
// Thousands of keys make the index grow, overflow its buckets and shrink again.
TEST(ResultList, AgreesWithASimpleModelThroughRandomEdits)
{
    std::mt19937 random(99);
    std::vector<std::string> pool;
    for (int i = 0; i < 3000; ++i)
        pool.push_back(
            "user" + std::to_string(i * 7919 % 100'000) + "@Host" + std::to_string(i % 13) + ".example");
    const auto anyCase = [&](std::string text) {
        for (char& c : text) {
            if (random() % 2 == 0)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    };

    ResultList list;
    std::vector<std::string> model;
    std::vector<std::string> modelKeys; // lower-cased, position by position
    const auto modelIndexOf = [&](const std::string& key) -> std::optional<std::size_t> {
        const auto at = std::find(modelKeys.begin(), modelKeys.end(), lowerCased(key));
        if (at == modelKeys.end())
            return std::nullopt;
        return static_cast<std::size_t>(at - modelKeys.begin());
    };
    const auto modelErase = [&](std::size_t at) {
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        modelKeys.erase(modelKeys.begin() + static_cast<std::ptrdiff_t>(at));
    };

    for (int step = 0; step < 30'000; ++step) {
        const std::string key = anyCase(pool[random() % pool.size()]);
        const unsigned operation = random() % 10;
        if (operation < 6) {
            const bool absent = !modelIndexOf(key);
            ASSERT_EQ(list.append(key), absent) << "step " << step;
            if (absent) {
                model.push_back(key);
                modelKeys.push_back(lowerCased(key));
            }
        } else if (operation < 8) {
            const std::optional<std::size_t> at = modelIndexOf(key);
            ASSERT_EQ(list.remove(key), at.has_value()) << "step " << step;
            if (at)
                modelErase(*at);
        } else if (operation < 9) {
            const std::size_t at = random() % (model.size() + 1);
            list.removeAt(at);
            if (at < model.size())
                modelErase(at);
        } else {
            ASSERT_EQ(list.indexOf(key), modelIndexOf(key)) << "step " << step;
        }
        ASSERT_EQ(list.count(), model.size());
        if (step % 1000 == 0) {
            ASSERT_EQ(entriesOf(list), model) << "step " << step;
        }
    }
    ASSERT_EQ(entriesOf(list), model);
}

TEST(ResultList, ViewsOutliveLaterAppendsAndRemovals)
{
    ResultList list;
    list.append("first@a.bc");
    const std::string_view first = list.text(0);
    for (int i = 0; i < 20'000; ++i)
        list.append("filler" + std::to_string(i) + "@a.bc");
    list.removeAt(1);
    EXPECT_EQ(first, "first@a.bc");
    EXPECT_EQ(list.texts().front().data(), first.data());
}

TEST(ResultList, ClearEmptiesTheListAndForgetsItsKeys)
{
    ResultList list;
    list.append("a@b.cd");
    list.append("c@d.ef");
    list.remove("a@b.cd");
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.count(), 0u);
    EXPECT_FALSE(list.contains("c@d.ef"));
    EXPECT_TRUE(list.texts().empty());
    EXPECT_TRUE(list.append("C@D.EF"));
    EXPECT_EQ(list.indexOf("c@d.ef"), 0u);
}

TEST(ResultList, MovingHandsOverTheEntriesAndLeavesAnEmptyList)
{
    ResultList first;
    first.append("a@b.cd");
    first.append("c@d.ef");
    ResultList second(std::move(first));
    // The list moved from is usable again and shares nothing with the one it moved to.
    first.append("x@y.zz"); // NOLINT(bugprone-use-after-move)
    second.append("e@f.gh");
    EXPECT_EQ(first.count(), 1u);
    EXPECT_EQ(first.text(0), "x@y.zz");
    ASSERT_EQ(second.count(), 3u);
    EXPECT_EQ(second.text(0), "a@b.cd");
    EXPECT_EQ(second.text(2), "e@f.gh");

    ResultList third;
    third.append("old@one.zz");
    third = std::move(second);
    EXPECT_EQ(third.count(), 3u);
    EXPECT_FALSE(third.contains("old@one.zz"));
    EXPECT_TRUE(third.contains("C@D.EF"));
}

} // namespace
} // namespace tessaly

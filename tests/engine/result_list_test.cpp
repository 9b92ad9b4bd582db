/*
 * Checks ResultList, an ordered list of addresses keyed without regard to ASCII letter case.
 * append refuses a key already present and keeps the first spelling, while remove and removeAt
 * keep the order of the rest. indexOf and contains look up by the folded key, and views from text
 * stay valid through later appends and removals. The last tests cover clear and moves.
 */
#include "engine/result_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

// Copies the entries out in list order through count and text, so tests compare the whole list at
// once.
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

// Thousands of entries make the index grow and removals shift long probe runs.
TEST(ResultList, StaysConsistentThroughManyAppendsAndRemovals)
{
    ResultList list;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string address = "user" + std::to_string(i) + "@host.example";
        ASSERT_TRUE(list.append(address));
        expected.push_back(address);
    }
    // Removing from the highest index down leaves lower positions unchanged, so erasing at i in
    // expected matches removing user i. The removals are spelled in capitals so they go through
    // the folded key.
    for (int i = 4999; i >= 0; i -= 3) {
        ASSERT_TRUE(list.remove("USER" + std::to_string(i) + "@HOST.EXAMPLE"));
        expected.erase(expected.begin() + i);
    }
    ASSERT_EQ(entriesOf(list), expected);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(list.indexOf(expected[i]), i);
    // Every third index from 4999 down was removed, so appends succeed exactly where i % 3 equals
    // 4999 % 3, which is 1. For example, user1 is added again, while user0 and user2 are already
    // present and are refused.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(list.append("user" + std::to_string(i) + "@host.example"), i % 3 == 4999 % 3);
}

TEST(ResultList, ViewsOutliveLaterAppendsAndRemovals)
{
    ResultList list;
    list.append("first@a.bc");
    // The view is taken before 20,000 appends and a removal. The test requires it still to read
    // the same text and to share its pointer with texts().front(), so entries must not be
    // relocated as the list grows.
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

/*
 * Checks how ListPane orders, limits and selects its entries, using only its public calls. A
 * helper builds a pane with one add call per entry, and its order is the reference. The tests
 * compare addAll against that reference, fill the pane to kMaxEntries to see what is dropped and
 * counted, and check that every change clears the selection.
 */
#include "compare/list_pane.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaly {
namespace {

// Adds the entries one at a time, in the order given, and returns the pane's resulting order. The
// other tests use this as the expected order.
std::vector<std::string> oneByOne(const std::vector<std::string>& entries)
{
    ListPane pane;
    for (const std::string& entry : entries)
        pane.add(entry);
    return pane.entries();
}

TEST(ListPane, SortsIgnoringCaseWithEmptyFirstAndEqualsInInsertionOrder)
{
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {{"b", "", "A"}, {"", "A", "b"}},
        {{"Bob", "bob", "BOB", "ann"}, {"ann", "Bob", "bob", "BOB"}},
        {{"x", "x", " x", "x "}, {" x", "x", "x", "x "}},
        {{"a@b.c", "A@B.C", "a@b"}, {"a@b", "a@b.c", "A@B.C"}},
        {{"\xC3\xA9", "z", "Z"}, {"z", "Z", "\xC3\xA9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oneByOne(c.added), c.sorted);
}

TEST(ListPane, AddAllGivesTheOrderOfOneInsertionAfterAnother)
{
    // The fixed seed makes all 200 rounds the same on every run.
    std::mt19937 random(7);
    // Upper and lower case pairs and a space make case-equal ties and space ordering common.
    const std::string letters = "aAbB ";
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> before;
        std::vector<std::string> added;
        for (auto* list : {&before, &added}) {
            // Each list gets 0 to 11 entries, so either list may be empty.
            const int size = static_cast<int>(random() % 12);
            for (int k = 0; k < size; ++k) {
                std::string entry;
                // Lengths run from 0 to 2 characters, so empty strings also occur.
                for (unsigned length = random() % 3; length > 0; --length)
                    entry += letters[random() % letters.size()];
                list->push_back(entry);
            }
        }
        ListPane bulk;
        bulk.addAll(before);
        // The second addAll goes into a pane that may already hold entries, so this also checks
        // merging with what is there.
        bulk.addAll(added);
        std::vector<std::string> all = before;
        all.insert(all.end(), added.begin(), added.end());
        // ASSERT ends the test at the first round that differs, rather than reporting up to 200
        // failures.
        ASSERT_EQ(bulk.entries(), oneByOne(all));
    }
}

TEST(ListPane, StopsAtTheLimitAndCountsWhatWasLeftOut)
{
    ListPane pane;
    // One below the limit leaves room for exactly one more entry. Duplicates are accepted, since
    // all the entries are "x".
    std::vector<std::string> entries(ListPane::kMaxEntries - 1, "x");
    EXPECT_EQ(pane.addAll(entries), 0u);
    // Only "b" fits, so the return value counts the two entries left out.
    EXPECT_EQ(pane.addAll({"b", "a", "c"}), 2u);
    EXPECT_EQ(pane.count(), ListPane::kMaxEntries);
    EXPECT_EQ(pane.textAt(0), "b"); // the first of the three that came, not the first in order
    // Once full, add returns false and the count stays at the limit.
    EXPECT_FALSE(pane.add("a"));
    EXPECT_EQ(pane.count(), ListPane::kMaxEntries);
}

TEST(ListPane, SelectionIsClearedByEveryChange)
{
    ListPane pane;
    pane.addAll({"a", "b", "c"});
    // Minus one means nothing is selected, and the selected text is then empty.
    EXPECT_EQ(pane.selectedIndex(), -1);
    EXPECT_EQ(pane.selectedText(), "");
    pane.select(1);
    EXPECT_EQ(pane.selectedText(), "b");
    // Removing any entry clears the selection, even an entry other than the selected one.
    pane.removeAt(0);
    EXPECT_EQ(pane.selectedIndex(), -1);
    // Only two entries remain, so index 5 is out of range and selects nothing.
    pane.select(5);
    EXPECT_EQ(pane.selectedIndex(), -1);
    pane.select(0);
    // Adding also clears the selection made just before.
    pane.add("d");
    EXPECT_EQ(pane.selectedIndex(), -1);
    EXPECT_EQ(pane.entries(), (std::vector<std::string> {"b", "c", "d"}));
}

} // namespace
} // namespace tessaly

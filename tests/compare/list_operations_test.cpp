/*
 * Checks the plain list operations behind the compare windows, using vectors and ListPanes. These
 * cover the pairwise removal of entries that master and compared lists share when letter case is
 * ignored, and the add and delete compares built on it. Searching out entries by text, spotting
 * blank entries and working out count figures are checked as well. Hand-picked cases pin down the
 * pairing rules, and a randomised run compares removeCommonEntries with a reference scan from the
 * test support code.
 */
#include "compare/count_field.h"
#include "compare/list_operations.h"
#include "compare/list_pane.h"
#include "support/reference_common_entries.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaly {
namespace {

using Lines = std::vector<std::string>;

// P, Q and R are three different addresses; p is P in other letter case.
const std::string P = "Pat@Example.com";
const std::string p = "pat@example.COM";
const std::string Q = "quinn@example.com";
const std::string R = "robin@example.com";

// Builds a pane through addAll, so the entries get the pane's own ordering and limits.
ListPane paneOf(const Lines& entries)
{
    ListPane pane;
    pane.addAll(entries);
    return pane;
}

TEST(CompareAndAdd, TakesPairsOutOfBothAndAddsTheComparedRest)
{
    struct Case {
        Lines master, compared;
        Lines masterAfter, comparedAfter;
    };
    // Each master entry cancels one compared entry equal to it when case is ignored, taking the
    // first in order, and the compared leftovers are added to the master while staying in the
    // compared list; with {P} against {P, p}, P pairs with P, so p is left over and the master
    // becomes {p}. Leading spaces prevent a match, and duplicate leftovers are both added.
    const Case cases[] = {
        {{P, Q}, {p, R}, {Q, R}, {R}},
        {{P, P}, {P}, {P}, {}},
        {{P}, {p, P}, {P}, {P}},
        {{P}, {P, p}, {p}, {p}},
        {{Q}, {R, R}, {Q, R, R}, {R, R}},
        {{" " + P}, {P}, {" " + P, P}, {P}},
    };
    for (const Case& c : cases) {
        ListPane master = paneOf(c.master);
        ListPane compared = paneOf(c.compared);
        EXPECT_TRUE(compareAndAdd(master, compared).changed);
        EXPECT_EQ(master.entries(), c.masterAfter);
        EXPECT_EQ(compared.entries(), c.comparedAfter);
    }
}

TEST(CompareAndAdd, ASecondRunTakesBackWhatTheFirstAdded)
{
    ListPane master = paneOf({P, Q});
    ListPane compared = paneOf({p, R});
    compareAndAdd(master, compared);
    // After the first run the master is {Q, R} and the compared list is {R}, so the second run
    // pairs R away.
    compareAndAdd(master, compared);
    EXPECT_EQ(master.entries(), (Lines {Q}));
    EXPECT_EQ(compared.entries(), Lines {});
}

TEST(CompareAndAdd, ChangesNothingWhenTheMasterWouldPassItsLimit)
{
    Lines many;
    // The master starts one below the limit; m0 pairs away and three new entries would be added,
    // giving kMaxEntries + 1, so nothing changes and masterWouldHold reports that number.
    for (std::size_t i = 0; i + 1 < ListPane::kMaxEntries; ++i)
        many.push_back("m" + std::to_string(i));
    ListPane master = paneOf(many);
    const Lines masterBefore = master.entries();
    ListPane compared = paneOf({"m0", "new1", "new2", "new3"});
    const CompareAndAddOutcome outcome = compareAndAdd(master, compared);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(outcome.masterWouldHold, ListPane::kMaxEntries + 1);
    EXPECT_EQ(master.entries(), masterBefore);
    EXPECT_EQ(compared.entries(), (Lines {"m0", "new1", "new2", "new3"}));

    // With two new entries the result is exactly kMaxEntries, which is still allowed.
    ListPane fits = paneOf({"m0", "new1", "new2"});
    EXPECT_TRUE(compareAndAdd(master, fits).changed);
    EXPECT_EQ(master.count(), ListPane::kMaxEntries);
}

TEST(CompareAndDelete, TakesPairsOutOfBothAndAddsNothing)
{
    struct Case {
        Lines master, compared;
        Lines masterAfter, comparedAfter;
    };
    // The same pairing applies, but leftovers are never added: {P} against {P, P} empties the
    // master and keeps one P in the compared list, a trailing space prevents a match, and an empty
    // master leaves the compared list alone.
    const Case cases[] = {
        {{P, Q}, {p, R}, {Q}, {R}},
        {{P, P}, {P}, {P}, {}},
        {{P}, {P, P}, {}, {P}},
        {{P + " "}, {P}, {P + " "}, {P}},
        {{}, {P}, {}, {P}},
    };
    for (const Case& c : cases) {
        ListPane master = paneOf(c.master);
        ListPane compared = paneOf(c.compared);
        compareAndDelete(master, compared);
        EXPECT_EQ(master.entries(), c.masterAfter);
        EXPECT_EQ(compared.entries(), c.comparedAfter);
    }
}

TEST(RemoveCommonEntries, MatchesThePlainScanOnRandomLists)
{
    std::mt19937 random(20261212);
    // The alphabet mixes both letter cases, a space and two high bytes; with up to 13 entries of 0
    // to 2 characters, duplicates, case pairs and empty entries are frequent. The fixed seed makes
    // every run check the same lists.
    const std::string alphabet = "aAbB \xC1\xE1";
    const auto randomList = [&] {
        Lines list;
        for (unsigned size = random() % 14; size > 0; --size) {
            std::string entry;
            for (unsigned length = random() % 3; length > 0; --length)
                entry += alphabet[random() % alphabet.size()];
            list.push_back(entry);
        }
        // Half the lists are pre-sorted in the panes' case-ignoring order, so both sorted and
        // unsorted input are checked.
        if (random() % 2 == 0)
            std::sort(list.begin(), list.end(), lessIgnoringCase);
        return list;
    };
    for (int round = 0; round < 3000; ++round) {
        Lines master = randomList();
        Lines compared = randomList();
        Lines expectedMaster = master;
        Lines expectedCompared = compared;
        testing::referenceRemoveCommonEntries(expectedMaster, expectedCompared);
        const Lines masterBefore = master;
        const std::size_t pairs = removeCommonEntries(master, compared);
        ASSERT_EQ(master, expectedMaster) << "round " << round;
        ASSERT_EQ(compared, expectedCompared) << "round " << round;
        // The return value must equal the number of pairs, which is how much the master shrank.
        ASSERT_EQ(pairs, masterBefore.size() - master.size());
    }
}

TEST(RemoveEntriesContaining, RemovesNonEmptyEntriesHoldingTheTrimmedTextInAnyCase)
{
    struct Case {
        Lines entries;
        std::string search;
        Lines remaining;
    };
    // Surrounding spaces are trimmed from the search and case is ignored, so a search of only
    // spaces matches every non-empty entry but never the empty one; inner spaces stay, and a tab
    // is not trimmed, so only the entry holding the tab goes.
    const Case cases[] = {
        {{"Bob.Example.one", "ann.test.two", "carl.example.three"}, " EXAMPLE ", {"ann.test.two"}},
        {{"a@b.com", "community@x.org", "c@d.net"}, "com", {"c@d.net"}},
        {{"a@b.com"}, "xyz", {"a@b.com"}},
        {{"", " ", "a"}, "   ", {""}},
        {{"a b", "ab"}, "a b", {"ab"}},
        {{"tab\there", "tabhere"}, "\t", {"tabhere"}},
    };
    for (const Case& c : cases) {
        Lines entries = c.entries;
        removeEntriesContaining(entries, c.search);
        EXPECT_EQ(entries, c.remaining) << c.search;
    }
}

TEST(HasBlankEntry, FindsOnlyTheEmptyEntry)
{
    // Only a truly empty entry counts as blank; a single space does not.
    EXPECT_FALSE(hasBlankEntry(Lines {}));
    EXPECT_FALSE(hasBlankEntry(Lines {" ", "a"}));
    EXPECT_TRUE(hasBlankEntry(Lines {"a", ""}));
}

TEST(CountField, ReadsDecimalTextAndWritesShortestFigures)
{
    struct Case {
        std::string field;
        std::size_t current;
        std::string figure;
    };
    // The field is read as plain decimal digits and the figure is field minus current, which can
    // be negative; an empty field, a leading space or any trailing non-digit gives an empty
    // figure.
    const Case cases[] = {
        {"5", 3, "2"},
        {"3", 3, "0"},
        {"2", 3, "-1"},
        {"32767", 0, "32767"},
        {"", 3, ""},
        {"abc", 3, ""},
        {" 5", 3, ""},
        {"5x", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(differenceFigure(c.field, c.current), c.figure) << c.field;
    // Both integer and floating counts print as whole numbers with no decimal point.
    EXPECT_EQ(countFieldText(std::size_t {0}), "0");
    EXPECT_EQ(countFieldText(12.0), "12");
}

} // namespace
} // namespace tessaly

/*
 * Tests the scan that pulls email addresses out of the window's document text into its result
 * list. A fake window records each progress value, caption, count label and dialog the scan
 * produces. startTheScan is checked on its file box. runScan is checked on duplicate addresses,
 * the placeholder text, the domain filter, the progress bar and the list's extraction limit. Each
 * test builds a fresh window, except where a second scan must see the list the first one left.
 */
#include "engine/result_list.h"
#include "engine/scan.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

using testing::ScriptedDialogs;

// The main window's scan state, recording everything the scan writes.
class FakeScanWindow final : public ScanWindow {
public:
    std::string_view documentText() const override { return document; }
    std::string domainText() const override { return domain; }
    std::string extractionLimitText() const override { return std::string(kExtractionLimitText); }
    // Every value is kept in order, so a test can compare the bar's whole history and not just its
    // last value.
    void setProgress(int value) override { progress.push_back(value); }
    void setCaption(std::string_view text) override { caption = text; }
    void setCountLabel(std::string_view text) override { countLabel = text; }
    ResultList& resultList() override { return list; }
    DialogServices& dialogs() override { return scriptedDialogs; }

    // Copies the list's texts into owned strings so EXPECT_EQ can compare them with a vector of
    // expected addresses.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> all;
        for (const std::string_view text : list.texts())
            all.emplace_back(text);
        return all;
    }

    // The placeholder text holds no address, so a test that leaves it in place finds nothing.
    std::string document = "RichTextBox1";
    std::string domain;
    std::vector<int> progress;
    std::string caption;
    // Starts as a marker no scan writes, so a test can tell that a scan stopped before it updated
    // the label.
    std::string countLabel = "(untouched)";
    ResultList list;
    ScriptedDialogs scriptedDialogs;
};

// Builds count distinct addresses, one per line, numbered from first: addresses(0, 3) gives user0,
// user1 and user2 at example.org.
std::string addresses(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "user" + std::to_string(i) + "@example.org\n";
    return text;
}

// Checks the single dialog shown by a scan that found nothing. Its prompt names the domain text,
// which is empty when no filter was set.
void expectNothingFoundFor(const FakeScanWindow& window, const std::string& domain)
{
    ASSERT_EQ(window.scriptedDialogs.messages.size(), 1u);
    const Message& message = window.scriptedDialogs.messages[0];
    EXPECT_EQ(message.prompt, "No Results found for " + domain + "\rSee the Help file for Domain Tips");
    EXPECT_EQ(message.title, "Nothing Found");
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
}

TEST(StartTheScan, RefusesAnEmptyFileBox)
{
    FakeScanWindow window;
    window.document = "a@b.cd";
    // An empty file box stops the scan before it starts: only the dialog appears, the list stays
    // empty and the caption is never set.
    startTheScan(window, "");
    ASSERT_EQ(window.scriptedDialogs.messages.size(), 1u);
    const Message& message = window.scriptedDialogs.messages[0];
    EXPECT_EQ(message.prompt, "Please select a file to scan");
    EXPECT_EQ(message.title, "Select a File");
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_TRUE(window.list.empty());
    EXPECT_EQ(window.caption, "");

    // A file box of spaces is not empty.
    startTheScan(window, " ");
    // The second call does scan, so the document's one address becomes the list's only entry.
    EXPECT_EQ(window.entries(), std::vector<std::string> {"a@b.cd"});
}

TEST(RunScan, AddsEachAddressOnceAcrossScans)
{
    FakeScanWindow window;
    window.document.clear();
    // Ten copies of one address give one entry, kept in the case it was first seen in.
    for (int i = 0; i < 10; ++i)
        window.document += "Same@Example.org, ";
    runScan(window);
    EXPECT_EQ(window.caption, "Extracting Email Adresses");
    EXPECT_EQ(window.entries(), std::vector<std::string> {"Same@Example.org"});
    EXPECT_EQ(window.countLabel, "1 Email(s) Extracted.");

    // The same address in other case, found by a second scan over the same list, counts as already
    // present, so the list and the count stay at one.
    window.document += "same@example.ORG";
    runScan(window);
    EXPECT_EQ(window.entries(), std::vector<std::string> {"Same@Example.org"});
    EXPECT_EQ(window.countLabel, "1 Email(s) Extracted.");
    EXPECT_TRUE(window.scriptedDialogs.messages.empty());
}

TEST(RunScan, ReportsNothingFoundInThePlaceholderText)
{
    FakeScanWindow window;
    // The placeholder document ends the scan with the nothing-found dialog, a count of 0 and a
    // single progress value of 0.
    runScan(window);
    expectNothingFoundFor(window, "");
    EXPECT_EQ(window.caption, "Extracting Email Adresses");
    EXPECT_EQ(window.countLabel, "0 Email(s) Extracted.");
    EXPECT_EQ(window.progress, std::vector<int> {0});
}

TEST(RunScan, KeepsOnlyAddressesEndingWithTheDomainText)
{
    struct Case {
        const char* domain;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"b.cd", {"a@b.cd", "e@fb.cd"}},
        {"B.CD", {}},
        {" ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        FakeScanWindow window;
        window.document = "a@b.cd c@d.ef e@fb.cd";
        window.domain = c.domain;
        runScan(window);
        EXPECT_EQ(window.entries(), c.expected);
        if (c.expected.empty())
            expectNothingFoundFor(window, c.domain);
        else
            EXPECT_TRUE(window.scriptedDialogs.messages.empty());
        // The label counts the list's entries whether or not anything was found, zero included.
        EXPECT_EQ(window.countLabel, std::to_string(c.expected.size()) + " Email(s) Extracted.");
    }
}

TEST(RunScan, ProgressShowsTheCountWithinTheBarsRangeThenEmpties)
{
    FakeScanWindow window;
    // The bar follows the count but never passes 100. For 150 addresses it records 0 through 100
    // once each, then 0 when the scan ends.
    window.document = addresses(0, 150);
    runScan(window);
    std::vector<int> expected;
    for (int value = 0; value <= 100; ++value)
        expected.push_back(value);
    expected.push_back(0);
    EXPECT_EQ(window.progress, expected);
    EXPECT_EQ(window.countLabel, "150 Email(s) Extracted.");
}

TEST(RunScan, StopsWhenTheListReachesTheExtractionLimit)
{
    FakeScanWindow window;
    // 49,999 old entries plus the first new address make 50,000, where the unfiltered scan stops.
    // The second address is not added, the count label is left alone and the bar never moves.
    for (int i = 0; i < 49'999; ++i)
        window.list.append("old" + std::to_string(i) + "@example.org");
    window.document = "new1@example.org new2@example.org";
    runScan(window);

    ASSERT_EQ(window.scriptedDialogs.messages.size(), 1u);
    const Message& message = window.scriptedDialogs.messages[0];
    EXPECT_EQ(message.prompt,
        "Tessaly can extract at most 50000 addresses in one list. The scan stopped at 50000.");
    EXPECT_EQ(message.title, "Extraction limit");
    EXPECT_EQ(message.icon, MessageIcon::Information);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_EQ(window.list.count(), 50'000u);
    EXPECT_TRUE(window.list.contains("new1@example.org"));
    EXPECT_FALSE(window.list.contains("new2@example.org"));
    EXPECT_EQ(window.countLabel, "(untouched)");
    EXPECT_TRUE(window.progress.empty());
}

// The limit is an equality test on an unfiltered scan: a filtered scan passes it, and so
// does a list that already holds more.
TEST(RunScan, PassesTheLimitWithADomainTextOrALongerList)
{
    // Each pair gets a fresh window, and both new addresses must be added in every pair.
    for (const int before : {49'999, 50'001}) {
        for (const char* domain : {"example.org", ""}) {
            if (before == 49'999 && *domain == '\0')
                continue; // the case above
            SCOPED_TRACE(std::to_string(before) + " entries, domain \"" + domain + "\"");
            FakeScanWindow window;
            for (int i = 0; i < before; ++i)
                window.list.append("old" + std::to_string(i) + "@example.org");
            window.document = "new1@example.org new2@example.org";
            window.domain = domain;
            runScan(window);
            EXPECT_TRUE(window.scriptedDialogs.messages.empty());
            EXPECT_EQ(window.list.count(), static_cast<std::size_t>(before) + 2);
            EXPECT_EQ(window.countLabel, std::to_string(before + 2) + " Email(s) Extracted.");
        }
    }
}

} // namespace
} // namespace tessaly

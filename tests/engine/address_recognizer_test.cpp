/*
 * Checks findAddresses against std::regex on two hundred thousand random short texts and on named
 * cases, then checks passesDomainFilter as a suffix test that respects letter case. spansOf turns
 * the views that findAddresses returns into offsets. So the comparison also proves that each view
 * points into the scanned text, at the place the regex found.
 */
#include "engine/address_recognizer.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace tessaly {
namespace {

using Span = std::pair<std::size_t, std::size_t>; // offset and length in the text

// Works out each match's offset by subtracting the text's start from the view's pointer, so the
// result only means something when every match views the same buffer as text.
std::vector<Span> spansOf(std::string_view text, const std::vector<std::string_view>& matches)
{
    std::vector<Span> spans;
    for (const std::string_view match : matches)
        spans.emplace_back(static_cast<std::size_t>(match.data() - text.data()), match.size());
    return spans;
}

// The regex engine is the reference for short texts; on long runs it exhausts the stack.
std::vector<Span> regexSpans(const std::string& text)
{
    // Static, so the pattern is compiled once for all rounds. sregex_iterator yields leftmost,
    // non-overlapping matches and resumes after each one; findAddresses must reproduce that order
    // and overlap rule.
    static const std::regex pattern("[a-zA-Z0-9-_.]+@[a-zA-Z0-9-_.]+\\.[a-zA-Z0-9]+", std::regex::ECMAScript);
    std::vector<Span> spans;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        spans.emplace_back(static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length()));
    return spans;
}

TEST(FindAddresses, AgreesWithTheRegexEngineOnRandomTexts)
{
    // '@' and '.' are weighted up so that near-addresses and matches are common.
    const std::vector<std::string> alphabet = {"a", "b", "Z", "q", "0", "9", "@", "@", ".", ".", ".", "-",
        "_", " ", ":", "<", "x", "C", "5", "@", "\xc3", "\xa9", "\xff", "\x80"};
    // A fixed seed makes every run see the same texts, so a failure printed with its text can be
    // repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::size_t textsWithMatches = 0;
    for (int round = 0; round < 200'000; ++round) {
        std::string text;
        for (std::size_t i = length(random); i > 0; --i)
            text += alphabet[pick(random)];
        const std::vector<Span> expected = regexSpans(text);
        // ASSERT rather than EXPECT stops the test at the first text that disagrees, instead of
        // reporting every later one.
        ASSERT_EQ(spansOf(text, findAddresses(text)), expected) << "text: \"" << text << '"';
        textsWithMatches += expected.empty() ? 0 : 1;
    }
    // The generator must exercise matching, not only rejection.
    EXPECT_GT(textsWithMatches, 10'000u);
}

TEST(FindAddresses, NamedCases)
{
    // A million-character run checks that the recognizer finds an address with a long local part,
    // a length the regex reference cannot handle. That is why it sits among the named cases rather
    // than the random ones.
    const std::string longLocal = std::string(1'000'000, 'k') + "@b.cd";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"shortest address", "a@b.c", {"a@b.c"}},
        {"piece with one '@' of a run with two", "a@b@c.d", {"b@c.d"}},
        {"a match's end cannot start the next", "a@b.c@d", {"a@b.c"}},
        {"three '@' in one run", "a@a@a@b.c", {"a@b.c"}},
        {"case kept, both found", "A@B.CD and a@b.cd", {"A@B.CD", "a@b.cd"}},
        {"trailing full stop left out", "a@b.c.", {"a@b.c"}},
        {"last label ends before a hyphen", "a@b.cd-ef", {"a@b.cd"}},
        {"leading punctuation belongs to the local part", "--a@b.c", {"--a@b.c"}},
        {"only punctuation around the '@'", "..@..a", {"..@..a"}},
        {"punctuation in the domain", "a-b@c-d.e.f", {"a-b@c-d.e.f"}},
        {"numeric domain", "a@1.2.3.4", {"a@1.2.3.4"}},
        {"colon ends the local part", "mailto:a.b@c.d", {"a.b@c.d"}},
        {"angle brackets and commas", "<a@b.cd>,<c@d.ef>", {"a@b.cd", "c@d.ef"}},
        {"non-ASCII letter before the '@'", "jos\xc3\xa9@b.cd", {}},
        {"non-ASCII letter in the domain", "a@b\xc3\xa9.cd", {}},
        {"no full stop in the domain", "a@b", {}},
        {"no domain character before the full stop", "a@.b", {}},
        {"two full stops start the domain", "a@..b", {"a@..b"}},
        {"no local part", "@b.cd", {}},
        {"only full stops after the '@'", "x@.....", {}},
        {"line breaks around addresses", "a@b.cd\r\nc@d.ef\n", {"a@b.cd", "c@d.ef"}},
        {"million-character local part", longLocal, {longLocal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string_view> found = findAddresses(c.text);
        // Views are copied into strings so the comparison is by text, not by position.
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), c.expected);
    }
}

TEST(PassesDomainFilter, IsACaseSensitiveSuffixTest)
{
    struct Case {
        const char* address;
        const char* domainText;
        bool passes;
    };
    const Case cases[] = {
        {"x@ab.cd", "b.cd", true},
        {"a@b.cd", "B.CD", false},
        {"a@b.cd", "cd", true},
        {"x@y.abcd", "cd", true},
        {"a@b.CD", "cd", false},
        {"a@b.cd", "", true},
        {"a@b.cd", "b.cd ", false},
        {"a@b.cd", "xa@b.cd", false},
        {"a@b.cd", "a@b.cd", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesDomainFilter(c.address, c.domainText), c.passes)
            << c.address << " / " << c.domainText;
}

} // namespace
} // namespace tessaly

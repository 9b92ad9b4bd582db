/*
 * Parses the selectors taken here into compounds ordered from the subject outwards and matches
 * them against an element's ancestor path. parseSelector reads each compound with parseCompound,
 * which hands bracket contents to parseAttributeTest, rejects anything it does not take, reverses
 * the lists and packs the specificity. matches tries the subject on path.back() and walks towards
 * the root through matchesFrom, counting every compound-to-element test against the caller's
 * budget and a per-match cap of kMatchBudget.
 */
#include "document/web/style/css_selector.h"

#include "document/web/style/css_syntax.h"

#include <algorithm>

namespace tessaly::css {
namespace {

// Selectors longer than this are not written by people; they only make matching slow.
constexpr std::size_t kMostCompounds = 32;
// Steps one match may take when descendant combinators make it try several ancestors.
constexpr int kMatchBudget = 4096;

void skipWhitespace(std::string_view text, std::size_t& at)
{
    while (at < text.size() && isWhitespace(text[at]))
        ++at;
}

std::optional<AttributeTest> parseAttributeTest(std::string_view text)
{
    AttributeTest test;
    std::size_t at = 0;
    skipWhitespace(text, at);
    if (!startsIdentifier(text, at))
        return std::nullopt;
    test.name = lowered(readIdentifier(text, at));
    skipWhitespace(text, at);
    if (at == text.size())
        return test;
    // No spelling is a prefix of another, so the first that matches is the right one.
    static constexpr std::pair<std::string_view, AttributeTest::Match> kOperators[] = {
        {"=", AttributeTest::Match::Equals},
        {"~=", AttributeTest::Match::Word},
        {"|=", AttributeTest::Match::DashPrefix},
        {"^=", AttributeTest::Match::Prefix},
        {"$=", AttributeTest::Match::Suffix},
        {"*=", AttributeTest::Match::Contains},
    };
    bool known = false;
    for (const auto& [spelling, match] : kOperators) {
        if (text.substr(at).starts_with(spelling)) {
            test.match = match;
            at += spelling.size();
            known = true;
            break;
        }
    }
    if (!known)
        return std::nullopt; // a namespace prefix or something that is not a selector
    skipWhitespace(text, at);
    // The value must be a quoted string or an identifier, so an unquoted number as in
    // "[width=100]" makes the selector fail.
    if (at < text.size() && (text[at] == '"' || text[at] == '\''))
        test.value = readString(text, at);
    else if (startsIdentifier(text, at))
        test.value = readIdentifier(text, at);
    else
        return std::nullopt;
    skipWhitespace(text, at);
    if (at < text.size() && (text[at] == 'i' || text[at] == 'I' || text[at] == 's' || text[at] == 'S')) {
        test.ignoreCase = text[at] == 'i' || text[at] == 'I';
        ++at;
        skipWhitespace(text, at);
    }
    if (at != text.size())
        return std::nullopt;
    return test;
}

std::optional<CompoundSelector> parseCompound(std::string_view text, std::size_t& at)
{
    CompoundSelector compound;
    bool any = false;
    if (at < text.size() && text[at] == '*') {
        ++at;
        any = true;
    } else if (startsIdentifier(text, at)) {
        compound.type = lowered(readIdentifier(text, at));
    }
    while (at < text.size()) {
        const char c = text[at];
        if (c == '#' || c == '.') {
            if (!startsIdentifier(text, at + 1))
                return std::nullopt;
            ++at;
            (c == '#' ? compound.ids : compound.classes).push_back(readIdentifier(text, at));
        } else if (c == '[') {
            // skipConstruct finds the matching "]" past any quoted "]", and the test reads only
            // the text between the brackets.
            const std::size_t end = skipConstruct(text, at);
            if (text[end - 1] != ']')
                return std::nullopt;
            std::optional<AttributeTest> test = parseAttributeTest(text.substr(at + 1, end - at - 2));
            if (!test)
                return std::nullopt;
            compound.attributes.push_back(std::move(*test));
            at = end;
        } else if (c == '|' || c == ':') {
            return std::nullopt;
        } else {
            break;
        }
    }
    if (!any && compound.type.empty() && compound.ids.empty() && compound.classes.empty()
        && compound.attributes.empty())
        return std::nullopt;
    return compound;
}

bool attributeMatches(const AttributeTest& test, const ElementFacts& element)
{
    const std::string* found = element.attribute(test.name);
    if (found == nullptr)
        return false;
    const std::string value = test.ignoreCase ? lowered(*found) : *found;
    const std::string wanted = test.ignoreCase ? lowered(test.value) : test.value;
    switch (test.match) {
    case AttributeTest::Match::Present:
        return true;
    case AttributeTest::Match::Equals:
        return value == wanted;
    case AttributeTest::Match::Word: {
        // The value is split on whitespace into words: for [class~=b] against "a  b" the words are
        // "a" and "b", so the test holds. An empty wanted value, or one holding whitespace, never
        // matches.
        if (wanted.empty() || wanted.find_first_of(" \t\n\r\f") != std::string::npos)
            return false;
        std::size_t at = 0;
        while (at < value.size()) {
            const std::size_t start = value.find_first_not_of(" \t\n\r\f", at);
            if (start == std::string::npos)
                break;
            std::size_t end = value.find_first_of(" \t\n\r\f", start);
            if (end == std::string::npos)
                end = value.size();
            if (std::string_view(value).substr(start, end - start) == wanted)
                return true;
            at = end;
        }
        return false;
    }
    case AttributeTest::Match::Prefix:
        return !wanted.empty() && value.starts_with(wanted);
    case AttributeTest::Match::Suffix:
        return !wanted.empty() && value.ends_with(wanted);
    case AttributeTest::Match::Contains:
        return !wanted.empty() && value.find(wanted) != std::string::npos;
    // True for the value itself or the value followed by a hyphen: [lang|=en] matches "en" and
    // "en-us" but not "english".
    case AttributeTest::Match::DashPrefix:
        return value == wanted
            || (value.starts_with(wanted) && value.size() > wanted.size() && value[wanted.size()] == '-');
    }
    return false;
}

bool compoundMatches(const CompoundSelector& compound, const ElementFacts& element)
{
    if (!compound.type.empty() && compound.type != element.name)
        return false;
    for (const std::string& id : compound.ids) {
        if (id != element.id)
            return false;
    }
    for (const std::string& name : compound.classes) {
        if (std::find(element.classes.begin(), element.classes.end(), name) == element.classes.end())
            return false;
    }
    for (const AttributeTest& test : compound.attributes) {
        if (!attributeMatches(test, element))
            return false;
    }
    return true;
}

// Each call costs one step before anything else, so a spent budget fails the match however far it
// got.
bool matchesFrom(const ComplexSelector& selector, std::size_t compound, std::span<const ElementFacts> path,
    std::size_t element, int& budget)
{
    if (--budget < 0 || !compoundMatches(selector.compounds[compound], path[element]))
        return false;
    if (compound + 1 == selector.compounds.size())
        return true;
    // Child needs the next compound on the parent exactly; element 0 has no parent.
    if (selector.combinators[compound] == ComplexSelector::Combinator::Child)
        return element > 0 && matchesFrom(selector, compound + 1, path, element - 1, budget);
    // Descendant tries ancestors from the nearest outwards, backtracking when a later compound
    // fails: "div p" on html, body, div, p matches p, then div on the first ancestor tried, in two
    // steps.
    for (std::size_t ancestor = element; ancestor-- > 0;) {
        if (matchesFrom(selector, compound + 1, path, ancestor, budget))
            return true;
        // A budget spent deeper in the recursion ends the whole search rather than trying further
        // ancestors.
        if (budget < 0)
            return false;
    }
    return false;
}

} // namespace

const std::string* ElementFacts::attribute(std::string_view attributeName) const
{
    for (const auto& [name, value] : attributes) {
        if (name == attributeName)
            return &value;
    }
    return nullptr;
}

std::optional<ComplexSelector> parseSelector(std::string_view text)
{
    text = trimmed(text);
    ComplexSelector selector;
    std::size_t at = 0;
    while (true) {
        std::optional<CompoundSelector> compound = parseCompound(text, at);
        // The check comes before the push, so a 33rd compound fails the selector.
        if (!compound || selector.compounds.size() == kMostCompounds)
            return std::nullopt;
        selector.compounds.push_back(std::move(*compound));
        const std::size_t before = at;
        skipWhitespace(text, at);
        if (at == text.size())
            break;
        if (text[at] == '>') {
            selector.combinators.push_back(ComplexSelector::Combinator::Child);
            ++at;
            skipWhitespace(text, at);
        } else if (at > before && text[at] != '+' && text[at] != '~') {
            selector.combinators.push_back(ComplexSelector::Combinator::Descendant);
        } else {
            return std::nullopt;
        }
    }
    // Reversed so compounds.front() is the subject, as matchesFrom and the rule indexes expect.
    std::reverse(selector.compounds.begin(), selector.compounds.end());
    std::reverse(selector.combinators.begin(), selector.combinators.end());
    std::uint32_t ids = 0;
    std::uint32_t classes = 0;
    std::uint32_t types = 0;
    // Attribute tests count with classes and "*" counts nothing: "div#main .note > p[lang]" gives
    // 1 id, 2 classes and 2 types, so (1 << 20) | (2 << 10) | 2. Each count is capped at 1023 to
    // stay in its ten bits.
    for (const CompoundSelector& compound : selector.compounds) {
        ids += static_cast<std::uint32_t>(compound.ids.size());
        classes += static_cast<std::uint32_t>(compound.classes.size() + compound.attributes.size());
        types += compound.type.empty() ? 0 : 1;
    }
    selector.specificity
        = std::min(ids, 1023u) << 20 | std::min(classes, 1023u) << 10 | std::min(types, 1023u);
    return selector;
}

bool matches(const ComplexSelector& selector, std::span<const ElementFacts> path, std::uint64_t& budget)
{
    if (path.empty() || selector.compounds.empty() || budget == 0)
        return false;
    int steps = static_cast<int>(std::min<std::uint64_t>(budget, kMatchBudget));
    const int given = steps;
    const bool matched = matchesFrom(selector, 0, path, path.size() - 1, steps);
    // steps ends at -1 when a match runs out, so the max counts that as using everything given.
    // With budget 10 and 3 steps used, budget becomes 7.
    budget -= static_cast<std::uint64_t>(given - std::max(steps, 0));
    return matched;
}

} // namespace tessaly::css

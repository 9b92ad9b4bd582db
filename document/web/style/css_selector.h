#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Selectors of a page's own style sheets, as far as they decide what is hidden: type, universal,
// class, id and attribute selectors joined by descendant and child combinators.
namespace tessaly::css {

// What a selector can ask of an element. Names are in lower case, as the HTML parser gives them.
struct ElementFacts {
    std::string name;
    std::string id;
    std::vector<std::string> classes;
    std::vector<std::pair<std::string, std::string>> attributes; // those some selector names

    const std::string* attribute(std::string_view attributeName) const;
};

struct AttributeTest {
    enum class Match : unsigned char { Present, Equals, Word, Prefix, Suffix, Contains, DashPrefix };
    std::string name; // lower case
    Match match = Match::Present;
    std::string value;
    bool ignoreCase = false;
};

struct CompoundSelector {
    std::string type; // empty for any element
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    std::vector<AttributeTest> attributes;
};

struct ComplexSelector {
    enum class Combinator : unsigned char { Descendant, Child };
    // From the subject leftwards: compounds[i + 1] is an ancestor (a parent for Child) of what
    // compounds[i] matched, as combinators[i] says.
    std::vector<CompoundSelector> compounds;
    std::vector<Combinator> combinators;
    std::uint32_t specificity = 0; // ids, then classes and attributes, then types, ten bits each
};

// Reads one selector of a selector list; nothing when it uses what is not taken here (sibling
// combinators, pseudo-classes and pseudo-elements, namespaces), which then matches no element.
std::optional<ComplexSelector> parseSelector(std::string_view text);

// Whether `selector` matches path.back(), the path holding the element's ancestors from the root.
// Each step of the match (one compound tried on one element) is taken from `budget`; a match that
// would take more than is left, or than a few thousand steps, fails.
bool matches(const ComplexSelector& selector, std::span<const ElementFacts> path, std::uint64_t& budget);

} // namespace tessaly::css

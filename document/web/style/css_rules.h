#pragma once

#include "document/web/style/css_declarations.h"
#include "document/web/style/css_selector.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly::css {

// Whether a media query list (a style element's media attribute, an @media rule's condition) holds
// for a reader at a desktop screen; an empty list holds.
bool mediaApplies(std::string_view queries);

// The rules of a page's own style sheets that declare display or visibility, and the cascade that
// decides between them and an element's style attribute. Sheets linked from the page are never
// fetched.
class StyleRules {
public:
    // Adds the rules of a sheet, after those of the sheets added before (document order).
    void addSheet(std::string_view sheet);

    bool empty() const { return rules_.empty(); }

    // The attributes some selector tests, besides id and class.
    const std::vector<std::string>& testedAttributes() const { return testedAttributes_; }

    // The values that win for the element at path.back() among the sheets' rules and its own style
    // attribute: !important before normal, then the style attribute before the sheets, then higher
    // specificity, then the later rule.
    // Matching stops once the page's rules have taken kMatchSteps steps: a page made to be slow to
    // match is read with the rules that matched until then.
    Declarations cascade(std::span<const ElementFacts> path, const Declarations& styleAttribute);

    static constexpr std::uint64_t kMatchSteps = std::uint64_t {1} << 27;

private:
    struct Rule {
        ComplexSelector selector;
        Declarations declarations;
        std::uint32_t order;
    };

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    using Index = std::unordered_map<std::string, std::vector<std::size_t>, TextHash, std::equal_to<>>;

    void parseRules(std::string_view text, int nesting);
    void addRule(std::string_view prelude, std::string_view block);
    void consider(std::size_t rule, std::span<const ElementFacts> path, Declarations& winner,
        std::uint64_t& displayRank, std::uint64_t& visibilityRank);

    std::vector<Rule> rules_;
    // Rules by what their subject must have: an id, else a class, else an element name; the rest
    // apply to any element.
    Index byId_;
    Index byClass_;
    Index byType_;
    std::vector<std::size_t> anyElement_;
    std::vector<std::string> testedAttributes_;
    std::uint64_t matchSteps_ = kMatchSteps; // left for the page
};

} // namespace tessaly::css

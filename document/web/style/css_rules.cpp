/*
 * Collects the display and visibility rules of a page's sheets and runs the cascade between them
 * and an element's style attribute. addSheet strips comments and hands the sheet to parseRules,
 * which reads @media blocks whose query holds for a 1280-pixel-wide screen, every @supports and
 * @layer block, and no other at-rule. addRule files each parsed selector in one index, and cascade
 * pulls candidates from those indexes and keeps the highest-ranked matching value for each
 * property. Every cascade on one object draws its matching steps from the same matchSteps_, which
 * nothing here refills.
 */
#include "document/web/style/css_rules.h"

#include "document/web/style/css_syntax.h"

#include <algorithm>
#include <charconv>

namespace tessaly::css {
namespace {

// The viewport a desktop reader sees a page in, for the width conditions of media queries.
constexpr double kViewportWidth = 1280;
// What one em or rem is taken to be in a width condition, so "max-width: 50em" compares 1280
// against 800.
constexpr double kFontSize = 16;
// @media and @supports blocks nest; deeper than this is not a page anyone wrote.
constexpr int kMostNesting = 16;

// A width condition such as "min-width: 600px"; whether it holds, or nothing when it is not one
// this understands.
std::optional<bool> widthCondition(std::string_view condition)
{
    const std::size_t colon = condition.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string name = lowered(trimmed(condition.substr(0, colon)));
    const std::string value = lowered(trimmed(condition.substr(colon + 1)));
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc())
        return std::nullopt;
    // The unit must follow the number with no space between: "600px" leaves "px", but "600 px"
    // leaves " px" and is not understood.
    const std::string_view unit(end, static_cast<std::size_t>(value.data() + value.size() - end));
    if (unit == "em" || unit == "rem")
        number *= kFontSize;
    else if (unit != "px" && !(unit.empty() && number == 0))
        return std::nullopt;
    // For example "min-width: 600px" holds because 1280 >= 600, and "max-width: 40em" fails
    // because 1280 > 640.
    if (name == "min-width")
        return kViewportWidth >= number;
    if (name == "max-width")
        return kViewportWidth <= number;
    return std::nullopt;
}

bool queryApplies(std::string_view query)
{
    const std::string text = lowered(trimmed(query));
    std::size_t at = 0;
    bool negated = false;
    bool applies = true;
    bool first = true;
    while (at < text.size()) {
        if (isWhitespace(text[at])) {
            ++at;
            continue;
        }
        // skipConstruct gives the index past the matching ")", or the text's end when it is never
        // closed, and the inner text is cut without the brackets: for "(min-width:600px)" at 0,
        // end is 17 and the inner length 15. An unclosed condition keeps its last character.
        if (text[at] == '(') {
            const std::size_t end = skipConstruct(text, at);
            const std::optional<bool> holds = widthCondition(
                std::string_view(text).substr(at + 1, end - at - 2 + (text[end - 1] != ')')));
            if (!holds)
                return false;
            applies = applies && *holds;
            at = end;
            first = false;
            continue;
        }
        if (!startsIdentifier(text, at))
            return false;
        const std::string word = readIdentifier(text, at);
        // A leading "not" flips the whole query's result at the end, and a leading "only" is
        // passed over while still counting as the leading position.
        if (first && word == "not")
            negated = true;
        else if (first && word == "only")
            continue;
        else if (word == "and")
            continue;
        else if (word == "screen" || word == "all")
            first = false;
        else if (word == "print" || word == "speech" || word == "tty" || word == "tv" || word == "projection"
            || word == "handheld" || word == "braille" || word == "embossed" || word == "aural") {
            applies = false;
            first = false;
        } else
            return false;
    }
    return negated ? !applies : applies;
}

} // namespace

bool mediaApplies(std::string_view queries)
{
    if (trimmed(queries).empty())
        return true;
    std::size_t at = 0;
    // Runs while at <= size so the piece after the last comma is tried; findTopLevel returns size
    // when no comma is left, and at then steps past the end.
    while (at <= queries.size()) {
        const std::size_t end = findTopLevel(queries, at, ',');
        if (queryApplies(queries.substr(at, end - at)))
            return true;
        at = end + 1;
    }
    return false;
}

void StyleRules::addSheet(std::string_view sheet)
{
    parseRules(withoutComments(sheet), 0);
}

void StyleRules::parseRules(std::string_view text, int nesting)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (isWhitespace(text[at]) || text[at] == '}' || text[at] == ';') {
            ++at;
            continue;
        }
        // The markers that hid sheets from browsers older than style elements.
        if (text.substr(at).starts_with("<!--") || text.substr(at).starts_with("-->")) {
            at += text[at] == '<' ? 4 : 3;
            continue;
        }
        // The prelude ends at the block, or for an at-rule without one at ";".
        std::size_t end = at;
        // skipConstruct steps over strings and bracket groups, so a "{" inside "[title='{']" does
        // not end the prelude; only an at-rule also ends at ";".
        while (end < text.size() && text[end] != '{' && !(text[at] == '@' && text[end] == ';'))
            end = text[end] == '\\' ? end + 2 : skipConstruct(text, end);
        end = std::min(end, text.size());
        const std::string_view prelude = text.substr(at, end - at);
        // An at-rule without a block, such as @import or @charset, is dropped, as is a prelude
        // that runs to the end of the text.
        if (end == text.size() || text[end] == ';') {
            at = end + 1;
            continue;
        }
        // The block runs to its matching "}", or to the text's end when never closed; the braces
        // are not part of it.
        const std::size_t blockEnd = skipConstruct(text, end);
        const std::string_view block
            = text.substr(end + 1, blockEnd - end - 1 - (text[blockEnd - 1] == '}' ? 1 : 0));
        at = blockEnd;
        if (prelude.front() != '@') {
            addRule(prelude, block);
            continue;
        }
        std::size_t nameEnd = 1;
        const std::string name = lowered(readIdentifier(prelude, nameEnd));
        if (nesting >= kMostNesting)
            continue;
        // @supports and @layer are read whatever their condition, @media only when mediaApplies
        // holds; any other at-rule, such as @font-face, is dropped with its block.
        if ((name == "media" && mediaApplies(prelude.substr(nameEnd))) || name == "supports"
            || name == "layer")
            parseRules(block, nesting + 1);
    }
}

void StyleRules::addRule(std::string_view prelude, std::string_view block)
{
    const Declarations declarations = parseDeclarations(block);
    if (declarations.empty())
        return;
    std::size_t at = 0;
    while (at <= prelude.size()) {
        const std::size_t end = findTopLevel(prelude, at, ',');
        // Each selector of the list becomes its own rule sharing the same declarations; one that
        // parseSelector rejects is dropped and the others are kept.
        std::optional<ComplexSelector> selector = parseSelector(prelude.substr(at, end - at));
        at = end + 1;
        if (!selector)
            continue;
        const std::size_t index = rules_.size();
        const CompoundSelector& subject = selector->compounds.front();
        // The subject (compounds.front() after parseSelector reverses them) is filed under one key
        // only, id before class before type, since an element lacking that key cannot match it.
        if (!subject.ids.empty())
            byId_[subject.ids.front()].push_back(index);
        else if (!subject.classes.empty())
            byClass_[subject.classes.front()].push_back(index);
        else if (!subject.type.empty())
            byType_[subject.type].push_back(index);
        else
            anyElement_.push_back(index);
        // Each attribute name is listed once across all compounds, so a caller knows which
        // attributes ElementFacts must carry.
        for (const CompoundSelector& compound : selector->compounds) {
            for (const AttributeTest& test : compound.attributes) {
                if (std::find(testedAttributes_.begin(), testedAttributes_.end(), test.name)
                    == testedAttributes_.end())
                    testedAttributes_.push_back(test.name);
            }
        }
        rules_.push_back({std::move(*selector), declarations, static_cast<std::uint32_t>(index)});
    }
}

namespace {

// Orders declarations as the cascade does; higher wins.
std::uint64_t rank(bool important, bool styleAttribute, std::uint32_t specificity, std::uint32_t order)
{
    // One more than the order, so that every declaration ranks above none at all.
    return std::uint64_t {important} << 63 | std::uint64_t {styleAttribute} << 62
        | std::uint64_t {specificity & 0x3FFFFFFF} << 32 | (std::uint64_t {order} + 1);
}

} // namespace

// Ranks what the rule would give each property, 0 for one it does not set, and matches it only
// when it would outrank the current holder of at least one property.
void StyleRules::consider(std::size_t index, std::span<const ElementFacts> path, Declarations& winner,
    std::uint64_t& displayRank, std::uint64_t& visibilityRank)
{
    const Rule& rule = rules_[index];
    const auto& display = rule.declarations.display;
    const auto& visibility = rule.declarations.visibility;
    const std::uint32_t specificity = rule.selector.specificity;
    const std::uint64_t newDisplay
        = display.set() ? rank(display.important, false, specificity, rule.order) : 0;
    const std::uint64_t newVisibility
        = visibility.set() ? rank(visibility.important, false, specificity, rule.order) : 0;
    // Matching costs more than comparing: only a rule that would win is matched.
    if (newDisplay <= displayRank && newVisibility <= visibilityRank)
        return;
    // matchSteps_ is shared by every cascade on this object; once it is spent, no further rule
    // matches.
    if (!matches(rule.selector, path, matchSteps_))
        return;
    // The properties are decided apart: one rule may win display while another keeps visibility.
    if (newDisplay > displayRank) {
        winner.display = display;
        displayRank = newDisplay;
    }
    if (newVisibility > visibilityRank) {
        winner.visibility = visibility;
        visibilityRank = newVisibility;
    }
}

// The style attribute starts as winner with specificity and order 0 but its own bit, so a normal
// one beats every normal sheet rule and loses only to !important ones.
Declarations StyleRules::cascade(std::span<const ElementFacts> path, const Declarations& styleAttribute)
{
    Declarations winner = styleAttribute;
    std::uint64_t displayRank
        = styleAttribute.display.set() ? rank(styleAttribute.display.important, true, 0, 0) : 0;
    std::uint64_t visibilityRank
        = styleAttribute.visibility.set() ? rank(styleAttribute.visibility.important, true, 0, 0) : 0;
    if (rules_.empty() || path.empty())
        return winner;
    const ElementFacts& element = path.back();
    const auto considerAll = [&](const Index& index, std::string_view key) {
        const auto found = index.find(key);
        if (found == index.end())
            return;
        for (const std::size_t rule : found->second)
            consider(rule, path, winner, displayRank, visibilityRank);
    };
    // Only rules under the element's id, its classes or its name can match, plus those for any
    // element. Since ranks decide, the lookup order changes no winner while steps remain; a class
    // listed twice is looked up twice to no effect.
    if (!element.id.empty())
        considerAll(byId_, element.id);
    for (const std::string& name : element.classes)
        considerAll(byClass_, name);
    considerAll(byType_, element.name);
    for (const std::size_t rule : anyElement_)
        consider(rule, path, winner, displayRank, visibilityRank);
    return winner;
}

} // namespace tessaly::css

/*
 * Reads a CSS declaration block, such as a style attribute, keeping only display and visibility.
 * Comments are stripped, the block is split into name and value pairs, a trailing !important is
 * taken off, and the value's keywords are reduced to the Display or Visibility enums. Later
 * declarations replace earlier ones unless an earlier one was important.
 */
#include "document/web/style/css_declarations.h"

#include "document/web/style/css_syntax.h"

#include <string>
#include <vector>

namespace tessaly::css {
namespace {

// Lowered identifiers only: " Inline-Block " gives {"inline-block"}, while "block 2" gives
// nothing, so that declaration is skipped.
std::vector<std::string> keywords(std::string_view value)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < value.size()) {
        if (isWhitespace(value[at])) {
            ++at;
            continue;
        }
        if (!startsIdentifier(value, at))
            return {}; // a number, a function or a string: not a value these properties take
        words.push_back(lowered(readIdentifier(value, at)));
    }
    return words;
}

// One keyword: "initial" and "unset" mean inline, display's initial value. "revert" falls back to
// the element's default, and an unknown word gives Unset, which the page reader also treats as the
// default.
Display displayValue(const std::vector<std::string>& words)
{
    if (words.size() == 1) {
        const std::string& word = words.front();
        if (word == "none")
            return Display::None;
        if (word == "inherit")
            return Display::Inherit;
        if (word == "revert" || word == "revert-layer")
            return Display::Default;
        if (word == "initial" || word == "unset" || word == "inline" || word == "contents"
            || word.starts_with("inline-") || word == "ruby" || word.starts_with("ruby-"))
            return Display::Inline;
        if (word == "block" || word == "flex" || word == "grid" || word == "list-item" || word == "flow-root"
            || word == "table" || word.starts_with("table-") || word == "run-in")
            return Display::Block;
        return Display::Unset;
    }
    // The two-keyword forms: the outer display type comes first or second.
    bool inlineOuter = false;
    bool blockOuter = false;
    // Every word must be an outer type or one of the listed inner types; any other word rejects
    // the whole value.
    for (const std::string& word : words) {
        if (word == "inline")
            inlineOuter = true;
        else if (word == "block" || word == "run-in")
            blockOuter = true;
        else if (word != "flow" && word != "flow-root" && word != "table" && word != "flex" && word != "grid"
            && word != "ruby" && word != "list-item")
            return Display::Unset;
    }
    // "inline block" names two outer types, and no valid form has more than three words.
    if (words.size() > 3 || (inlineOuter && blockOuter))
        return Display::Unset;
    // With no outer keyword the box is a block: "flow-root list-item" gives Block.
    return inlineOuter ? Display::Inline : Display::Block;
}

// Visibility is inherited by default, so "unset" and "revert" take the parent's value.
Visibility visibilityValue(const std::vector<std::string>& words)
{
    if (words.size() != 1)
        return Visibility::Unset;
    const std::string& word = words.front();
    if (word == "visible" || word == "initial")
        return Visibility::Visible;
    if (word == "hidden" || word == "collapse")
        return Visibility::Hidden;
    if (word == "inherit" || word == "unset" || word == "revert" || word == "revert-layer")
        return Visibility::Inherit;
    return Visibility::Unset;
}

// Takes a trailing "!important" off the value; whether there was one.
bool takeImportant(std::string_view& value)
{
    value = trimmed(value);
    constexpr std::string_view kImportant = "important";
    // " none ! IMPORTANT" ends in "important"; the rest, "none !", ends in '!' and becomes "none
    // ".
    if (value.size() < kImportant.size()
        || lowered(value.substr(value.size() - kImportant.size())) != kImportant)
        return false;
    std::string_view rest = trimmed(value.substr(0, value.size() - kImportant.size()));
    if (rest.empty() || rest.back() != '!')
        return false;
    rest.remove_suffix(1);
    value = rest;
    return true;
}

// A value equal to Value {} is never recorded; a non-important value cannot replace an important
// one, but otherwise the later declaration wins.
template<typename Value> void declare(Declared<Value>& declared, Value value, bool important)
{
    if (value == Value {} || (declared.important && !important))
        return;
    declared = {value, important};
}

} // namespace

Declarations parseDeclarations(std::string_view block)
{
    std::string uncommented;
    // Copies only when a comment might be there; `uncommented` must outlive the loop because
    // `block` then views it.
    if (block.find("/*") != std::string_view::npos) {
        uncommented = withoutComments(block);
        block = uncommented;
    }
    Declarations declarations;
    std::size_t at = 0;
    while (at < block.size()) {
        // A missing ';' makes the last declaration run to the end of the block.
        const std::size_t end = findTopLevel(block, at, ';');
        const std::string_view declaration = block.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = findTopLevel(declaration, 0, ':');
        if (colon == declaration.size())
            continue;
        const std::string name = lowered(trimmed(declaration.substr(0, colon)));
        if (name != "display" && name != "visibility")
            continue;
        std::string_view value = declaration.substr(colon + 1);
        const bool important = takeImportant(value);
        const std::vector<std::string> words = keywords(value);
        // A blank value or one with a non-identifier token changes nothing.
        if (words.empty())
            continue;
        if (name == "display")
            declare(declarations.display, displayValue(words), important);
        else
            declare(declarations.visibility, visibilityValue(words), important);
    }
    return declarations;
}

} // namespace tessaly::css

#pragma once

#include <string_view>

// The two properties that decide whether text on a page is seen, as a declaration block gives them.
namespace tessaly::css {

enum class Display : unsigned char {
    Unset, // not declared
    None,
    Block, // starts and ends a line: block, flex, grid, list-item, the table parts
    Inline,
    Inherit,
    Default, // the element's own, as before any rule
};

enum class Visibility : unsigned char {
    Unset,
    Visible,
    Hidden, // also "collapse"
    Inherit,
};

template<typename Value> struct Declared {
    Value value {};
    bool important = false;
    bool set() const { return value != Value {}; }
};

struct Declarations {
    Declared<Display> display;
    Declared<Visibility> visibility;
    bool empty() const { return !display.set() && !visibility.set(); }
};

// Reads a declaration block (a style attribute, or what is between a rule's braces). Later
// declarations replace earlier ones unless an earlier one is !important and the later one is not;
// values it does not know are ignored, as a browser ignores an invalid declaration.
Declarations parseDeclarations(std::string_view block);

} // namespace tessaly::css

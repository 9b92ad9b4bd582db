#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// Passes an XML part on as it is, except for the huge tokens that expat would hold whole in memory
// until their end and that hold no text a reader sees: an attribute value or a comment longer than
// `longest` bytes is emptied. A value is emptied rather than cut short, so that no part of a long
// link reads as an address. Text, names, CDATA sections, processing instructions and declarations
// pass untouched, and a part without such tokens passes byte for byte.
//
// For parts in encodings where every markup character is its ASCII byte (UTF-8 and the
// single-byte sets); a part in UTF-16 or UTF-32 must not be given to it.
class LongTokenFilter {
public:
    explicit LongTokenFilter(std::size_t longest = std::size_t {1} << 20);

    // Appends to `out` what of `chunk` goes on; a token not yet known to be short is held back.
    void filter(std::string_view chunk, std::string& out);
    // Appends what is still held back, at the end of the part.
    void finish(std::string& out);

    // True when the part that starts with `head` is in an encoding the filter can read.
    static bool suits(std::string_view head);

private:
    enum class State {
        Text,
        Open, // after '<'
        Bang, // after "<!": a comment, a CDATA section or a declaration
        Tag, // in a start or end tag, outside a value
        Value, // in an attribute value
        Comment, // after "<!--"
        CData, // after "<![CDATA["
        Instruction, // after "<?"
        Declaration, // after "<!" and anything else: passed on as it is, up to its '>'
    };

    void step(char c, std::string& out);
    void holdInComment(char c);

    const std::size_t longest_;
    State state_ = State::Text;
    std::string bang_; // what follows "<!" until it tells which it is
    char quote_ = '\0'; // the quote that ends the value being read
    std::string held_; // a value's or comment's bytes, until it is known to be short
    bool dropping_ = false; // the token is long: the rest of it is dropped
    int ends_ = 0; // how much of the token's end ("-->", "]]>", "?>") has been seen
    int depth_ = 0; // '[' open in a declaration
    char declarationQuote_ = '\0';
};

} // namespace tessaly

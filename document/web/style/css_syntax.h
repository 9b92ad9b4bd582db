#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The few pieces of CSS's syntax that reading a page's display and visibility rules needs.
namespace tessaly::css {

// The text with its comments removed; comment markers inside strings stay.
std::string withoutComments(std::string_view text);

// Where the construct that starts at text[at] ends: past a closing quote for a string, past the
// matching bracket for "(", "[" and "{" (or the end of the text when it is missing), else at + 1.
std::size_t skipConstruct(std::string_view text, std::size_t at);

// The position of the first `wanted` at the top level from `at` on (not inside a string or brackets),
// or text.size().
std::size_t findTopLevel(std::string_view text, std::size_t at, char wanted);

bool isWhitespace(char c);
std::string_view trimmed(std::string_view text);
std::string lowered(std::string_view text);

// Whether text[at] starts an identifier (letters, digits after the first, "-", "_", any non-ASCII
// byte, and escapes).
bool startsIdentifier(std::string_view text, std::size_t at);

// Reads the identifier at text[at] with its escapes decoded; advances `at` past it.
std::string readIdentifier(std::string_view text, std::size_t& at);

// Reads the quoted string at text[at] (at its opening quote) with its escapes decoded; advances `at`
// past its closing quote.
std::string readString(std::string_view text, std::size_t& at);

} // namespace tessaly::css

/*
 * Scans CSS text at the byte level: classifying bytes, trimming and ASCII lowering, stripping
 * comments, and reading identifiers and strings with their escapes decoded. skipConstruct and
 * findTopLevel let the rule and selector parsers step over strings, escapes and nested bracket
 * groups without recursion, so a ",", "{" or ";" inside them is not taken for structure.
 */
#include "document/web/style/css_syntax.h"

#include "document/text_encoding.h"

namespace tessaly::css {
namespace {

bool isNameByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as name bytes, so a UTF-8 character is read into an identifier
    // whole and undecoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || byte >= 0x80;
}

bool startsEscape(std::string_view text, std::size_t at)
{
    // A backslash before a line break, or as the last byte, is not an escape.
    return at + 1 < text.size() && text[at] == '\\' && text[at + 1] != '\n' && text[at + 1] != '\r'
        && text[at + 1] != '\f';
}

// Decodes the escape at text[at] == '\\' into `out`; advances `at` past it.
void readEscape(std::string_view text, std::size_t& at, std::string& out)
{
    ++at;
    // A non-hex escape stands for the next byte itself, so "\." gives ".".
    if (hexValue(text[at]) < 0) {
        out.push_back(text[at++]);
        return;
    }
    char32_t value = 0;
    // Up to six hex digits and one whitespace byte after them are consumed: ".\31 23" reads the
    // class "123".
    for (int digits = 0; digits < 6 && at < text.size() && hexValue(text[at]) >= 0; ++digits)
        value = value * 16 + static_cast<char32_t>(hexValue(text[at++]));
    if (at < text.size() && isWhitespace(text[at]))
        ++at;
    // Zero, a surrogate or a value past the Unicode range becomes U+FFFD.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = 0xFFFD;
    appendUtf8(out, value);
}

} // namespace

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string withoutComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            const std::size_t end = text.find("*/", at + 2);
            at = end == std::string_view::npos ? text.size() : end + 2;
            // A comment separates what is on either side of it.
            out.push_back(' ');
        } else if (c == '"' || c == '\'') {
            const std::size_t end = skipConstruct(text, at);
            out.append(text.substr(at, end - at));
            at = end;
        } else {
            out.push_back(c);
            ++at;
        }
    }
    return out;
}

std::size_t skipConstruct(std::string_view text, std::size_t at)
{
    const auto closingOf = [](char c) -> char {
        switch (c) {
        case '(':
            return ')';
        case '[':
            return ']';
        case '{':
            return '}';
        default:
            return 0;
        }
    };
    const auto skipString = [&](std::size_t quoteAt) {
        for (std::size_t i = quoteAt + 1; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == text[quoteAt] || text[i] == '\n')
                return i + 1;
        }
        return text.size();
    };
    // Precondition: at < text.size(). A string ends at its quote or at a line break, either one
    // consumed; a byte that opens no bracket is a construct of one byte.
    const char c = text[at];
    if (c == '"' || c == '\'')
        return skipString(at);
    if (closingOf(c) == 0)
        return at + 1;
    // The brackets still open, innermost last: a sheet nested a million deep costs no stack.
    std::string closings(1, closingOf(c));
    std::size_t i = at + 1;
    while (i < text.size()) {
        const char inner = text[i];
        // Only the innermost expected closer counts and other closers are skipped, so "(a[b)c])"
        // ends at 8, the first ")" being ignored while "]" is awaited.
        if (inner == closings.back()) {
            closings.pop_back();
            ++i;
            if (closings.empty())
                return i;
        } else if (inner == '\\') {
            i += 2;
        } else if (inner == '"' || inner == '\'') {
            i = skipString(i);
        } else if (closingOf(inner) != 0) {
            closings.push_back(closingOf(inner));
            ++i;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Returns the first wanted byte outside strings, bracket groups and escapes, or text.size() when
// there is none, which callers use to stop.
std::size_t findTopLevel(std::string_view text, std::size_t at, char wanted)
{
    while (at < text.size()) {
        const char c = text[at];
        if (c == wanted)
            return at;
        if (c == '\\')
            at += 2;
        else
            at = skipConstruct(text, at);
    }
    return text.size();
}

bool startsIdentifier(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return false;
    const char c = text[at];
    if (c == '-') {
        // A hyphen starts an identifier only before a non-digit name byte or an escape: "--x" and
        // "-a" do, "-1" and a lone "-" do not.
        return at + 1 < text.size()
            && ((isNameByte(text[at + 1]) && !(text[at + 1] >= '0' && text[at + 1] <= '9'))
                || startsEscape(text, at + 1));
    }
    if (c >= '0' && c <= '9')
        return false;
    return isNameByte(c) || startsEscape(text, at);
}

std::string readIdentifier(std::string_view text, std::size_t& at)
{
    std::string out;
    while (at < text.size()) {
        if (isNameByte(text[at]))
            out.push_back(text[at++]);
        else if (startsEscape(text, at))
            readEscape(text, at, out);
        else
            break;
    }
    return out;
}

std::string readString(std::string_view text, std::size_t& at)
{
    const char quote = text[at++];
    std::string out;
    // Precondition: text[at] is the quote. A bare line break ends the string and is left unread; a
    // closing quote is consumed.
    while (at < text.size() && text[at] != quote && text[at] != '\n') {
        if (text[at] == '\\' && at + 1 < text.size()) {
            if (text[at + 1] == '\n') {
                at += 2; // an escaped line end continues the string
                continue;
            }
            readEscape(text, at, out);
        } else {
            out.push_back(text[at++]);
        }
    }
    if (at < text.size() && text[at] == quote)
        ++at;
    return out;
}

} // namespace tessaly::css

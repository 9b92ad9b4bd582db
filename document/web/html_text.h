#pragma once

#include <string>
#include <string_view>

namespace tessaly {

enum class HtmlEncoding {
    Declared, // the page's own declaration, else UTF-8, and Latin-1 when the bytes are not UTF-8
    Utf8, // already converted: a declaration in the page is ignored
};

// The text a reader sees on the page, as UTF-8: the visible text with every character reference
// decoded and a line break around each block element, then the address of every shown mailto: link
// (references and percent-encoding decoded), one a line. What the page hides is left out: script,
// style and template content, and whatever its style attributes, hidden attributes and own style
// sheets hide by display or visibility (sheets it links to are not fetched). Parsed by libxml2's HTML
// parser after the page's character references have been rewritten as numeric ones, so that every
// reference HTML names decodes.
std::string htmlText(std::string_view html, HtmlEncoding encoding = HtmlEncoding::Declared);

// The page with every named and numeric character reference rewritten as a hexadecimal reference to
// the code point a browser shows for it, without the zero bytes, which browsers ignore. Unknown names
// stay as written.
std::string normalizeCharacterReferences(std::string_view html);

// The address part of a mailto: link: the text before any "?", percent-encoding decoded. Empty for a
// link of another scheme.
std::string mailtoTarget(std::string_view href);

} // namespace tessaly

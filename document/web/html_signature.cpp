/*
 * Decides whether bytes begin like a web page: after a UTF-8 mark and blanks the first byte must
 * be '<', and the next 4096 bytes, case-folded, must contain one of these tag openings.
 */
#include "document/web/html_signature.h"

#include "document/text_encoding.h"
#include "engine/ascii_case.h"

#include <string>

namespace tessaly {

bool looksLikeHtml(std::string_view bytes)
{
    constexpr std::size_t kSample = 4096;
    if (bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    const std::size_t first = bytes.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos || bytes[first] != '<')
        return false;
    const std::string sample = foldAsciiCase(bytes.substr(first, kSample));
    // Plain substring tests, so "<br" also matches "<brand" and "<a href" needs exactly one space.
    for (const std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<table", "<div", "<p>",
             "<br", "<span", "<a href", "<meta", "<title"}) {
        if (sample.find(tag) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace tessaly

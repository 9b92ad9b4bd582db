#pragma once

#include <string_view>

namespace tessaly {

// Whether the bytes are a web page: after blanks, markup that names an HTML element early on.
bool looksLikeHtml(std::string_view bytes);

} // namespace tessaly

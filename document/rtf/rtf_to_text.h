#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The text a word processor displays for the RTF document `rtf`, as UTF-8: paragraph, line, section,
// page, row and cell ends become "\n", tabs "\t"; 8-bit characters are read in the document's code
// page. Destinations that are not displayed, field instructions and hidden text are left out. A
// truncated or malformed document gives the text read up to the fault; time is linear in the input
// and memory is bounded by the output, however deep the groups nest.
std::string rtfToText(std::string_view rtf);

} // namespace tessaly

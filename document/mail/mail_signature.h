#pragma once

#include <string_view>

namespace tessaly {

// Whether the bytes begin with the header of a mail message: header fields up to an empty line, among
// them at least one that every mail carries.
bool looksLikeMailMessage(std::string_view bytes);

// Whether the line (without its line end) is a header field: a name of printable characters, a colon.
bool isHeaderFieldLine(std::string_view line);

// Whether the bytes are a mailbox: a "From " line, then the header of a message.
bool looksLikeMailbox(std::string_view bytes);

} // namespace tessaly

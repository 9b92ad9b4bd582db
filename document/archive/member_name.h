#pragma once

#include <string>
#include <string_view>

struct archive_entry;

namespace tessaly {

// A member's path as text to show: its own bytes when they are UTF-8, else libarchive's
// conversion of them to UTF-8, else the bytes with U+FFFD for each one no character set explains.
// Control characters become U+FFFD too, so that a name keeps to one line of output.
std::string memberName(struct archive_entry* entry);

// `bytes` with every byte that is not part of a valid UTF-8 character, and every control
// character, replaced by U+FFFD.
std::string displayableUtf8(std::string_view bytes);

} // namespace tessaly

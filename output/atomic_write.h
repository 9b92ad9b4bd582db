#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Writes `bytes` to the file at `path` through a temporary file in the same folder that
// replaces the target only once it is complete, so a failed write leaves an existing file as
// it was. Returns an empty string on success, otherwise the reason a message can show.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace tessaly

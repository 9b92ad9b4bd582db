#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The runs of printable text in a legacy Office file (an OLE2 compound file), one run a line: runs of
// at least four printable ASCII bytes, then runs of at least four UTF-16LE characters (ASCII and
// Latin-1) at either byte alignment. These hold every address the file stores as text.
std::string compoundFileText(std::string_view bytes);

// True when the compound file is an encrypted Office Open XML package, which opens only with a
// password: its directory holds the streams of one. What the file's text says plays no part.
bool isEncryptedPackage(std::string_view bytes);

inline constexpr std::size_t kMinimumRunLength = 4;

} // namespace tessaly

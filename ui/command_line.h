#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// The document the program was asked to open ("tessaly FILE", as a file manager's Open With
// runs it), from the arguments left after Qt took its own; std::nullopt when there is none.
// A "--" before the name lets a file whose name starts with '-' through. The arguments are the
// bytes the program was given, not text: a Linux file name need not be valid UTF-8, and is opened
// by its own bytes. The path is made absolute, as a file dialog gives it.
std::optional<std::string> documentToOpen(const std::vector<std::string>& arguments);

} // namespace tessaly

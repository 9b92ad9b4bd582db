#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace tessaly {

// The document the program was asked to open ("tessaly FILE", as a file manager's Open With
// runs it), from the arguments left after Qt took its own; std::nullopt when there is none.
// A "--" before the name lets a file whose name starts with '-' through. The path is made
// absolute, as a file dialog gives it.
std::optional<std::string> documentToOpen(const QStringList& arguments);

} // namespace tessaly

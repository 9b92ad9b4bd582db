#pragma once

#include <QFont>

namespace tessaly {

// Maps the window fonts the designs name onto fonts a Linux desktop has. Safe to call more
// than once.
void installFontSubstitutions();

// A font of the design by family and size, with the substitutions above behind it.
QFont designFont(const QString& family, double points, bool bold = false);

} // namespace tessaly

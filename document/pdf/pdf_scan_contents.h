#pragma once

// C++17 only, like every file that includes qpdf: clang 14 cannot read its headers as C++20.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <string>

namespace tessaly {

// Where a page's contents draw their one picture: the XObject's name in the page's resources and
// the matrix that places it.
struct SoleImagePlacement {
    std::string name;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// The one XObject a page's contents draw, when they draw nothing else: saving and restoring the
// graphics state, one matrix, one XObject drawn under that matrix, and only operators that change
// nothing an image drawn that way shows (colours, line styles, marked content outside optional
// content). Nothing for any other contents, contents longer than a scan's ever are, or contents
// that cannot be read. May throw on a damaged file.
std::optional<SoleImagePlacement> soleImagePlacement(QPDF& document, QPDFObjectHandle page);

} // namespace tessaly

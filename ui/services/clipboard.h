#pragma once

#include <string_view>

namespace tessaly {

// The system clipboard as the windows use it: clear it, then put plain text on it.
class Clipboard {
public:
    Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with UTF-8 text; false when no clipboard can be reached.
    virtual bool setText(std::string_view utf8Text) = 0;
};

} // namespace tessaly

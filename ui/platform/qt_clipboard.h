/*
 * Declares the Qt implementation of the Clipboard service.
 */
#pragma once

#include "ui/services/clipboard.h"

namespace tessaly {

class QtClipboard final : public Clipboard {
public:
    bool setText(std::string_view utf8Text) override;
};

} // namespace tessaly

#pragma once

#include "ui/services/settings_store.h"

namespace tessaly {

// The user's settings file, ~/.config/Tessaly/Tessaly.conf on Linux.
class QtSettingsStore final : public SettingsStore {
public:
    std::optional<std::string> value(std::string_view section, std::string_view key) const override;
    void setValue(std::string_view section, std::string_view key, std::string_view value) override;
};

} // namespace tessaly

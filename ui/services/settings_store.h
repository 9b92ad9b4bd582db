#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The per-user settings store: strings by section and key, under the application's name.
class SettingsStore {
public:
    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    virtual ~SettingsStore() = default;

    // The stored text, or std::nullopt when the key is absent.
    virtual std::optional<std::string> value(std::string_view section, std::string_view key) const = 0;
    virtual void setValue(std::string_view section, std::string_view key, std::string_view value) = 0;
};

} // namespace tessaly

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

// The scan's result: addresses in the order they were added, without repeats. An entry's
// key is its text, compared without regard to ASCII letter case; the spelling added first
// is the one kept.
class ResultList {
public:
    // Appends the address unless its key is present; true when it was added.
    bool append(std::string_view address);
    // Removes the entry whose key matches; true when there was one.
    bool remove(std::string_view key);
    void removeAt(std::size_t index);
    std::optional<std::size_t> indexOf(std::string_view key) const;
    bool contains(std::string_view key) const { return indexOf(key).has_value(); }
    void clear();

    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The entry at a 0-based position.
    const std::string& text(std::size_t index) const { return entries_[index]; }
    const std::vector<std::string>& texts() const { return entries_; }

private:
    std::vector<std::string> entries_;
    std::unordered_map<std::string, std::size_t> positionByKey_;
};

} // namespace tessaly

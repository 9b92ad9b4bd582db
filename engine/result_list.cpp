#include "engine/result_list.h"

#include <algorithm>

namespace tessaly {
namespace {

std::string keyOf(std::string_view text)
{
    std::string key(text);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

} // namespace

bool ResultList::append(std::string_view address)
{
    auto [it, inserted] = positionByKey_.try_emplace(keyOf(address), entries_.size());
    if (!inserted)
        return false;
    entries_.emplace_back(address);
    return true;
}

std::optional<std::size_t> ResultList::indexOf(std::string_view key) const
{
    const auto it = positionByKey_.find(keyOf(key));
    if (it == positionByKey_.end())
        return std::nullopt;
    return it->second;
}

bool ResultList::remove(std::string_view key)
{
    const std::optional<std::size_t> index = indexOf(key);
    if (!index)
        return false;
    removeAt(*index);
    return true;
}

void ResultList::removeAt(std::size_t index)
{
    positionByKey_.erase(keyOf(entries_[index]));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto& [key, position] : positionByKey_) {
        if (position > index)
            --position;
    }
}

void ResultList::clear()
{
    entries_.clear();
    positionByKey_.clear();
}

} // namespace tessaly

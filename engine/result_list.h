#pragma once

#include "engine/ascii_case.h"
#include "engine/key_index.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaly {

// The scan's result: addresses in the order they were added, without repeats. An entry's
// key is its text, compared without regard to ASCII letter case; the spelling added first
// is the one kept.
//
// Adding, looking up and removing by key take constant time on average. Entry texts live in
// storage that never moves, so the views that text() and texts() return stay valid until
// clear() or the list's end, whatever else the list does in between.
class ResultList {
public:
    ResultList() = default;
    ResultList(const ResultList&) = delete;
    ResultList& operator=(const ResultList&) = delete;
    ResultList(ResultList&& other) noexcept;
    ResultList& operator=(ResultList&& other) noexcept;

    // Appends the address unless its key is present; true when it was added. Inline, as a
    // scan appends every match and most of a long document's matches are repeats.
    bool append(std::string_view address)
    {
        const std::uint32_t hash = caseFoldedHash(address);
        if (find(address, hash))
            return false;
        appendNew(address, hash);
        return true;
    }
    // Removes the entry whose key matches; true when there was one.
    bool remove(std::string_view key);
    // Removes the entry at a 0-based position; a position past the end changes nothing.
    void removeAt(std::size_t index);
    // The 0-based position of the entry whose key matches.
    std::optional<std::size_t> indexOf(std::string_view key) const;
    bool contains(std::string_view key) const;
    void clear();

    std::size_t count() const { return liveCount_; }
    bool empty() const { return liveCount_ == 0; }
    // The entry at a 0-based position, which must be below count().
    std::string_view text(std::size_t index) const;
    // Every entry, in order.
    std::vector<std::string_view> texts() const;

private:
    struct Entry {
        const char* data;
        std::size_t size;
        std::uint32_t hash;
        bool live;
    };

    std::string_view viewOf(const Entry& entry) const { return {entry.data, entry.size}; }
    std::optional<KeyIndex::Slot> find(std::string_view key, std::uint32_t hash) const
    {
        const auto sameKey
            = [&](std::uint32_t entry) { return equalIgnoringAsciiCase(key, viewOf(entries_[entry])); };
        return index_.find(hash, sameKey);
    }
    std::optional<KeyIndex::Slot> find(std::string_view key) const { return find(key, caseFoldedHash(key)); }
    void appendNew(std::string_view address, std::uint32_t hash);
    const char* store(std::string_view text);
    void removeEntry(KeyIndex::Slot slot);
    // Removal only marks its entry, so that it takes constant time; the first query by
    // position afterwards closes every hole in one pass. That query is const to its callers,
    // hence the mutable members; the list is used from one thread.
    void closeHoles() const;

    mutable std::vector<Entry> entries_;
    mutable KeyIndex index_;
    mutable std::size_t firstHole_ = kNoHole;
    std::size_t liveCount_ = 0;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* freeSpace_ = nullptr;
    std::size_t freeSize_ = 0;

    static constexpr std::size_t kNoHole = static_cast<std::size_t>(-1);
};

} // namespace tessaly

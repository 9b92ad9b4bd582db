/*
 * Keeps address texts with their hashes in insertion order. Each text is copied into large blocks,
 * and a KeyIndex maps each hash to the text's entry number. Removing an entry other than the last
 * only marks it dead and lowers firstHole_. closeHoles, called by the readers before they use a
 * position, packs the live entries down and renumbers their index slots. Text bytes stay in their
 * blocks until clear.
 */
#include "engine/result_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tessaly {
namespace {

// A text longer than this gets a block of its own size.
constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

// The entries point into the blocks, which move with the list; the list moved from is left
// empty, with no free space that still belongs to the blocks it gave away.
ResultList::ResultList(ResultList&& other) noexcept
    : entries_(std::exchange(other.entries_, {}))
    , index_(std::exchange(other.index_, {}))
    , firstHole_(std::exchange(other.firstHole_, kNoHole))
    , liveCount_(std::exchange(other.liveCount_, 0))
    , blocks_(std::exchange(other.blocks_, {}))
    , freeSpace_(std::exchange(other.freeSpace_, nullptr))
    , freeSize_(std::exchange(other.freeSize_, 0))
{
}

ResultList& ResultList::operator=(ResultList&& other) noexcept
{
    if (this != &other) {
        entries_ = std::exchange(other.entries_, {});
        index_ = std::exchange(other.index_, {});
        firstHole_ = std::exchange(other.firstHole_, kNoHole);
        liveCount_ = std::exchange(other.liveCount_, 0);
        blocks_ = std::exchange(other.blocks_, {});
        freeSpace_ = std::exchange(other.freeSpace_, nullptr);
        freeSize_ = std::exchange(other.freeSize_, 0);
    }
    return *this;
}

void ResultList::appendNew(std::string_view address, std::uint32_t hash)
{
    // Entry numbers are 32-bit in the index.
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("ResultList holds too many entries");
    // KeyIndex::insert requires that no entry with this key is present yet.
    index_.insert(hash, static_cast<std::uint32_t>(entries_.size()));
    entries_.push_back({store(address), address.size(), hash, true});
    ++liveCount_;
}

bool ResultList::remove(std::string_view key)
{
    const std::optional<KeyIndex::Slot> slot = find(key);
    if (!slot)
        return false;
    removeEntry(*slot);
    return true;
}

void ResultList::removeAt(std::size_t index)
{
    // A position past the live entries is ignored.
    if (index >= liveCount_)
        return;
    // After closing holes, index is a position among live entries only, and every live entry can
    // be found in the index by its hash and number.
    closeHoles();
    const auto thisEntry = [&](std::uint32_t entry) { return entry == index; };
    removeEntry(*index_.find(entries_[index].hash, thisEntry));
}

std::optional<std::size_t> ResultList::indexOf(std::string_view key) const
{
    const std::optional<KeyIndex::Slot> slot = find(key);
    if (!slot)
        return std::nullopt;
    // Closing the holes renumbers entries but leaves every entry in its index slot.
    closeHoles();
    return index_.entryAt(*slot);
}

bool ResultList::contains(std::string_view key) const
{
    return find(key).has_value();
}

void ResultList::clear()
{
    // A fresh vector releases the capacity too.
    entries_ = std::vector<Entry>();
    index_.clear();
    firstHole_ = kNoHole;
    liveCount_ = 0;
    blocks_.clear();
    freeSpace_ = nullptr;
    freeSize_ = 0;
}

std::string_view ResultList::text(std::size_t index) const
{
    // No range check: index must be below the live count.
    closeHoles();
    return viewOf(entries_[index]);
}

std::vector<std::string_view> ResultList::texts() const
{
    closeHoles();
    std::vector<std::string_view> all;
    all.reserve(entries_.size());
    for (const Entry& entry : entries_)
        all.push_back(viewOf(entry));
    return all;
}

const char* ResultList::store(std::string_view text)
{
    // When the text does not fit, the rest of the current block is abandoned; with 100 bytes left,
    // a 200-byte text starts a new 64 KiB block and the 100 bytes stay unused.
    if (text.size() > freeSize_) {
        const std::size_t size = std::max(kBlockSize, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        freeSpace_ = blocks_.back().get();
        freeSize_ = size;
    }
    char* const stored = freeSpace_;
    // An empty text may have a null data pointer, which memcpy must not receive.
    if (!text.empty())
        std::memcpy(stored, text.data(), text.size());
    freeSpace_ += text.size();
    freeSize_ -= text.size();
    return stored;
}

void ResultList::removeEntry(KeyIndex::Slot slot)
{
    const std::size_t entry = index_.entryAt(slot);
    index_.erase(slot);
    --liveCount_;
    // Dropping the last entry while no holes exist keeps the list packed, with no compaction.
    if (entry + 1 == entries_.size() && firstHole_ == kNoHole) {
        entries_.pop_back();
        return;
    }
    entries_[entry].live = false;
    // firstHole_ is the lowest dead entry; every entry before it is live.
    firstHole_ = std::min(firstHole_, entry);
}

void ResultList::closeHoles() const
{
    if (firstHole_ == kNoHole)
        return;
    // Entries below firstHole_ keep their numbers and are not visited.
    std::size_t to = firstHole_;
    for (std::size_t from = firstHole_; from < entries_.size(); ++from) {
        if (!entries_[from].live)
            continue;
        // The numbers this pass has handed out so far are all below `to`, so no other entry
        // in the index holds the number `from`.
        const auto thisEntry = [&](std::uint32_t entry) { return entry == from; };
        index_.setEntry(*index_.find(entries_[from].hash, thisEntry), static_cast<std::uint32_t>(to));
        entries_[to++] = entries_[from];
    }
    // Drops the tail left over after the live entries move down.
    entries_.resize(to);
    firstHole_ = kNoHole;
}

} // namespace tessaly

#include "engine/result_list.h"

#include <utility>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tessaly {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kInitialIndexSize = 64;

std::uint64_t load8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The 1 to 7 bytes at p, zero-padded.
std::uint64_t loadTail(const char* p, std::size_t size)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, size);
    return word;
}

// Lower-cases the ASCII capitals among eight bytes at once and leaves every other byte,
// non-ASCII ones included, as it is. Masking off the top bits first keeps the additions
// from carrying into the next byte.
std::uint64_t foldCase(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    const std::uint64_t low7 = word & (0x7f * kOnes);
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t capital = atLeastA & ~pastZ & ~word & (0x80 * kOnes);
    return word | (capital >> 2);
}

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccd;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53;
    h ^= h >> 33;
    return h;
}

std::uint32_t caseFoldedHash(std::string_view text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t h = 0x9e3779b97f4a7c15 ^ left;
    for (; left >= 8; p += 8, left -= 8)
        h = (h ^ foldCase(load8(p))) * 0x100000001b3 + 0x2127599bf4325c37;
    if (left > 0)
        h = (h ^ foldCase(loadTail(p, left))) * 0x100000001b3;
    return static_cast<std::uint32_t>(mix(h));
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const char* pa = a.data();
    const char* pb = b.data();
    std::size_t left = a.size();
    for (; left >= 8; pa += 8, pb += 8, left -= 8) {
        if (foldCase(load8(pa)) != foldCase(load8(pb)))
            return false;
    }
    return left == 0 || foldCase(loadTail(pa, left)) == foldCase(loadTail(pb, left));
}

} // namespace

// The entries point into the blocks, which move with the list; the list moved from is left
// empty, with no free space that still belongs to the blocks it gave away.
ResultList::ResultList(ResultList&& other) noexcept
    : entries_(std::move(other.entries_)), index_(std::move(other.index_)),
      firstHole_(std::exchange(other.firstHole_, kNoHole)), liveCount_(std::exchange(other.liveCount_, 0)),
      blocks_(std::move(other.blocks_)), freeSpace_(std::exchange(other.freeSpace_, nullptr)),
      freeSize_(std::exchange(other.freeSize_, 0))
{
    other.entries_.clear();
    other.index_.clear();
    other.blocks_.clear();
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

bool ResultList::append(std::string_view address)
{
    const std::uint32_t hash = caseFoldedHash(address);
    if (findSlot(address, hash))
        return false;
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        throw std::length_error("ResultList holds too many entries");
    if ((liveCount_ + 1) * 2 > index_.size())
        growIndex();

    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot].entryPlusOne != 0)
        slot = (slot + 1) & mask;
    index_[slot] = {static_cast<std::uint32_t>(entries_.size() + 1), hash};
    entries_.push_back({store(address), address.size(), hash, true});
    ++liveCount_;
    return true;
}

bool ResultList::remove(std::string_view key)
{
    const std::optional<std::size_t> slot = findSlot(key, caseFoldedHash(key));
    if (!slot)
        return false;
    removeEntry(*slot);
    return true;
}

void ResultList::removeAt(std::size_t index)
{
    if (index >= liveCount_)
        return;
    closeHoles();
    removeEntry(slotOfEntry(index));
}

std::optional<std::size_t> ResultList::indexOf(std::string_view key) const
{
    const std::optional<std::size_t> slot = findSlot(key, caseFoldedHash(key));
    if (!slot)
        return std::nullopt;
    // Closing the holes renumbers entries but leaves every entry in its index slot.
    closeHoles();
    return index_[*slot].entryPlusOne - 1;
}

bool ResultList::contains(std::string_view key) const
{
    return findSlot(key, caseFoldedHash(key)).has_value();
}

void ResultList::clear()
{
    entries_ = std::vector<Entry>();
    index_ = std::vector<Slot>();
    firstHole_ = kNoHole;
    liveCount_ = 0;
    blocks_.clear();
    freeSpace_ = nullptr;
    freeSize_ = 0;
}

std::string_view ResultList::text(std::size_t index) const
{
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
    if (text.size() > freeSize_) {
        const std::size_t size = std::max(kBlockSize, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        freeSpace_ = blocks_.back().get();
        freeSize_ = size;
    }
    char* const stored = freeSpace_;
    if (!text.empty())
        std::memcpy(stored, text.data(), text.size());
    freeSpace_ += text.size();
    freeSize_ -= text.size();
    return stored;
}

std::optional<std::size_t> ResultList::findSlot(std::string_view key, std::uint32_t hash) const
{
    if (index_.empty())
        return std::nullopt;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& candidate = index_[slot];
        if (candidate.entryPlusOne == 0)
            return std::nullopt;
        if (candidate.hash == hash && equalIgnoringCase(viewOf(entries_[candidate.entryPlusOne - 1]), key))
            return slot;
    }
}

std::size_t ResultList::slotOfEntry(std::size_t entry) const
{
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = entries_[entry].hash & mask;
    while (index_[slot].entryPlusOne != entry + 1)
        slot = (slot + 1) & mask;
    return slot;
}

// Backward-shift deletion: later slots of the same probe run move up into the gap, so
// lookups never meet a tombstone.
void ResultList::eraseSlot(std::size_t slot)
{
    const std::size_t mask = index_.size() - 1;
    std::size_t gap = slot;
    for (std::size_t next = (gap + 1) & mask; index_[next].entryPlusOne != 0; next = (next + 1) & mask) {
        const std::size_t home = index_[next].hash & mask;
        // The entry at `next` may fill the gap unless its home lies cyclically in (gap, next].
        const bool homeAfterGap = gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
        if (!homeAfterGap) {
            index_[gap] = index_[next];
            gap = next;
        }
    }
    index_[gap] = {0, 0};
}

void ResultList::growIndex()
{
    const std::size_t size = std::max(kInitialIndexSize, index_.size() * 2);
    std::vector<Slot> grown(size, Slot {0, 0});
    const std::size_t mask = size - 1;
    for (const Slot& old : index_) {
        if (old.entryPlusOne == 0)
            continue;
        std::size_t slot = old.hash & mask;
        while (grown[slot].entryPlusOne != 0)
            slot = (slot + 1) & mask;
        grown[slot] = old;
    }
    index_ = std::move(grown);
}

void ResultList::removeEntry(std::size_t slot)
{
    const std::size_t entry = index_[slot].entryPlusOne - 1;
    eraseSlot(slot);
    --liveCount_;
    if (entry + 1 == entries_.size() && firstHole_ == kNoHole) {
        entries_.pop_back();
        return;
    }
    entries_[entry].live = false;
    firstHole_ = std::min(firstHole_, entry);
}

void ResultList::closeHoles() const
{
    if (firstHole_ == kNoHole)
        return;
    std::size_t to = firstHole_;
    for (std::size_t from = firstHole_; from < entries_.size(); ++from) {
        if (!entries_[from].live)
            continue;
        index_[slotOfEntry(from)].entryPlusOne = static_cast<std::uint32_t>(to + 1);
        entries_[to++] = entries_[from];
    }
    entries_.resize(to);
    firstHole_ = kNoHole;
}

} // namespace tessaly

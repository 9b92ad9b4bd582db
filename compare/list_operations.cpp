#include "compare/list_operations.h"

#include "compare/list_pane.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tessaly {
namespace {

struct CommonPairs {
    std::vector<char> masterPaired;
    std::vector<char> comparedPaired;
    std::size_t count = 0;
};

// Eight bytes at a time with ASCII capitals made small: a capital is a byte of 0x41 to 0x5A
// (high bit clear), and setting its 0x20 bit makes it small.
std::uint64_t foldCaseOfWord(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t low7 = word & ~kHigh;
    const std::uint64_t atLeastA = (low7 + kOnes * (0x80 - 'A')) & kHigh;
    const std::uint64_t pastZ = (low7 + kOnes * (0x80 - 'Z' - 1)) & kHigh;
    const std::uint64_t capital = atLeastA & ~pastZ & ~word;
    return word | (capital >> 2);
}

std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

std::uint64_t caselessHash(std::string_view text)
{
    std::uint64_t hash = text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        hash = mix(hash, foldCaseOfWord(word));
    }
    if (i < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, text.size() - i);
        hash = mix(hash, foldCaseOfWord(word));
    }
    return mix(hash, 0);
}

// The compared positions of each key, in order, as chains through `next_`: an open-addressing
// table that refers to the entries by position, so that building it copies no text.
class PositionsByKey {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    explicit PositionsByKey(const std::vector<std::string>& entries)
        : entries_(entries)
        , next_(entries.size(), kNone)
    {
        std::size_t capacity = 16;
        while (capacity < entries.size() * 2)
            capacity *= 2;
        slots_.assign(capacity, Slot {});
        for (std::uint32_t j = 0; j < entries.size(); ++j) {
            Slot* slot = probe(entries[j], j);
            if (slot->tail == kNone)
                slot->head = j;
            else
                next_[slot->tail] = j;
            slot->tail = j;
        }
    }

    // The earliest position of the key not taken yet, taking it; kNone when there is none.
    std::uint32_t take(std::string_view key)
    {
        Slot* slot = probe(key, kNone);
        if (slot == nullptr || slot->head == kNone)
            return kNone;
        const std::uint32_t position = slot->head;
        slot->head = next_[position];
        return position;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t owner = kNone; // the position whose text is the slot's key; kNone: free
        std::uint32_t head = kNone;
        std::uint32_t tail = kNone;
    };

    // The key's slot, or nullptr for a key that has none. While building, `claimant` takes a
    // free slot for a new key; the table is at most half full, so probing always ends.
    Slot* probe(std::string_view key, std::uint32_t claimant)
    {
        const std::uint64_t full = caselessHash(key);
        const auto hash = static_cast<std::uint32_t>(full >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t index = full & mask;; index = (index + 1) & mask) {
            Slot& slot = slots_[index];
            if (slot.owner == kNone) {
                if (claimant == kNone)
                    return nullptr;
                slot.hash = hash;
                slot.owner = claimant;
                return &slot;
            }
            if (slot.hash == hash && equalIgnoringCase(entries_[slot.owner], key))
                return &slot;
        }
    }

    const std::vector<std::string>& entries_;
    std::vector<std::uint32_t> next_;
    std::vector<Slot> slots_;
};

// The same pairs as scanning the compared list from its start for every master entry in
// turn, without the quadratic scan.
CommonPairs findCommonPairs(const std::vector<std::string>& master, const std::vector<std::string>& compared)
{
    CommonPairs pairs;
    pairs.masterPaired.assign(master.size(), 0);
    pairs.comparedPaired.assign(compared.size(), 0);
    PositionsByKey positions(compared);
    for (std::size_t i = 0; i < master.size(); ++i) {
        const std::uint32_t j = positions.take(master[i]);
        if (j == PositionsByKey::kNone)
            continue;
        pairs.masterPaired[i] = 1;
        pairs.comparedPaired[j] = 1;
        ++pairs.count;
    }
    return pairs;
}

void eraseMarked(std::vector<std::string>& entries, const std::vector<char>& marked)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!marked[i]) {
            if (kept != i)
                entries[kept] = std::move(entries[i]);
            ++kept;
        }
    }
    entries.resize(kept);
}

std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

bool hasBlankEntry(const std::vector<std::string>& entries)
{
    return std::any_of(
        entries.begin(), entries.end(), [](const std::string& entry) { return entry.empty(); });
}

std::size_t removeCommonEntries(std::vector<std::string>& master, std::vector<std::string>& compared)
{
    const CommonPairs pairs = findCommonPairs(master, compared);
    eraseMarked(master, pairs.masterPaired);
    eraseMarked(compared, pairs.comparedPaired);
    return pairs.count;
}

void removeEntriesContaining(std::vector<std::string>& entries, std::string_view searchText)
{
    const std::string key = lowerCaseKey(trimBlanks(searchText));
    std::erase_if(entries, [&key](const std::string& entry) {
        return !entry.empty() && lowerCaseKey(entry).find(key) != std::string::npos;
    });
}

CompareAndAddOutcome compareAndAdd(ListPane& master, ListPane& compared)
{
    const CommonPairs pairs = findCommonPairs(master.entries(), compared.entries());
    CompareAndAddOutcome outcome;
    outcome.masterWouldHold = master.count() + compared.count() - 2 * pairs.count;
    if (outcome.masterWouldHold > ListPane::kMaxEntries) {
        outcome.changed = false;
        return outcome;
    }
    std::vector<std::string> masterEntries = master.takeEntries();
    std::vector<std::string> comparedEntries = compared.takeEntries();
    eraseMarked(masterEntries, pairs.masterPaired);
    eraseMarked(comparedEntries, pairs.comparedPaired);
    master.restoreRemaining(std::move(masterEntries));
    compared.restoreRemaining(std::move(comparedEntries));
    master.addAll(compared.entries());
    return outcome;
}

void compareAndDelete(ListPane& master, ListPane& compared)
{
    std::vector<std::string> masterEntries = master.takeEntries();
    std::vector<std::string> comparedEntries = compared.takeEntries();
    removeCommonEntries(masterEntries, comparedEntries);
    master.restoreRemaining(std::move(masterEntries));
    compared.restoreRemaining(std::move(comparedEntries));
}

void removeEntriesContaining(ListPane& pane, std::string_view searchText)
{
    std::vector<std::string> entries = pane.takeEntries();
    removeEntriesContaining(entries, searchText);
    pane.restoreRemaining(std::move(entries));
}

bool hasBlankEntry(const ListPane& pane)
{
    return hasBlankEntry(pane.entries());
}

} // namespace tessaly

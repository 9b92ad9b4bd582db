#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class ListPane;

// True when any entry is the empty string (an entry of blanks is not empty).
bool hasBlankEntry(const std::vector<std::string>& entries);

// Takes every pair of entries equal but for ASCII letter case out of both lists. Pairing is
// first come, first served: the earliest master entry of a key pairs with the earliest
// compared entry of that key, the next with the next. The later surplus occurrences stay,
// and the entries that stay keep their order. Returns the number of pairs.
std::size_t removeCommonEntries(std::vector<std::string>& master, std::vector<std::string>& compared);

// Removes every entry that is not empty and contains the search text, with blanks trimmed
// from both ends of the search text, compared without regard to ASCII letter case.
void removeEntriesContaining(std::vector<std::string>& entries, std::string_view searchText);

struct CompareAndAddOutcome {
    bool changed = true; // false when the master would pass its limit: nothing done
    std::size_t masterWouldHold = 0; // the master's size had the adding gone ahead
};

// Removes the common pairs, then adds a copy of every compared entry left to the master in
// its sorted order; the compared pane keeps them. When the master would then hold more than
// ListPane::kMaxEntries, neither pane is changed.
CompareAndAddOutcome compareAndAdd(ListPane& master, ListPane& compared);
// Removes the common pairs and nothing else.
void compareAndDelete(ListPane& master, ListPane& compared);
void removeEntriesContaining(ListPane& pane, std::string_view searchText);
bool hasBlankEntry(const ListPane& pane);

} // namespace tessaly

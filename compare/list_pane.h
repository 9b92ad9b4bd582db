#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// True when `a` sorts before `b` in a pane: byte order with ASCII letters compared without
// regard to case, so the empty entry comes first.
bool lessIgnoringCase(std::string_view a, std::string_view b);
// True when the two texts are equal but for ASCII letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);
// The text with every ASCII capital letter made small; other bytes stay as they are.
std::string lowerCaseKey(std::string_view text);

// One list pane of a compare window: byte strings kept exactly as given, sorted without
// regard to ASCII letter case. Equal entries are all kept; an entry that equals others but
// for case goes after them, so entries read from a file keep their file order among equals.
// Counts are 16-bit in the window's count fields, so a pane holds at most kMaxEntries.
class ListPane {
public:
    static constexpr std::size_t kMaxEntries = 32767;

    // Inserts the entry at its sorted place; false (and nothing changed) when the pane is full.
    bool add(std::string entry);
    // Adds entries in their order, as one add each would, until the pane is full. Returns how
    // many did not fit. One stable sort instead of an insertion per entry.
    std::size_t addAll(std::vector<std::string> entries);
    void removeAt(std::size_t position);
    void clear();

    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t room() const { return kMaxEntries - entries_.size(); }
    const std::string& textAt(std::size_t position) const { return entries_[position]; }
    const std::vector<std::string>& entries() const { return entries_; }

    // The selected position, -1 when none. Every change of the entries clears the selection.
    int selectedIndex() const { return selected_; }
    void select(int position);
    // The selected entry's text, empty when nothing is selected.
    std::string selectedText() const;

    // Hands the entries to an operation that only removes some of them, keeping the order of
    // the rest, and takes the rest back.
    std::vector<std::string> takeEntries();
    void restoreRemaining(std::vector<std::string> remaining);

private:
    std::vector<std::string> entries_;
    int selected_ = -1;
};

} // namespace tessaly

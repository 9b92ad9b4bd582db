/*
 * Gives the case-blind ordering and equality of pane entries and keeps a ListPane's entries sorted
 * by them. Every change of the entries resets the selection to -1. takeEntries and
 * restoreRemaining hand the whole vector out and back, so an operation that only removes entries
 * keeps the sort without sorting again.
 */
#include "compare/list_pane.h"

#include "engine/ascii_case.h"

#include <algorithm>
#include <iterator>

namespace tessaly {
namespace {

// Unsigned, so bytes past 0x7F compare above every ASCII byte.
unsigned char foldCase(char c)
{
    return static_cast<unsigned char>(foldAsciiCase(c));
}

} // namespace

bool lessIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = foldCase(a[i]);
        const unsigned char y = foldCase(b[i]);
        if (x != y)
            return x < y;
    }
    // With all common bytes equal the shorter text sorts first: "ab" before "abc".
    return a.size() < b.size();
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

std::string lowerCaseKey(std::string_view text)
{
    std::string key(text);
    for (char& c : key)
        c = static_cast<char>(foldCase(c));
    return key;
}

bool ListPane::add(std::string entry)
{
    if (entries_.size() >= kMaxEntries)
        return false;
    // upper_bound puts the entry after every entry equal to it, so equals stay in arrival order.
    const auto place = std::upper_bound(entries_.begin(), entries_.end(), entry,
        [](const std::string& a, const std::string& b) { return lessIgnoringCase(a, b); });
    entries_.insert(place, std::move(entry));
    selected_ = -1;
    return true;
}

std::size_t ListPane::addAll(std::vector<std::string> entries)
{
    const std::size_t fitting = std::min(entries.size(), room());
    const std::size_t leftOut = entries.size() - fitting;
    // A full pane or no entries: nothing changes, and the selection stays.
    if (fitting == 0)
        return leftOut;
    const auto less = [](const std::string& a, const std::string& b) { return lessIgnoringCase(a, b); };
    const auto oldSize = static_cast<std::ptrdiff_t>(entries_.size());
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
        std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(fitting)));
    // Stable on both steps: the new entries keep their order among equals and all go after
    // the equal entries already here, which is where one insertion after another puts them.
    std::stable_sort(entries_.begin() + oldSize, entries_.end(), less);
    // The old entries before oldSize and the new ones after it are each sorted, so one merge sorts
    // the whole.
    std::inplace_merge(entries_.begin(), entries_.begin() + oldSize, entries_.end(), less);
    selected_ = -1;
    return leftOut;
}

void ListPane::removeAt(std::size_t position)
{
    // An out-of-range position changes nothing, the selection included.
    if (position >= entries_.size())
        return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    selected_ = -1;
}

void ListPane::clear()
{
    entries_.clear();
    selected_ = -1;
}

void ListPane::select(int position)
{
    // Any out-of-range position, negative or past the end, selects nothing.
    selected_ = position >= 0 && static_cast<std::size_t>(position) < entries_.size() ? position : -1;
}

std::string ListPane::selectedText() const
{
    return selected_ < 0 ? std::string() : entries_[static_cast<std::size_t>(selected_)];
}

std::vector<std::string> ListPane::takeEntries()
{
    selected_ = -1;
    std::vector<std::string> taken = std::move(entries_);
    // A moved-from vector is only in a valid but unspecified state, so clear makes the pane surely
    // empty.
    entries_.clear();
    return taken;
}

void ListPane::restoreRemaining(std::vector<std::string> remaining)
{
    entries_ = std::move(remaining);
    selected_ = -1;
}

} // namespace tessaly

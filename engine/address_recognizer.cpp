#include "engine/address_recognizer.h"

#include <array>
#include <cstring>

namespace tessaly {
namespace {

// The pattern's two character classes: letters, digits, '-', '_' and '.' on both sides of
// the '@', and letters and digits alone in the last label.
constexpr std::array<bool, 256> makeClass(bool withPunctuation)
{
    std::array<bool, 256> table {};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    if (withPunctuation)
        table['-'] = table['_'] = table['.'] = true;
    return table;
}

constexpr std::array<bool, 256> kAddressChar = makeClass(true);
constexpr std::array<bool, 256> kLabelChar = makeClass(false);

bool isAddressChar(char c)
{
    return kAddressChar[static_cast<unsigned char>(c)];
}
bool isLabelChar(char c)
{
    return kLabelChar[static_cast<unsigned char>(c)];
}

// Where the domain of the address whose '@' stands at `at` ends, given the end of the run
// of address characters after it: just past the last label behind the last '.' that has at
// least one domain character before it and a letter or digit after it. 0 when there is no
// such '.', which means no address uses this '@'. Backtracking from a greedy domain first
// succeeds at exactly that '.'.
std::size_t addressEnd(const char* data, std::size_t at, std::size_t runEnd)
{
    for (std::size_t p = runEnd - 1; p > at + 2; --p) {
        if (data[p - 1] == '.' && isLabelChar(data[p])) {
            // Every letter and digit is an address character, so the label ends inside the run.
            std::size_t end = p + 1;
            while (end < runEnd && isLabelChar(data[end]))
                ++end;
            return end;
        }
    }
    return 0;
}

} // namespace

// '@' belongs to neither class, so every match holds exactly one '@' and is found from it.
// A greedy local part runs to the end of its run of address characters, so a match that
// uses a given '@' starts at the beginning of the run before it (but not before the end of
// the previous match), whichever position of that run the search starts from. Each '@' is
// tried once; each byte is read at most three times (twice when '@'s follow each other
// closely, since the run between them is read once), so the search is linear.
std::vector<std::string_view> findAddresses(std::string_view text)
{
    std::vector<std::string_view> matches;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t searchFrom = 0; // the end of the previous match
    std::size_t next = 0; // where to look for the next '@'
    // When the domain run of one '@' ends at the next '@', the run before that next '@' is
    // known without reading it again: it starts right after the earlier '@'.
    bool runKnown = false;
    std::size_t at = 0;
    std::size_t runStart = 0;

    while (true) {
        if (!runKnown) {
            if (next >= size)
                break;
            const void* found = std::memchr(data + next, '@', size - next);
            if (found == nullptr)
                break;
            at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            runStart = at;
            while (runStart > searchFrom && isAddressChar(data[runStart - 1]))
                --runStart;
        } else if (runStart < searchFrom) {
            runStart = searchFrom;
        }

        std::size_t runEnd = at + 1;
        while (runEnd < size && isAddressChar(data[runEnd]))
            ++runEnd;

        if (runStart < at) {
            const std::size_t end = addressEnd(data, at, runEnd);
            if (end != 0) {
                matches.emplace_back(data + runStart, end - runStart);
                searchFrom = end;
            }
        }

        runKnown = runEnd < size && data[runEnd] == '@';
        if (runKnown) {
            runStart = at + 1;
            at = runEnd;
        } else {
            next = runEnd + 1;
        }
    }
    return matches;
}

bool passesDomainFilter(std::string_view address, std::string_view domainText)
{
    return domainText.empty() || address.ends_with(domainText);
}

} // namespace tessaly

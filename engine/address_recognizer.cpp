#include "engine/address_recognizer.h"

#include <array>
#include <cstring>

namespace tessaly {
namespace {

// The pattern's two character classes: letters, digits, '-', '_' and '.' on both sides of
// the '@', and letters and digits alone in the last label.
constexpr std::array<bool, 256> makeClass(bool withPunctuation)
{
    std::array<bool, 256> table{};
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

bool isAddressChar(char c) { return kAddressChar[static_cast<unsigned char>(c)]; }
bool isLabelChar(char c) { return kLabelChar[static_cast<unsigned char>(c)]; }

} // namespace

// '@' belongs to neither class, so every match holds exactly one '@' and is found from it.
// For each '@' the match starts at the beginning of the run of address characters before it
// (but not before the end of the previous match), and its domain ends at the last '.' of the
// run after it that is followed by a letter or digit: that is where the regex engine's
// backtracking from a greedy domain would first succeed. Every byte is looked at a bounded
// number of times, so the search is linear in the text's length.
std::vector<std::string_view> findAddresses(std::string_view text)
{
    std::vector<std::string_view> matches;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t searchFrom = 0; // the end of the previous match
    std::size_t at = 0;
    while (at < size) {
        const void* found = std::memchr(data + at, '@', size - at);
        if (found == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);

        std::size_t start = at;
        while (start > searchFrom && isAddressChar(data[start - 1]))
            --start;

        std::size_t domainEnd = at + 1;
        while (domainEnd < size && isAddressChar(data[domainEnd]))
            ++domainEnd;

        // The last '.' with at least one domain character before it and a letter or digit
        // after it. The character after it lies inside the run, since every letter and digit
        // is an address character.
        std::size_t dot = 0;
        if (start < at) {
            for (std::size_t p = domainEnd - 1; p > at + 2; --p) {
                if (data[p - 1] == '.' && isLabelChar(data[p])) {
                    dot = p - 1;
                    break;
                }
            }
        }
        if (dot == 0) {
            at = domainEnd;
            continue;
        }

        std::size_t matchEnd = dot + 1;
        while (matchEnd < domainEnd && isLabelChar(data[matchEnd]))
            ++matchEnd;
        matches.emplace_back(data + start, matchEnd - start);
        searchFrom = matchEnd;
        at = matchEnd;
    }
    return matches;
}

bool passesDomainFilter(std::string_view address, std::string_view domainText)
{
    return domainText.empty() || address.ends_with(domainText);
}

} // namespace tessaly

#pragma once

#include <string_view>
#include <vector>

namespace tessaly {

// Every e-mail address in `text`, in text order: exactly the global, leftmost, greedy,
// non-overlapping matches of "[a-zA-Z0-9-_.]+@[a-zA-Z0-9-_.]+\.[a-zA-Z0-9]+". The text is
// bytes; a byte outside ASCII is never part of an address. The views point into `text`.
std::vector<std::string_view> findAddresses(std::string_view text);

// True when `domainText` is empty or `address` ends with it, compared case-sensitively.
bool passesDomainFilter(std::string_view address, std::string_view domainText);

} // namespace tessaly

#pragma once

#include <cstdint>
#include <string_view>

namespace tessaly {

// Hashes and comparisons that treat ASCII capitals as their small letters and every other
// byte, non-ASCII ones included, as itself. Neither allocates.
std::uint32_t caseFoldedHash(std::string_view text);
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace tessaly

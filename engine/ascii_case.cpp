#include "engine/ascii_case.h"

#include <cstring>

namespace tessaly {
namespace {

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

// Lower-cases the ASCII capitals among eight bytes at once. Masking off the top bits first
// keeps the additions from carrying into the next byte; a byte with its top bit set is
// never a capital.
std::uint64_t foldCase(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    const std::uint64_t low7 = word & (0x7f * kOnes);
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t capital = atLeastA & ~pastZ & ~word & (0x80 * kOnes);
    return word | (capital >> 2);
}

std::uint64_t finalMix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccd;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53;
    h ^= h >> 33;
    return h;
}

} // namespace

std::uint32_t caseFoldedHash(std::string_view text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t h = 0x9e3779b97f4a7c15 ^ left;
    for (; left >= 8; p += 8, left -= 8)
        h = (h ^ foldCase(load8(p))) * 0x100000001b3 + 0x2127599bf4325c37;
    if (left > 0)
        h = (h ^ foldCase(loadTail(p, left))) * 0x100000001b3;
    return static_cast<std::uint32_t>(finalMix(h));
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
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

} // namespace tessaly

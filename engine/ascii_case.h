#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessaly {

// An ASCII capital's small letter; every other byte, non-ASCII ones included, as it is. The one
// rule by which everything here folds case byte by byte; the word-wide forms below agree with it.
constexpr char foldAsciiCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string foldAsciiCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = foldAsciiCase(c);
    return folded;
}

// Hashes and comparisons that treat ASCII capitals as their small letters and every other
// byte, non-ASCII ones included, as itself. Neither allocates. They sit on the result list's
// hot path, so they are inline and read a key in whole words, the last one overlapping the
// one before rather than copying a short tail.

namespace asciicase {

constexpr std::uint64_t kOnes = 0x0101010101010101;

inline std::uint64_t load8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint64_t load4(const char* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Lower-cases the ASCII capitals among eight bytes at once. Masking off the top bits first
// keeps the additions from carrying into the next byte; a byte with its top bit set is
// never a capital.
inline std::uint64_t foldCase(std::uint64_t word)
{
    const std::uint64_t low7 = word & (0x7f * kOnes);
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t capital = atLeastA & ~pastZ & ~word & (0x80 * kOnes);
    return word | (capital >> 2);
}

inline bool sameFolded(std::uint64_t a, std::uint64_t b)
{
    // Most repeats are spelt alike, which spares the folding.
    return a == b || foldCase(a) == foldCase(b);
}

// Sets the bit that tells a small ASCII letter from its capital in every byte. Keys equal
// without regard to case come out equal; the few other bytes it merges only make keys share
// a hash, never compare equal, and the address characters are not among them.
inline std::uint64_t blurCase(std::uint64_t word)
{
    return word | (0x20 * kOnes);
}

// Multiplies into 128 bits and folds the halves, so that every input bit reaches every
// output bit.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Every blurred byte has bit 5 set and these constants have it clear in every byte, so
// neither factor of a mix can be zero.
constexpr std::uint64_t kSeed = 0x8d5c1e9a4b07c613;
constexpr std::uint64_t kStep = 0x4f1bc58a96d30e47;
constexpr std::uint64_t kLast = 0x9e0d574b13c6a889;

} // namespace asciicase

inline std::uint32_t caseFoldedHash(std::string_view text)
{
    using namespace asciicase;
    const char* p = text.data();
    const std::size_t size = text.size();
    std::uint64_t state = kSeed ^ size;
    std::uint64_t a;
    std::uint64_t b;
    if (size > 16) {
        const char* const lastPair = p + size - 16;
        for (; p < lastPair; p += 16)
            state = mix(blurCase(load8(p)) ^ kStep, blurCase(load8(p + 8)) ^ state);
        a = blurCase(load8(lastPair));
        b = blurCase(load8(lastPair + 8));
    } else if (size >= 8) {
        a = blurCase(load8(p));
        b = blurCase(load8(p + size - 8));
    } else if (size >= 4) {
        a = load4(p) | 0x20202020;
        b = load4(p + size - 4) | 0x20202020;
    } else if (size > 0) {
        const auto byte
            = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c) | 0x20); };
        a = byte(p[0]) << 16 | byte(p[size / 2]) << 8 | byte(p[size - 1]);
        b = 0;
    } else {
        a = 0;
        b = 0;
    }
    return static_cast<std::uint32_t>(mix(mix(a ^ kStep, b ^ state) ^ kLast, size ^ kSeed));
}

inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    using namespace asciicase;
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const char* pa = a.data();
    const char* pb = b.data();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (!sameFolded(load8(pa + at), load8(pb + at)))
                return false;
        }
        return sameFolded(load8(pa + size - 8), load8(pb + size - 8));
    }
    if (size >= 4)
        return sameFolded(load4(pa) << 32 | load4(pa + size - 4), load4(pb) << 32 | load4(pb + size - 4));
    for (std::size_t at = 0; at < size; ++at) {
        if (!sameFolded(static_cast<unsigned char>(pa[at]), static_cast<unsigned char>(pb[at])))
            return false;
    }
    return true;
}

} // namespace tessaly

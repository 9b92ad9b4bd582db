#pragma once

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte classes and scanning of the RTF converter, on its hot paths.
namespace tessaly::rtf {

// Bytes that are text as they stand: printable ASCII other than the three RTF delimiters.
inline constexpr std::array<bool, 256> kOrdinaryByte = [] {
    std::array<bool, 256> table {};
    for (int c = 0x20; c < 0x7F; ++c)
        table[c] = c != '\\' && c != '{' && c != '}';
    return table;
}();

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first '\\', '{' or '}' at or after `p`: inside a skipped destination nothing else matters, and
// pictures make such runs megabytes long.
inline const char* findDelimiter(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, backslash), _mm_cmpeq_epi8(chunk, open)),
                _mm_cmpeq_epi8(chunk, close));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\\' && *p != '{' && *p != '}')
        ++p;
    return p;
}

} // namespace tessaly::rtf

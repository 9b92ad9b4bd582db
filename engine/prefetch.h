#pragma once

namespace tessaly {

// Starts fetching the cache line that holds `address`, for a caller that knows the memory it
// will read a little ahead. GCC deletes a __builtin_prefetch that sits under a condition, as
// it changes nothing the program can observe; a volatile asm it keeps where it is written.
inline void prefetchCacheLine(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

} // namespace tessaly

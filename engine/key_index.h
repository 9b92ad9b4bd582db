#pragma once

#include "engine/prefetch.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaly {

// A hash index from key hashes to entry numbers; the entries and their keys live with the
// caller, which decides whether an entry's key matches. Buckets are one cache line each and
// a lookup nearly always ends in the first, with branches the processor predicts, so that
// lookups in a large table overlap their cache misses.
class KeyIndex {
public:
    KeyIndex() = default;
    // A table that fills grows `growth` times larger, moving every entry; more than the usual
    // doubling spends memory to save moves, for a caller whose table grows large quickly.
    explicit KeyIndex(unsigned growth)
        : growth_(growth)
    {
    }

    struct Slot {
        std::size_t bucket;
        unsigned lane;
    };

    // The slot of an entry with this hash that `matches(entry)` accepts.
    template<class Matches> std::optional<Slot> find(std::uint32_t hash, Matches matches) const
    {
        if (buckets_.empty())
            return std::nullopt;
        const std::uint32_t tag = tagOf(hash);
        std::size_t b = homeOf(tag);
        // Removals can leave overflow marks on every bucket; one round is the most a lookup needs.
        for (std::size_t probed = 0; probed < buckets_.size(); ++probed, b = nextOf(b)) {
            const Bucket& bucket = buckets_[b];
            for (unsigned lanes = lanesHolding(bucket, tag); lanes != 0; lanes &= lanes - 1) {
                const unsigned lane = static_cast<unsigned>(__builtin_ctz(lanes));
                if (matches(bucket.entries[lane]))
                    return Slot {b, lane};
            }
            if (bucket.overflow == 0)
                break;
        }
        return std::nullopt;
    }

    // Starts fetching the bucket where a lookup of `hash` begins, for a caller that knows its
    // next keys ahead of their lookups.
    void prefetch(std::uint32_t hash) const
    {
        if (!buckets_.empty())
            prefetchCacheLine(&buckets_[homeOf(tagOf(hash))]);
    }

    std::uint32_t entryAt(Slot slot) const { return buckets_[slot.bucket].entries[slot.lane]; }
    void setEntry(Slot slot, std::uint32_t entry) { buckets_[slot.bucket].entries[slot.lane] = entry; }
    // Adds an entry whose key the index does not hold yet.
    void insert(std::uint32_t hash, std::uint32_t entry);
    void erase(Slot slot);
    void clear();

private:
    static constexpr unsigned kLanes = 7;
    // Entries per bucket before the table grows: about 70 % of the lanes.
    static constexpr std::size_t kMaxFill = 5;

    // A tag is a hash with its lowest bit set, so that 0 marks a free lane.
    struct alignas(64) Bucket {
        std::uint32_t tags[kLanes];
        // How many entries whose probe passed over this bucket, full at the time, are held
        // further on; a lookup that misses here goes on only when there are any.
        std::uint32_t overflow;
        std::uint32_t entries[kLanes];
    };
    static_assert(offsetof(Bucket, overflow) == sizeof(Bucket::tags), "the tags and the count fill 32 bytes");

    static std::uint32_t tagOf(std::uint32_t hash) { return hash | 1u; }
    std::size_t homeOf(std::uint32_t tag) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(tag) * buckets_.size()) >> 32);
    }
    std::size_t nextOf(std::size_t bucket) const { return bucket + 1 == buckets_.size() ? 0 : bucket + 1; }
    // One bit per lane whose tag is `tag`.
    static unsigned lanesHolding(const Bucket& bucket, std::uint32_t tag)
    {
#if defined(__SSE2__)
        // Two vector compares instead of seven scalar ones; the second load takes in the
        // overflow count, whose bit the mask drops.
        const __m128i wanted = _mm_set1_epi32(static_cast<int>(tag));
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(&bucket.tags[0]));
        const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(&bucket.tags[4]));
        const unsigned lowLanes
            = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, wanted))));
        const unsigned highLanes
            = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, wanted))));
        return (lowLanes | highLanes << 4) & ((1u << kLanes) - 1);
#else
        unsigned lanes = 0;
        for (unsigned lane = 0; lane < kLanes; ++lane)
            lanes |= static_cast<unsigned>(bucket.tags[lane] == tag) << lane;
        return lanes;
#endif
    }
    void place(std::uint32_t tag, std::uint32_t entry);
    void grow();

    std::vector<Bucket> buckets_;
    std::size_t size_ = 0;
    unsigned growth_ = 2;
};

} // namespace tessaly

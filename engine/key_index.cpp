/*
 * Maps key hashes to entry numbers with open addressing over buckets of seven lanes. insert grows
 * the table before it holds more than kMaxFill entries per bucket. place fills the first free lane
 * from the tag's home bucket on and counts overflow in each full bucket it passes. erase undoes
 * those counts, which lets find stop at the first bucket with no overflow.
 */
#include "engine/key_index.h"

#include <algorithm>
#include <utility>

namespace tessaly {

void KeyIndex::insert(std::uint32_t hash, std::uint32_t entry)
{
    // The first insert grows an empty table to 8 buckets.
    if (size_ + 1 > buckets_.size() * kMaxFill)
        grow();
    place(tagOf(hash), entry);
    ++size_;
}

void KeyIndex::erase(Slot slot)
{
    Bucket& bucket = buckets_[slot.bucket];
    // Retraces place's probe from the home bucket to the slot, decrementing the overflow counts it
    // added.
    for (std::size_t b = homeOf(bucket.tags[slot.lane]); b != slot.bucket; b = nextOf(b))
        --buckets_[b].overflow;
    bucket.tags[slot.lane] = 0;
    bucket.entries[slot.lane] = 0;
    --size_;
}

void KeyIndex::clear()
{
    // A fresh vector releases the memory as well.
    buckets_ = std::vector<Bucket>();
    size_ = 0;
}

void KeyIndex::place(std::uint32_t tag, std::uint32_t entry)
{
    for (std::size_t b = homeOf(tag);; b = nextOf(b)) {
        Bucket& bucket = buckets_[b];
        const unsigned freeLanes = lanesHolding(bucket, 0);
        if (freeLanes != 0) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(freeLanes));
            bucket.tags[lane] = tag;
            bucket.entries[lane] = entry;
            return;
        }
        ++bucket.overflow;
    }
}

void KeyIndex::grow()
{
    // The new buckets are zeroed, so re-placing every entry rebuilds the overflow counts from
    // nothing.
    std::vector<Bucket> old
        = std::exchange(buckets_, std::vector<Bucket>(std::max<std::size_t>(8, buckets_.size() * growth_)));
    for (const Bucket& bucket : old) {
        for (unsigned lane = 0; lane < kLanes; ++lane) {
            if (bucket.tags[lane] != 0)
                place(bucket.tags[lane], bucket.entries[lane]);
        }
    }
}

} // namespace tessaly

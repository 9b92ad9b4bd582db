#include "cli/first_occurrence_set.h"

#include "engine/ascii_case.h"
#include "engine/prefetch.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tessaly::cli {
namespace {

// How far ahead of its use a key's bucket, then its candidate entries, then their texts are
// fetched: each stage finds in the cache what the stage before asked for.
constexpr std::size_t kBucketLead = 16;
constexpr std::size_t kEntryLead = 8;
constexpr std::size_t kTextLead = 4;

} // namespace

struct FirstOccurrenceSet::Shard {
    std::mutex mutex;
    // A run's set often grows to hundreds of thousands of keys.
    KeyIndex index {4};
    BulkArray<Entry> entries;
};

// One call's batch, with what it is worked out into.
struct FirstOccurrenceSet::Batch {
    std::span<const Address> addresses;
    std::span<const std::uint32_t> hashes;
    std::vector<const Entry*>& first;
    BulkMemory& memory;
};

FirstOccurrenceSet::FirstOccurrenceSet()
{
    shards_.reserve(kShards);
    for (std::size_t i = 0; i < kShards; ++i)
        shards_.push_back(std::make_unique<Shard>());
}

FirstOccurrenceSet::~FirstOccurrenceSet() = default;

void FirstOccurrenceSet::add(
    std::span<const Address> addresses, std::vector<const Entry*>& first, BulkMemory& memory)
{
    first.assign(addresses.size(), nullptr);
    // The batch's members in shard order, each shard's in batch order, so that a key met
    // twice in one batch keeps its earlier occurrence.
    thread_local std::vector<std::uint32_t> hashes;
    thread_local std::vector<std::uint32_t> members;
    std::size_t starts[kShards + 1] = {};
    hashes.resize(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        hashes[i] = caseFoldedHash(addresses[i].text);
        ++starts[shardOf(hashes[i]) + 1];
    }
    for (std::size_t s = 0; s < kShards; ++s)
        starts[s + 1] += starts[s];
    members.resize(addresses.size());
    std::size_t fill[kShards];
    std::copy(starts, starts + kShards, fill);
    for (std::size_t i = 0; i < addresses.size(); ++i)
        members[fill[shardOf(hashes[i])]++] = static_cast<std::uint32_t>(i);

    const Batch batch {addresses, hashes, first, memory};
    const auto membersOf = [&](std::size_t s) {
        return std::span<const std::uint32_t>(members.data() + starts[s], starts[s + 1] - starts[s]);
    };
    // Shards whose lock is free are taken first; another thread's shard is waited for only
    // when nothing else is left.
    std::vector<std::size_t> waiting;
    for (std::size_t s = 0; s < kShards; ++s) {
        if (starts[s] == starts[s + 1])
            continue;
        std::unique_lock lock(shards_[s]->mutex, std::try_to_lock);
        if (lock.owns_lock())
            addToShard(*shards_[s], batch, membersOf(s));
        else
            waiting.push_back(s);
    }
    for (const std::size_t s : waiting) {
        std::lock_guard lock(shards_[s]->mutex);
        addToShard(*shards_[s], batch, membersOf(s));
    }
}

void FirstOccurrenceSet::addToShard(Shard& shard, const Batch& batch, std::span<const std::uint32_t> members)
{
    const auto fetchEntries = [&](std::uint32_t hash) {
        shard.index.find(hash, [&](std::uint32_t entry) {
            prefetchCacheLine(&shard.entries[entry]);
            return false;
        });
    };
    const auto fetchTexts = [&](std::uint32_t hash) {
        shard.index.find(hash, [&](std::uint32_t entry) {
            prefetchCacheLine(shard.entries[entry].data);
            return false;
        });
    };
    const std::span<const std::uint32_t> hashes = batch.hashes;
    for (std::size_t j = 0; j < std::min(kBucketLead, members.size()); ++j)
        shard.index.prefetch(hashes[members[j]]);
    for (std::size_t j = 0; j < members.size(); ++j) {
        if (j + kBucketLead < members.size())
            shard.index.prefetch(hashes[members[j + kBucketLead]]);
        if (j + kEntryLead < members.size())
            fetchEntries(hashes[members[j + kEntryLead]]);
        if (j + kTextLead < members.size())
            fetchTexts(hashes[members[j + kTextLead]]);

        const std::uint32_t i = members[j];
        const Address& address = batch.addresses[i];
        const std::uint32_t hash = hashes[i];
        // Keys compare without regard to case, so any spelling of the key serves.
        const auto sameKey = [&](std::uint32_t entry) {
            return equalIgnoringAsciiCase(address.text, shard.entries[entry].text());
        };
        if (const std::optional<KeyIndex::Slot> slot = shard.index.find(hash, sameKey)) {
            Entry& entry = shard.entries[shard.index.entryAt(*slot)];
            if (address.at < entry.first) {
                entry.data = batch.memory.copy(address.text.data(), address.text.size());
                entry.size = address.text.size();
                entry.first = address.at;
                batch.first[i] = &entry;
            }
            continue;
        }
        if (shard.entries.size() >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("too many distinct addresses");
        const char* text = batch.memory.copy(address.text.data(), address.text.size());
        const auto number = static_cast<std::uint32_t>(shard.entries.size());
        batch.first[i] = &shard.entries.append({text, address.text.size(), address.at}, batch.memory);
        shard.index.insert(hash, number);
    }
}

} // namespace tessaly::cli

#pragma once

#include "cli/bulk_memory.h"
#include "engine/key_index.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace tessaly::cli {

// Where an address was met: its document's place in the run, then its place among that
// document's addresses. Earlier places compare less.
struct Occurrence {
    std::uint64_t document = 0;
    std::uint64_t ordinal = 0;
    auto operator<=>(const Occurrence&) const = default;
};

// The distinct addresses of a run whose documents are read by several threads at once, with
// the result list's key rule: letter case is ignored, and the spelling met first is kept. As
// documents finish out of order, an address may arrive before its first occurrence does;
// that occurrence then takes the entry over, with its own spelling.
//
// The keys are spread over shards by their hash, each with its own lock, so that the threads
// rarely meet. Each thread hands in its addresses in batches, which are sorted by shard: one
// lock per shard and batch, and time to fetch the table's cache lines ahead of their use.
class FirstOccurrenceSet {
public:
    struct Address {
        std::string_view text;
        Occurrence at;
    };

    // A key's first occurrence so far, with its spelling there. Entries never move.
    struct Entry {
        const char* data;
        std::size_t size;
        Occurrence first;

        std::string_view text() const { return {data, size}; }
    };

    FirstOccurrenceSet();
    ~FirstOccurrenceSet();
    FirstOccurrenceSet(const FirstOccurrenceSet&) = delete;
    FirstOccurrenceSet& operator=(const FirstOccurrenceSet&) = delete;

    // Adds a batch; any thread may call it at any time, each with its own `memory`, which
    // must last as long as the set. When `batch[i]` is now its key's first occurrence,
    // `first[i]` is its key's entry; otherwise null. An entry may be taken over by another
    // thread at any time, so it is read only once every thread is done: it still holds
    // `batch[i]` unless an earlier occurrence took it over. Each document's occurrences of
    // a key must arrive in their order, so a document is first for a key at most once.
    void add(std::span<const Address> batch, std::vector<const Entry*>& first, BulkMemory& memory);

private:
    struct Shard;
    static constexpr unsigned kShardBits = 6;
    static constexpr std::size_t kShards = std::size_t {1} << kShardBits;

    // The bucket of a key within its shard is taken from the hash's high bits.
    static std::size_t shardOf(std::uint32_t hash) { return (hash >> 1) & (kShards - 1); }
    struct Batch;
    static void addToShard(Shard& shard, const Batch& batch, std::span<const std::uint32_t> members);

    std::vector<std::unique_ptr<Shard>> shards_;
};

} // namespace tessaly::cli

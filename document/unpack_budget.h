#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace tessaly {

// How much a document may unpack: archives, compressed files and the documents inside them.
struct UnpackLimits {
    // Bytes unpacked in all, over every archive and compressed file inside one top-level document.
    std::uint64_t maxUnpackedBytes = std::uint64_t {1} << 30; // 1 GiB
    // Members of one archive.
    std::uint64_t maxMembers = 100'000;
    // Documents inside documents (archive members, mail attachments) are followed this deep.
    int maxDepth = 8;
    // Bytes unpacked per byte of the top-level document, once more than kRatioFloor are unpacked.
    std::uint64_t maxRatio = 100;
};

// Below this many unpacked bytes the compression ratio is not checked: small files of repeated
// text compress far better than a large one would.
inline constexpr std::uint64_t kRatioFloor = std::uint64_t {16} << 20;

// The unpacking budget of one top-level document, held by the load that started with it and drawn
// from by every archive and attachment inside it, from any thread. Once spent, it stays spent: a
// bomb found anywhere ends the reading of everything after it.
class UnpackBudget {
public:
    explicit UnpackBudget(UnpackLimits limits = {})
        : limits_(limits)
    {
    }
    UnpackBudget(const UnpackBudget&) = delete;
    UnpackBudget& operator=(const UnpackBudget&) = delete;

    const UnpackLimits& limits() const { return limits_; }

    // The top-level document's own bytes, read so far: the ratio is measured against them.
    void addPacked(std::uint64_t bytes) { packed_.fetch_add(bytes, std::memory_order_relaxed); }

    // Takes `bytes` more unpacked bytes; false, with the reason kept, once a limit is passed.
    bool take(std::uint64_t bytes)
    {
        if (spent_.load(std::memory_order_relaxed))
            return false;
        const std::uint64_t used = unpacked_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        if (used > limits_.maxUnpackedBytes)
            return spend("the unpacked size passed the limit of " + sizeText(limits_.maxUnpackedBytes)
                + " for one document");
        const std::uint64_t packed = packed_.load(std::memory_order_relaxed);
        if (used > kRatioFloor && limits_.maxRatio != 0 && used / limits_.maxRatio > packed)
            return spend("the unpacked size passed " + std::to_string(limits_.maxRatio)
                + " times the document's own size (a compression bomb?)");
        return true;
    }

    // Spends the budget for a reason of the caller's (too many members, say).
    bool spend(std::string reason)
    {
        const std::lock_guard lock(mutex_);
        if (!spent_.load(std::memory_order_relaxed)) {
            reason_ = std::move(reason);
            spent_.store(true, std::memory_order_relaxed);
        }
        return false;
    }

    bool spent() const { return spent_.load(std::memory_order_relaxed); }
    // Why the budget was spent; empty while it is not.
    std::string reason() const
    {
        const std::lock_guard lock(mutex_);
        return reason_;
    }
    std::uint64_t unpacked() const { return unpacked_.load(std::memory_order_relaxed); }

private:
    static std::string sizeText(std::uint64_t bytes)
    {
        if (bytes % (std::uint64_t {1} << 30) == 0)
            return std::to_string(bytes >> 30) + " GiB";
        if (bytes % (std::uint64_t {1} << 20) == 0)
            return std::to_string(bytes >> 20) + " MiB";
        return std::to_string(bytes) + " bytes";
    }

    UnpackLimits limits_;
    std::atomic<std::uint64_t> unpacked_ {0};
    std::atomic<std::uint64_t> packed_ {0};
    std::atomic<bool> spent_ {false};
    mutable std::mutex mutex_;
    std::string reason_;
};

} // namespace tessaly

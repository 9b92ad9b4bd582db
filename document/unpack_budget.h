#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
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

// Grants of unpacking from a budget held elsewhere: given what is wanted, the bytes granted (fewer
// when less is left), or 0 with the reason the budget is spent.
using UnpackGrants = std::function<std::uint64_t(std::uint64_t wanted, std::string& reason)>;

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
        if (grants_)
            return takeGranted(bytes);
        if (std::optional<std::string> over
            = overLimit(used, packed_.load(std::memory_order_relaxed), limits_))
            return spend(std::move(*over));
        return true;
    }

    // From now on draws from a budget held elsewhere, in grants, instead of checking the limits.
    void drawFrom(UnpackGrants grants) { grants_ = std::move(grants); }

    // Why `used` bytes unpacked from a document of `packed` bytes pass `limits`; std::nullopt
    // when they do not.
    static std::optional<std::string> overLimit(
        std::uint64_t used, std::uint64_t packed, const UnpackLimits& limits)
    {
        if (used > limits.maxUnpackedBytes)
            return "the unpacked size passed the limit of " + sizeText(limits.maxUnpackedBytes)
                + " for one document";
        if (used > kRatioFloor && limits.maxRatio != 0 && used / limits.maxRatio > packed)
            return "the unpacked size passed " + std::to_string(limits.maxRatio)
                + " times the document's own size (a compression bomb?)";
        return std::nullopt;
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
    // Asked in grants this large, so that the holder is asked seldom.
    static constexpr std::uint64_t kGrant = std::uint64_t {4} << 20;

    bool takeGranted(std::uint64_t bytes)
    {
        std::string reason;
        {
            const std::lock_guard lock(grantMutex_);
            while (granted_ < bytes) {
                const std::uint64_t more = grants_(std::max(bytes - granted_, kGrant), reason);
                if (more == 0)
                    break;
                granted_ += more;
            }
            if (granted_ >= bytes) {
                granted_ -= bytes;
                return true;
            }
        }
        return spend(reason.empty() ? "the unpacking budget is spent" : std::move(reason));
    }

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
    UnpackGrants grants_;
    std::mutex grantMutex_;
    std::uint64_t granted_ = 0; // granted and not yet taken
};

} // namespace tessaly

#include "cli/bulk_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace tessaly::cli {
namespace {

constexpr std::size_t kHugePage = std::size_t {2} << 20;
constexpr std::size_t kFirstRegion = kHugePage;
constexpr std::size_t kLargestRegion = std::size_t {64} << 20;

std::size_t roundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

BulkMemory::~BulkMemory()
{
    for (const auto& [start, size] : regions_)
        ::munmap(start, size);
}

void* BulkMemory::take(std::size_t size, std::size_t alignment)
{
    std::size_t skip = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(free_) & (alignment - 1));
    if (free_ == nullptr || skip + size > left_) {
        addRegion(size);
        skip = 0; // regions start on a huge-page boundary
    }
    char* piece = free_ + skip;
    free_ = piece + size;
    left_ -= skip + size;
    return piece;
}

const char* BulkMemory::copy(const char* bytes, std::size_t size)
{
    char* stored = static_cast<char*>(take(size, 1));
    std::memcpy(stored, bytes, size);
    return stored;
}

// Regions double in size up to a limit, so that a small run maps little and a large one
// maps rarely. Each starts on a huge-page boundary, which is what lets the kernel use one.
void BulkMemory::addRegion(std::size_t atLeast)
{
    nextRegionSize_ = std::clamp(nextRegionSize_ * 2, kFirstRegion, kLargestRegion);
    const std::size_t usable = std::max(nextRegionSize_, roundUp(atLeast, kHugePage));
    const std::size_t mapped = usable + kHugePage;
    regions_.reserve(regions_.size() + 1);
    void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    regions_.emplace_back(start, mapped);
    char* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    // Only a request: where huge pages are off, the region works with ordinary ones.
    ::madvise(aligned, usable, MADV_HUGEPAGE);
    free_ = aligned;
    left_ = usable;
}

} // namespace tessaly::cli

#include "cli/bulk_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace tessaly::cli {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kFirstRegion = std::size_t {2} << 20;
constexpr std::size_t kLargestRegion = std::size_t {64} << 20;
// Memory is made ready this much at a time, ahead of its use.
constexpr std::size_t kReadyStep = std::size_t {256} << 10;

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
        skip = 0; // regions start on a page boundary
    }
    char* piece = free_ + skip;
    free_ = piece + size;
    left_ -= skip + size;
    if (free_ > ready_)
        makeReady();
    return piece;
}

const char* BulkMemory::copy(const char* bytes, std::size_t size)
{
    char* stored = static_cast<char*>(take(size, 1));
    std::memcpy(stored, bytes, size);
    return stored;
}

// Regions double in size up to a limit, so that a small run maps little and a large one
// maps rarely.
void BulkMemory::addRegion(std::size_t atLeast)
{
    nextRegionSize_ = std::clamp(nextRegionSize_ * 2, kFirstRegion, kLargestRegion);
    const std::size_t size = std::max(nextRegionSize_, roundUp(atLeast, kPage));
    regions_.reserve(regions_.size() + 1);
    void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    regions_.emplace_back(start, size);
    free_ = static_cast<char*>(start);
    left_ = size;
    ready_ = free_;
}

// Has the kernel back the pieces just handed out and the next step with pages in one call,
// where touching them would cost a page fault for every 4 KiB; on a virtual machine those
// faults are costly. Huge pages would need fewer faults still, but where the host has taken
// free memory back, each costs far more than the small pages it replaces. A kernel without
// the call (older than Linux 5.14) backs the pages as they are touched.
void BulkMemory::makeReady()
{
    char* const end = free_ + left_;
    char* const target = std::min(end, free_ + kReadyStep);
    const auto pageStart = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(ready_) & ~(kPage - 1));
    ::madvise(pageStart, static_cast<std::size_t>(target - pageStart), MADV_POPULATE_WRITE);
    ready_ = target;
}

} // namespace tessaly::cli

#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace tessaly::cli {

// Memory for a run's data, which grows to tens of megabytes and is freed only when the run
// ends. It is taken from the system in regions, whose pages are backed a few hundred at a
// time ahead of their use: page faults, one for every 4 KiB of a growing table, had
// outweighed the work on the table. Pieces are handed out in order and never given back
// one by one. One thread uses it at a time.
class BulkMemory {
public:
    BulkMemory() = default;
    ~BulkMemory();
    BulkMemory(const BulkMemory&) = delete;
    BulkMemory& operator=(const BulkMemory&) = delete;

    // `size` bytes aligned to `alignment` (a power of two up to the page size), valid while
    // this object lives. Throws std::bad_alloc when the system has no more.
    void* take(std::size_t size, std::size_t alignment);

    // A copy of `bytes`.
    const char* copy(const char* bytes, std::size_t size);

private:
    void addRegion(std::size_t atLeast);
    void makeReady();

    std::vector<std::pair<void*, std::size_t>> regions_; // as mapped, for unmapping
    char* free_ = nullptr;
    std::size_t left_ = 0;
    char* ready_ = nullptr; // where the pages backed ahead of use end
    std::size_t nextRegionSize_ = 0;
};

// A growing array whose elements never move, in pieces taken from a BulkMemory that the
// caller passes to each append; the memory must outlive the array.
template<typename T, std::size_t kPieceBits = 9> class BulkArray {
public:
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return pieces_[i >> kPieceBits][i & kPieceMask]; }
    const T& operator[](std::size_t i) const { return pieces_[i >> kPieceBits][i & kPieceMask]; }

    T& append(const T& value, BulkMemory& memory)
    {
        if ((size_ & kPieceMask) == 0)
            pieces_.push_back(static_cast<T*>(memory.take(sizeof(T) << kPieceBits, alignof(T))));
        T* slot = &pieces_.back()[size_ & kPieceMask];
        ::new (static_cast<void*>(slot)) T(value);
        ++size_;
        return *slot;
    }

private:
    static constexpr std::size_t kPieceMask = (std::size_t {1} << kPieceBits) - 1;

    std::vector<T*> pieces_;
    std::size_t size_ = 0;
};

} // namespace tessaly::cli

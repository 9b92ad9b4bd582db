#pragma once

#include "document/office/zip_local_entries.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A read-only zip archive held in memory, whose entries are read in chunks, so an entry's size never
// has to fit in memory.
class ZipArchive {
public:
    // The archive in `bytes`, which must outlive it, or nullptr when it is not a readable zip archive.
    // An archive whose central directory cannot be read (cut short, say) is read by its local headers:
    // see cutShort.
    static std::unique_ptr<ZipArchive> open(std::string_view bytes);

    // Whether the entries were found by walking the local headers: what followed the damage is lost.
    bool cutShort() const { return archive_ == nullptr; }

    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // The names of the entries, by index.
    const std::vector<std::string>& entryNames() const { return names_; }
    bool contains(std::string_view name) const;

    // The size entry `index` says it has once decompressed; the archive may lie about it.
    std::uint64_t declaredSize(std::size_t index) const;

    enum class ReadResult {
        Complete,
        Stopped,
        Damaged,
        Unsupported // only from inflateUnchecked: a method or encryption left to libzip
    };
    // Passes the decompressed content of entry `index` to `consume` chunk by chunk until it returns false.
    ReadResult read(std::size_t index, const std::function<bool(std::string_view)>& consume) const;
    // The same, with the entry decompressed on a second thread while `consume` works on the chunk before.
    ReadResult readAhead(std::size_t index, const std::function<bool(std::string_view)>& consume) const;
    // The first `limit` bytes of the entry called `name`; empty when there is no such entry.
    std::string readPrefix(std::string_view name, std::size_t limit) const;

private:
    explicit ZipArchive(void* archive);
    ZipArchive(std::string_view bytes, std::vector<LocalZipEntry> entries);

    // Reads a stored or deflated entry without checking its checksum, which it gives in
    // `expectedCrc`, so the check can be done on another thread; Unsupported for other entries.
    ReadResult inflateUnchecked(std::size_t index, const std::function<bool(std::string_view)>& consume,
        std::uint32_t& expectedCrc) const;
    ReadResult readThroughLibrary(
        std::size_t index, const std::function<bool(std::string_view)>& consume) const;
    static std::uint32_t crc32Of(std::uint32_t crc, std::string_view chunk);

    void* archive_ = nullptr; // zip_t, or null for an archive read by its local headers
    std::string_view bytes_;
    std::vector<LocalZipEntry> localEntries_;
    std::vector<std::string> names_;
};

} // namespace tessaly

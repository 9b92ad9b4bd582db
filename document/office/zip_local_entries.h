#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// An entry of a zip archive as its local header describes it.
struct LocalZipEntry {
    std::string name;
    std::uint16_t method = 0; // 0 stored, 8 deflated; others are not read
    bool encrypted = false;
    std::size_t dataOffset = 0; // where the entry's data starts in the archive
    std::size_t dataEnd = 0; // where it ends, or the archive's end when that is not known
    std::uint64_t compressedSize = 0; // as declared; 0 when only a data descriptor after the data has it
    std::uint64_t declaredSize = 0; // decompressed, likewise
    std::uint32_t crc = 0;
    bool sizesKnown = false; // false when the sizes and checksum follow the data
};

// The entries of an archive whose central directory cannot be read (a file cut short, say), found
// by walking the local headers from the start. The walk stops at the first thing that is not a
// local header; an entry whose sizes follow its data ends where the next local header starts.
std::vector<LocalZipEntry> findLocalZipEntries(std::string_view archive);

enum class LocalReadResult { Complete, Stopped, Damaged };

// Passes the decompressed content of a stored or deflated entry to `consume` chunk by chunk until it
// returns false. Data cut short gives what it holds and Damaged, as does a checksum that does not
// match.
LocalReadResult readLocalZipEntry(std::string_view archive, const LocalZipEntry& entry,
    const std::function<bool(std::string_view)>& consume);

} // namespace tessaly

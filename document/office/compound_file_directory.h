#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class CompoundEntryType : std::uint8_t { Storage = 1, Stream = 2, Root = 5 };

// One entry of a compound file's directory. The name keeps its UTF-16 code units.
struct CompoundEntry {
    std::u16string name;
    CompoundEntryType type;
};

// The used entries of the directory of an OLE2 compound file (legacy Word and Excel files,
// encrypted Office Open XML packages), found through the header, the sector allocation table
// and the directory's sector chain. std::nullopt when the header is not one of a compound file.
// A chain that leaves the file or loops ends the directory there.
std::optional<std::vector<CompoundEntry>> compoundFileDirectory(std::string_view bytes);

// True when the directory holds a stream named `name` (ASCII, compared without regard to
// case, as the format compares names).
bool hasCompoundFileStream(const std::vector<CompoundEntry>& directory, std::string_view name);

} // namespace tessaly

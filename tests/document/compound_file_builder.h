#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::testing {

// A small compound file with 512-byte sectors. Sector 0 holds the allocation table; the
// directory (four entries a sector, the root entry first) and the data take turns after it,
// so the directory can only be read by following its chain through the table.
struct BuiltEntry {
    std::string name; // ASCII
    std::uint8_t type; // 1 storage, 2 stream, 5 root
};

inline std::string compoundFile(const std::vector<BuiltEntry>& entries, std::string_view data = {})
{
    constexpr std::size_t kSector = 512;
    constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    constexpr std::uint32_t kFree = 0xFFFFFFFF;
    const auto put32 = [](std::string& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    const auto put16 = [](std::string& out, std::size_t at, std::uint16_t value) {
        out[at] = static_cast<char>(value & 0xFF);
        out[at + 1] = static_cast<char>(value >> 8);
    };

    std::vector<BuiltEntry> all = {{"Root Entry", 5}};
    all.insert(all.end(), entries.begin(), entries.end());
    const std::size_t directorySectors = (all.size() + 3) / 4;
    const std::size_t dataSectors = std::max<std::size_t>(1, (data.size() + kSector - 1) / kSector);
    const std::size_t turns = std::max(directorySectors, dataSectors);

    std::string header(kSector, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1); // one FAT sector
    put32(header, 0x30, 1); // the directory starts in sector 1
    put32(header, 0x38, 4096);
    put32(header, 0x3C, kEnd);
    put32(header, 0x44, kEnd);
    for (std::size_t slot = 0; slot < 109; ++slot)
        put32(header, 0x4C + 4 * slot, slot == 0 ? 0 : kFree);

    // Directory sector k is sector 1 + 2k, data sector k is sector 2 + 2k.
    std::string fat(kSector, '\0');
    for (std::size_t slot = 0; slot < kSector / 4; ++slot)
        put32(fat, 4 * slot, kFree);
    put32(fat, 0, 0xFFFFFFFD);
    for (std::size_t k = 0; k < directorySectors; ++k)
        put32(fat, 4 * (1 + 2 * k), k + 1 < directorySectors ? static_cast<std::uint32_t>(3 + 2 * k) : kEnd);
    for (std::size_t k = 0; k < dataSectors; ++k)
        put32(fat, 4 * (2 + 2 * k), k + 1 < dataSectors ? static_cast<std::uint32_t>(4 + 2 * k) : kEnd);

    std::string file = header + fat;
    for (std::size_t k = 0; k < turns; ++k) {
        std::string directory(kSector, '\0');
        for (std::size_t i = 0; i < 4 && 4 * k + i < all.size(); ++i) {
            const BuiltEntry& entry = all[4 * k + i];
            const std::size_t at = 128 * i;
            for (std::size_t c = 0; c < entry.name.size(); ++c)
                directory[at + 2 * c] = entry.name[c];
            put16(directory, at + 0x40, static_cast<std::uint16_t>(2 * entry.name.size() + 2));
            directory[at + 0x42] = static_cast<char>(entry.type);
            for (std::size_t link = 0x44; link < 0x50; link += 4)
                put32(directory, at + link, kFree);
        }
        std::string chunk(kSector, '\0');
        if (k * kSector < data.size())
            chunk.replace(0, std::min(kSector, data.size() - k * kSector), data.substr(k * kSector, kSector));
        file += directory + chunk;
    }
    return file;
}

// ASCII text as UTF-16LE, the way Word stores it.
inline std::string utf16(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace tessaly::testing

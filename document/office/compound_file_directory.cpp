/*
 * Lists the entries of a compound file's directory, the store of named streams and storages inside
 * files with the eight-byte signature. The header gives the sector size and where the FAT's own
 * sectors are listed; those sectors are read into CompoundFile's table, which links each sector to
 * the next, and the directory's chain is then walked and parsed 128 bytes at a time. Every chain
 * walk stops after as many steps as the file has sectors, so a chain that loops back ends.
 * hasCompoundFileStream then looks for a stream by name, ignoring ASCII case.
 */
#include "document/office/compound_file_directory.h"

#include <algorithm>

namespace tessaly {
namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kNameBytes = 64;
constexpr std::size_t kHeaderFatSlots = 109;
// Sector numbers above this are markers: free, end of chain, FAT or DIFAT sector.
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFA;

std::uint32_t read32(std::string_view bytes, std::size_t at)
{
    // Out of range reads give 0xFFFFFFFF, a marker above kLastRegularSector, so chains built from
    // them end.
    if (at + 4 > bytes.size())
        return 0xFFFFFFFF;
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Callers keep `at + 1` inside the bytes.
std::uint16_t read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

class CompoundFile {
public:
    CompoundFile(std::string_view bytes, std::size_t sectorSize)
        : bytes_(bytes)
        , sectorSize_(sectorSize)
        , sectorCount_(bytes.size() / sectorSize)
    {
    }

    std::size_t sectorCount() const { return sectorCount_; }
    std::size_t slotsPerSector() const { return sectorSize_ / 4; }

    // The sector's bytes, shorter at the end of a truncated file; empty beyond it.
    std::string_view sector(std::uint32_t number) const
    {
        // Sector n begins one sector after the file's start, past the header: with 512-byte
        // sectors sector 3 starts at 2048. The number is widened before adding 1 so it cannot
        // wrap.
        const std::size_t offset = (static_cast<std::size_t>(number) + 1) * sectorSize_;
        if (number > kLastRegularSector || offset >= bytes_.size())
            return {};
        return bytes_.substr(offset, sectorSize_);
    }

    void readFat(const std::vector<std::uint32_t>& fatSectors)
    {
        // Entry i of fat_ is the number of the sector after sector i, the FAT sectors read in the
        // order listed.
        for (const std::uint32_t number : fatSectors) {
            const std::string_view slots = sector(number);
            for (std::size_t at = 0; at + 4 <= slots.size(); at += 4)
                fat_.push_back(read32(slots, at));
        }
    }

    std::uint32_t next(std::uint32_t number) const
    {
        // A sector beyond the table gives a marker, ending the chain.
        return number < fat_.size() ? fat_[number] : 0xFFFFFFFE;
    }

private:
    std::string_view bytes_;
    std::size_t sectorSize_;
    std::size_t sectorCount_;
    std::vector<std::uint32_t> fat_;
};

// The FAT's own sectors: the first ones listed in the header, the rest in the DIFAT chain.
std::vector<std::uint32_t> fatSectors(std::string_view bytes, const CompoundFile& file)
{
    // The header's count is capped at the file's sector count, so an inflated count cannot drive
    // the loops below.
    const std::size_t wanted = std::min<std::size_t>(read32(bytes, 0x2C), file.sectorCount());
    std::vector<std::uint32_t> sectors;
    // The 109 header slots at 0x4C end exactly at byte 512; the first marker ends them.
    for (std::size_t slot = 0; slot < kHeaderFatSlots && sectors.size() < wanted; ++slot) {
        const std::uint32_t number = read32(bytes, 0x4C + 4 * slot);
        if (number > kLastRegularSector)
            break;
        sectors.push_back(number);
    }
    std::uint32_t difat = read32(bytes, 0x44);
    for (std::size_t visited = 0;
         sectors.size() < wanted && difat <= kLastRegularSector && visited < file.sectorCount(); ++visited) {
        const std::string_view slots = file.sector(difat);
        if (slots.size() < 4 * file.slotsPerSector())
            break;
        // All slots but the last list FAT sectors; the last links to the next DIFAT sector, so
        // 512-byte sectors give 127 numbers each.
        for (std::size_t slot = 0; slot + 1 < file.slotsPerSector() && sectors.size() < wanted; ++slot) {
            const std::uint32_t number = read32(slots, 4 * slot);
            if (number <= kLastRegularSector)
                sectors.push_back(number);
        }
        difat = read32(slots, 4 * (file.slotsPerSector() - 1));
    }
    return sectors;
}

void readEntries(std::string_view sector, std::vector<CompoundEntry>& entries)
{
    for (std::size_t at = 0; at + kEntrySize <= sector.size(); at += kEntrySize) {
        const std::uint16_t nameBytes = read16(sector, at + kNameBytes);
        const auto type = static_cast<unsigned char>(sector[at + kNameBytes + 2]);
        // Only types 1, 2 and 5 with 2 to 64 name bytes count.
        if (nameBytes < 2 || nameBytes > kNameBytes || (type != 1 && type != 2 && type != 5))
            continue; // unused, or not an entry at all
        std::u16string name;
        // The byte count includes the terminator: a name of 8 characters has 18 bytes, 9 units, of
        // which 8 are copied.
        for (std::size_t unit = 0; unit + 1 < nameBytes / 2u; ++unit)
            name.push_back(static_cast<char16_t>(read16(sector, at + 2 * unit)));
        entries.push_back({std::move(name), static_cast<CompoundEntryType>(type)});
    }
}

} // namespace

std::optional<std::vector<CompoundEntry>> compoundFileDirectory(std::string_view bytes)
{
    if (bytes.size() < kHeaderSize || !bytes.starts_with(kSignature))
        return std::nullopt;
    const std::uint16_t sectorShift = read16(bytes, 0x1E);
    // Only 512- and 4096-byte sectors are accepted.
    if (sectorShift != 9 && sectorShift != 12)
        return std::nullopt;
    CompoundFile file(bytes, std::size_t {1} << sectorShift);
    file.readFat(fatSectors(bytes, file));

    std::vector<CompoundEntry> entries;
    std::uint32_t number = read32(bytes, 0x30);
    for (std::size_t visited = 0; number <= kLastRegularSector && visited < file.sectorCount(); ++visited) {
        readEntries(file.sector(number), entries);
        number = file.next(number);
    }
    return entries;
}

bool hasCompoundFileStream(const std::vector<CompoundEntry>& directory, std::string_view name)
{
    const auto fold = [](char16_t unit) {
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    };
    // Only stream entries match, of equal length; only a to z fold, and the name's bytes are read
    // as unsigned, so "workbook" matches "Workbook".
    return std::any_of(directory.begin(), directory.end(), [&](const CompoundEntry& entry) {
        return entry.type == CompoundEntryType::Stream && entry.name.size() == name.size()
            && std::equal(
                entry.name.begin(), entry.name.end(), name.begin(), [&](char16_t unit, char letter) {
                    return fold(unit) == fold(static_cast<unsigned char>(letter));
                });
    });
}

} // namespace tessaly

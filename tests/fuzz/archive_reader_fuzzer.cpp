// libFuzzer target: archives and compressed files through libarchive, every member read whole.
#include "document/archive/archive_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tessaly::PackedKind kind = tessaly::packedKind(bytes);
    if (kind == tessaly::PackedKind::None)
        kind = tessaly::PackedKind::WholeArchive; // zip, and whatever else libarchive may take
    // A small budget keeps bombs quick while still reaching the limit checks.
    tessaly::UnpackBudget budget(
        {.maxUnpackedBytes = 64 << 20, .maxMembers = 1000, .maxDepth = 8, .maxRatio = 100});
    budget.addPacked(size);
    const tessaly::ArchiveReading reading = tessaly::readArchive(
        {bytes, {}}, kind, budget, [] { return false; },
        [](tessaly::ArchiveMember& member) {
            std::size_t total = 0;
            for (std::string_view block = member.next(); !block.empty(); block = member.next())
                total += block.size();
            if (total > (64u << 20))
                __builtin_trap(); // more than the budget allows
        });
    for (const tessaly::ArchiveProblem& problem : reading.problems)
        if (problem.reason.empty())
            __builtin_trap();
    return 0;
}

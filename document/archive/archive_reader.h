#pragma once

#include "document/archive/packed_kind.h"
#include "document/unpack_budget.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Where an archive's bytes come from: `bytes`, then, when `more` is set, the blocks it returns
// until it returns an empty one (a stream read once: a descriptor, or the member of an enclosing
// archive). Without `more`, `bytes` is the whole archive, which may then be read in any order.
struct ArchiveInput {
    std::string_view bytes;
    std::function<std::string_view()> more;
};

// One member, read as it is unpacked.
class ArchiveMember {
public:
    virtual ~ArchiveMember() = default;
    // The member's path inside the archive, as UTF-8 text: bytes that no character set explains
    // and control characters are shown as U+FFFD. Empty for the one document a compressed file holds.
    virtual const std::string& name() const = 0;
    // The next block of the member's bytes; empty at its end, when it is damaged or once the
    // unpacking budget is spent. The view lasts until the next call.
    virtual std::string_view next() = 0;
};

// A member that could not be read, or where reading stopped; `member` is empty when the archive
// itself is meant.
struct ArchiveProblem {
    std::string member;
    std::string reason;
};

struct ArchiveReading {
    bool recognised = false; // the input is an archive or a compressed file this reader knows
    std::vector<ArchiveProblem> problems;
};

// Calls `visit` with each regular file of the archive, in the archive's order (a compressed
// stream has one, with an empty name); `visit` may read as much of the member as it wants.
// Nothing is written anywhere: names are only text. Unpacking draws from `budget` and stops,
// with a problem naming the member, when it is spent, when the archive holds more members than the
// budget's limit or when `cancelled` returns true. Encrypted members are skipped, each named in a
// problem. Only libarchive's own formats and filters are used, never an external program.
ArchiveReading readArchive(const ArchiveInput& input, PackedKind kind, UnpackBudget& budget,
    const std::function<bool()>& cancelled, const std::function<void(ArchiveMember&)>& visit);

} // namespace tessaly

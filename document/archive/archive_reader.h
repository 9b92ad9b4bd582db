#pragma once

#include "document/unpack_budget.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Where an archive's bytes come from: all of them in memory, or the first of them already read
// and the rest from a descriptor that the caller owns, read once from where it stands.
struct ArchiveInput {
    std::string_view bytes;
    int fd = -1;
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

// Calls `visit` with each regular file of the archive, in the archive's order; `visit` may read as
// much of the member as it wants. Nothing is written anywhere: names are only text. Unpacking
// draws from `budget` and stops, with a problem naming the member, when it is spent, when the
// archive holds more members than the budget's limit or when `cancelled` returns true. Encrypted
// members are skipped, each named in a problem.
ArchiveReading readArchive(const ArchiveInput& input, UnpackBudget& budget,
    const std::function<bool()>& cancelled, const std::function<void(ArchiveMember&)>& visit);

// Whether `bytes`, the start of a file, is a compressed stream (gzip, bzip2, xz, lzma, lzip, zstd,
// compress) or an archive (tar, 7z, cpio, ar, ISO 9660) other than zip, which the caller tells apart
// from office packages itself.
bool looksLikeCompressedStream(std::string_view bytes);
bool looksLikeArchive(std::string_view bytes);

} // namespace tessaly

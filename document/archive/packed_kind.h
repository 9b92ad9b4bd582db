#pragma once

#include <string_view>

namespace tessaly {

// What the start of a file says of it.
enum class PackedKind {
    None,
    CompressedStream, // gzip, bzip2, xz, lzip, zstd, compress: one document, unpacked as it is read
    StreamedArchive, // tar, cpio, ar: read from start to end
    WholeArchive, // 7z, ISO 9660 (and zip, which the caller tells apart from office packages): read whole
};
PackedKind packedKind(std::string_view head);

} // namespace tessaly

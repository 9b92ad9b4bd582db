#pragma once

#include "document/document_text.h"
#include "document/unpack_budget.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaly {

// How far reading an office package may go before it is refused.
struct ArchiveLimits {
    std::uint64_t text = std::uint64_t {1} << 30; // bytes of text produced: 1 GiB
    std::uint64_t unpacked = std::uint64_t {8} << 30; // bytes of content parts decompressed: 8 GiB
    // A package inside another document (an attachment, an archive's member) also draws what it
    // decompresses from the budget of the document it was found in, and stops once it is spent.
    UnpackBudget* budget = nullptr;
};

// The displayed text of an Office Open XML or OpenDocument file (a zip archive): the content parts in
// document order (body, headers, footers, notes, comments; shared strings and sheets; slides), then
// the hyperlink targets; nothing for a zip archive of neither kind. Each part is decompressed and
// parsed as a stream, so memory holds the text and a few chunks, never a whole part. Reading is
// refused once the parts declare or decompress to more than `limits.unpacked` bytes, or produce more
// than `limits.text`. A damaged part keeps the text read before the damage and the other parts are
// still read, with a warning; so does a package cut short, whose parts are found by their local
// headers up to the cut. A damaged document without any text read is an error.
std::optional<DocumentText> officePackageText(std::string_view bytes, const ArchiveLimits& limits = {});

inline constexpr const char* kArchiveDamagedError = "The document is damaged.";
inline constexpr const char* kArchiveDamagedWarning
    = "The document is damaged. The text before the damage was read.";
inline constexpr const char* kArchiveTooLargeError = "The document holds more than 1 GiB of text.";
inline constexpr const char* kArchiveUnpacksTooLargeError
    = "The document expands to more than 8 GiB when unpacked.";

} // namespace tessaly

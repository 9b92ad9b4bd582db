#pragma once

#include "document/document_loader.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaly {

inline constexpr std::uint64_t kMaxArchiveText = std::uint64_t {1} << 30; // 1 GiB

// The displayed text of an Office Open XML or OpenDocument file (a zip archive): the content parts in
// document order (body, headers, footers, notes, comments; shared strings and sheets; slides), then
// the hyperlink targets; nothing for a zip archive of neither kind. Reading stops with an
// error once `maxText` bytes have been decompressed or produced.
std::optional<DocumentText> officePackageText(
    std::string_view bytes, std::uint64_t maxText = kMaxArchiveText);

inline constexpr const char* kArchiveDamagedError = "The document is damaged.";
inline constexpr const char* kArchiveTooLargeError = "The document holds more than 1 GiB of text.";

} // namespace tessaly

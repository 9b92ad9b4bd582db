#pragma once

#include "document/reader_text.h"

#include <functional>
#include <string_view>

namespace tessaly {

// Reads the bytes of a document attached to a message into `out`, as the loader reads a file.
using AttachedDocumentReader = std::function<void(std::string_view bytes, ReaderText& out)>;

// Appends the text a reader sees in the mail message (RFC 5322 and MIME) to `out`: its header fields
// with encoded words decoded, then every text part decoded from its transfer encoding and converted
// from its charset to UTF-8 (HTML parts reduced to their text, uuencoded blocks in plain parts
// decoded), attached messages and nested multiparts in order, and the other parts through
// `readAttachment`.
void appendMessageText(
    std::string_view message, const AttachedDocumentReader& readAttachment, ReaderText& out);

// Said when parts whose boundaries match none of their delimiters, nested within each other, are
// mended only so deep.
inline constexpr const char* kMendingTooDeepWarning
    = "Parts of the message whose boundaries match none of their delimiters were not read: the "
      "damage repeats in parts within parts more often than is mended.";

} // namespace tessaly

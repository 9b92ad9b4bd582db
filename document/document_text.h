#pragma once

#include "document/text_encoding.h"

#include <string>
#include <string_view>
#include <utility>

namespace tessaly {

// A document's plain text, or why it could not be read.
struct DocumentText {
    bool ok = false;
    std::string text; // UTF-8, or the file's own 8-bit bytes
    std::string error; // a reason a message can show, when !ok
    // When ok: what could not be read (a damaged part, decoded text past its limit), for a message
    // shown beside the text; empty when everything was read.
    std::string warning;
    bool cancelled = false; // the caller stopped the load: nothing to tell the user
};

// A document that could not be read, and why.
inline DocumentText documentFailure(std::string reason)
{
    DocumentText result;
    result.error = std::move(reason);
    return result;
}

// Plain text, HTML and anything unrecognised: the bytes as they are, without a UTF-8 byte-order
// mark. The file's own buffer becomes the text, so nothing is copied.
inline DocumentText plainDocumentText(std::string bytes)
{
    if (std::string_view(bytes).starts_with(kUtf8Bom))
        bytes.erase(0, kUtf8Bom.size());
    DocumentText result;
    result.ok = true;
    result.text = std::move(bytes);
    return result;
}

inline constexpr const char* kNoReadableTextError = "The document holds no text that could be read.";

} // namespace tessaly

#pragma once

#include "document/load_options.h"

#include <string>

namespace tessaly {

// A document's plain text, or why it could not be read.
struct DocumentText {
    bool ok = false;
    std::string text; // UTF-8, or the file's own 8-bit bytes
    std::string error; // a reason a message can show, when !ok
    bool cancelled = false; // the caller stopped the load: nothing to tell the user
};

// Reads the file at `path` whole and returns the text a scan reads.
// Pictures and PDF pages without a text layer are read by OCR, as `options` allow.
DocumentText loadDocumentText(const std::string& path, const LoadOptions& options = {});
// The same for a document's bytes read by the caller (from standard input, say).
DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options = {});

inline constexpr const char* kNoReadableTextError = "The document holds no text that could be read.";

} // namespace tessaly

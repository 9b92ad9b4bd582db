#pragma once

#include "document/load_options.h"

#include <string>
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

// Reads the file at `path` whole and returns the text a scan reads. For mail messages, mailboxes and
// web pages that is the file's text followed by the decoded text a reader sees, up to
// `options.maxDecodedText` bytes of it. Pictures and PDF pages without a text layer are read by
// OCR, as `options` allow.
DocumentText loadDocumentText(const std::string& path, const LoadOptions& options = {});
// The same for a document's bytes read by the caller (from standard input, say).
DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options = {});

inline constexpr const char* kDecodedTextTooLargeWarning
    = "The document's decoded text is larger than 1 GiB. Its own text was read whole, its decoded text "
      "(mail parts, attachments, web page text) only up to 1 GiB.";
inline constexpr const char* kDecodedTextOutOfMemoryWarning
    = "There is not enough memory for the document's decoded text. Only its own text was read.";

inline constexpr const char* kNoReadableTextError = "The document holds no text that could be read.";

} // namespace tessaly

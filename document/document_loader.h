#pragma once

#include "document/document_text.h"
#include "document/load_options.h"

#include <string>

namespace tessaly {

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

} // namespace tessaly

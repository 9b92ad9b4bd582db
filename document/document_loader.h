#pragma once

#include <cstdint>
#include <string>

namespace tessaly {

// A document's plain text, or why it could not be read.
struct DocumentText {
    bool ok = false;
    std::string text; // UTF-8, or the file's own 8-bit bytes
    std::string error; // a reason a message can show, when !ok
    // When ok: what could not be read (a damaged part, decoded text past its limit), for a message
    // shown beside the text; empty when everything was read.
    std::string warning;
};

// At most this much decoded text is added to the file's own text of a mail, mailbox or web page.
inline constexpr std::uint64_t kMaxDecodedText = std::uint64_t {1} << 30; // 1 GiB

// Reads the file at `path` whole and returns the text a scan reads. For mail messages, mailboxes and
// web pages that is the file's text followed by the decoded text a reader sees, up to
// `maxDecodedText` bytes of it.
DocumentText loadDocumentText(const std::string& path, std::uint64_t maxDecodedText = kMaxDecodedText);
// The same for a document's bytes read by the caller (from standard input, say).
DocumentText documentTextFromBytes(std::string bytes, std::uint64_t maxDecodedText = kMaxDecodedText);

inline constexpr const char* kDecodedTextTooLargeWarning
    = "The document's decoded text is larger than 1 GiB. Its own text was read whole, its decoded text "
      "(mail parts, attachments, web page text) only up to 1 GiB.";
inline constexpr const char* kDecodedTextOutOfMemoryWarning
    = "There is not enough memory for the document's decoded text. Only its own text was read.";

} // namespace tessaly

#pragma once

#include "document/document_text.h"
#include "document/load_options.h"

#include <string>
#include <string_view>

namespace tessaly {

// Where a load hands its text, part by part: each member of an archive or compressed file is a
// part of its own, named by its path inside, so that a caller can tell where an address was found.
class DocumentTextSink {
public:
    virtual ~DocumentTextSink() = default;
    // The text that follows is that of the part `name`: empty for the document's own text, else the
    // member's path inside the archive, members of members chained with kMemberSeparator
    // ("letters/2019.docx", "inner.tar.gz//notes.txt").
    virtual void beginPart(std::string_view name) = 0;
    // More of the part's text; a long plain-text member comes in several pieces.
    virtual void append(std::string_view text) = 0;
};

// Joins an archive's name and a member's path inside it: "letters.zip//2019/june.docx".
inline constexpr std::string_view kMemberSeparator = "//";

// Reads the file at `path` whole and returns the text a scan reads. For mail messages, mailboxes and
// web pages that is the file's text followed by the decoded text a reader sees, up to
// `options.maxDecodedText` bytes of it. Pictures and PDF pages without a text layer are read by
// OCR, as `options` allow.
DocumentText loadDocumentText(const std::string& path, const LoadOptions& options = {});
// The same for a document's bytes read by the caller (from standard input, say).
DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options = {});

// The same, handing the text to `sink` part by part instead of returning it (the result's text
// stays empty). Archives and compressed files are read member by member, as `options` allow; a
// mailbox, also one inside them, gives its own text and then each message's decoded text as the
// message is read, in the order of the whole text.
DocumentText loadDocumentText(const std::string& path, const LoadOptions& options, DocumentTextSink& sink);
DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options, DocumentTextSink& sink);
// Reads the document whose first bytes, `head`, were already read from `fd`, and the rest from
// `fd`. A compressed stream is unpacked once, as it is read, and its plain-text members reach
// `sink` a block at a time, so that memory stays bounded whatever their size.
DocumentText streamDocumentText(int fd, std::string head, const LoadOptions& options, DocumentTextSink& sink);
// Reads the mailbox in the regular file open at `fd` as documentTextFromBytes would read it into
// `sink`, from the file's start and without holding it: its own text a block at a time, then each
// message's decoded text, holding one message at a time.
DocumentText streamMailboxFile(
    int fd, const LoadOptions& options, DocumentTextSink& sink, std::size_t blockSize = 1 << 20);

inline constexpr const char* kDecodedTextTooLargeWarning
    = "The document's decoded text is larger than 1 GiB. Its own text was read whole, its decoded text "
      "(mail parts, attachments, web page text) only up to 1 GiB.";
inline constexpr const char* kDecodedTextOutOfMemoryWarning
    = "There is not enough memory for the document's decoded text. Only its own text was read.";

} // namespace tessaly

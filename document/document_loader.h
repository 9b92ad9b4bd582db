#pragma once

#include <string>

namespace tessaly {

// A document's plain text, or why it could not be read.
struct DocumentText {
    bool ok = false;
    std::string text; // UTF-8, or the file's own 8-bit bytes
    std::string error; // a reason a message can show, when !ok
    std::string warning; // when ok: what could not be read, for a message shown beside the text
};

// Reads the file at `path` whole and returns the text a scan reads.
DocumentText loadDocumentText(const std::string& path);

} // namespace tessaly

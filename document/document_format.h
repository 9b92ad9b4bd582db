#pragma once

#include <cstddef>
#include <string_view>

namespace tessaly {

// The kinds of file the loader turns into text, told apart by their content.
enum class DocumentFormat {
    PlainText, // anything not recognised
    Utf16LittleEndian,
    Utf16BigEndian,
    Rtf,
    Pdf,
    CompoundFile, // legacy Word, Excel and PowerPoint
    ZipArchive, // Office Open XML, OpenDocument, or another archive
    MailMessage, // a message file, told by its header fields
    Mailbox, // mbox: messages after "From " lines
    Html,
    Picture, // PNG, JPEG, TIFF, BMP, GIF or WebP: its text is read by OCR
};

// Recognises the format by the file's signature, never by its name.
DocumentFormat detectDocumentFormat(std::string_view bytes);

// The format is told from a file's start; every signature lies within this many bytes.
inline constexpr std::size_t kFormatSample = 64 * 1024;

// Whether a file starting with `head` is a compressed file or an archive that is read member by
// member: zip archives that are not office packages are told only from the whole file.
bool looksPacked(std::string_view head);

} // namespace tessaly

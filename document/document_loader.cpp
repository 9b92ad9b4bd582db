#include "document/document_loader.h"

#include "document/document_format.h"
#include "document/file_reader.h"
#include "document/mail/mbox_text.h"
#include "document/mail/mime_message_text.h"
#include "document/ocr/picture_text.h"
#include "document/office/compound_file_text.h"
#include "document/office/office_package_text.h"
#include "document/pdf/pdf_text.h"
#include "document/reader_text.h"
#include "document/rtf/rtf_to_text.h"
#include "document/text_encoding.h"
#include "document/web/html_text.h"

#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

namespace tessaly {
namespace {

DocumentText success(std::string text)
{
    DocumentText result;
    result.ok = true;
    result.text = std::move(text);
    return result;
}

// Plain text, HTML and anything unrecognised: the bytes as they are, without a UTF-8 byte-order mark.
// The file's own buffer becomes the text, so nothing is copied.
DocumentText plainText(std::string bytes)
{
    if (std::string_view(bytes).starts_with(kUtf8Bom))
        bytes.erase(0, kUtf8Bom.size());
    return success(std::move(bytes));
}

constexpr const char* kPasswordProtectedError = "The document is protected by a password.";

// Documents attached to attached documents are followed this deep.
constexpr int kMaxAttachmentDepth = 8;

bool looksLikeText(std::string_view bytes)
{
    return std::memchr(bytes.data(), '\0', std::min<std::size_t>(bytes.size(), 4096)) == nullptr;
}

// Notes what was not read of a document inside another one: all of it, with why, or a part. One
// without text (a picture of a logo) or whose load was cancelled is nothing to tell.
void noteProblem(const DocumentText& inner, ReaderText& out)
{
    if (inner.ok && !inner.warning.empty())
        out.warn(inner.warning);
    else if (!inner.ok && !inner.cancelled && inner.error != kNoReadableTextError)
        out.warn(inner.error, true);
}

// Appends the text of a document found inside another one (an attachment, a uuencoded file).
// `options` are the outer load's, without its progress, which counts the outer document's pages.
void appendAttachedDocument(std::string_view bytes, int depth, const LoadOptions& options, ReaderText& out)
{
    if (depth > kMaxAttachmentDepth || out.full() || options.cancelRequested())
        return;
    const AttachedDocumentReader nested = [depth, &options](std::string_view inner, ReaderText& sink) {
        appendAttachedDocument(inner, depth + 1, options, sink);
    };
    const DocumentFormat format = detectDocumentFormat(bytes);
    switch (format) {
    case DocumentFormat::Rtf:
        out.append(rtfToText(bytes));
        break;
    case DocumentFormat::Pdf: {
        const DocumentText pdf = pdfToText(bytes, options);
        if (pdf.ok)
            out.append(pdf.text);
        noteProblem(pdf, out);
        break;
    }
    case DocumentFormat::Picture: {
        const DocumentText picture = pictureToText(bytes, options);
        if (picture.ok)
            out.append(picture.text);
        noteProblem(picture, out);
        break;
    }
    case DocumentFormat::CompoundFile:
        if (!isEncryptedPackage(bytes))
            out.append(compoundFileText(bytes));
        else
            out.warn(kPasswordProtectedError, true);
        break;
    case DocumentFormat::ZipArchive: {
        const std::optional<DocumentText> package = officePackageText(bytes, {.text = out.room()});
        if (package && package->ok)
            out.append(package->text);
        else if (package && package->error == kArchiveTooLargeError)
            out.markFull();
        if (package && package->error != kArchiveTooLargeError)
            noteProblem(*package, out);
        break;
    }
    case DocumentFormat::Utf16LittleEndian:
    case DocumentFormat::Utf16BigEndian: {
        const std::string text = utf16ToUtf8(
            bytes, format == DocumentFormat::Utf16BigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
        out.append(looksLikeHtml(text) ? htmlText(text, HtmlEncoding::Utf8) : text);
        break;
    }
    case DocumentFormat::MailMessage:
        appendMessageText(bytes, nested, out);
        break;
    case DocumentFormat::Mailbox:
        appendMailboxText(bytes, nested, out);
        break;
    case DocumentFormat::Html:
        out.append(htmlText(bytes));
        break;
    case DocumentFormat::PlainText:
        if (looksLikeText(bytes))
            out.append(bytes.starts_with(kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes);
        break;
    }
    out.lineBreak();
}

// The file's own text followed by the decoded text a reader sees, which `read` gathers from it.
DocumentText withReaderText(std::string text, std::uint64_t maxDecodedText,
    const std::function<void(std::string_view, ReaderText&)>& read)
{
    ReaderText reader(maxDecodedText);
    read(text, reader);
    const bool full = reader.full();
    const std::string problems = reader.warnings();
    const std::string decoded = std::move(reader).take();
    std::string warning = full ? kDecodedTextTooLargeWarning : "";
    try {
        text.reserve(text.size() + 1 + decoded.size());
        text += '\n';
        text += decoded;
    } catch (const std::bad_alloc&) {
        // A large mailbox may leave no room for both texts: the file's own text, which the
        // failed reservation left as it was, is still worth scanning.
        warning = kDecodedTextOutOfMemoryWarning;
    } catch (const std::length_error&) {
        warning = kDecodedTextOutOfMemoryWarning;
    }
    DocumentText result = success(std::move(text));
    result.warning = warning.empty() || problems.empty() ? warning + problems : warning + " " + problems;
    return result;
}

DocumentText convert(std::string bytes, const LoadOptions& options)
{
    LoadOptions attachedOptions = options;
    attachedOptions.progress = nullptr;
    const AttachedDocumentReader attached = [&attachedOptions](std::string_view inner, ReaderText& sink) {
        appendAttachedDocument(inner, 1, attachedOptions, sink);
    };
    const DocumentFormat format = detectDocumentFormat(bytes);
    switch (format) {
    case DocumentFormat::Rtf:
        return success(rtfToText(bytes));
    case DocumentFormat::Pdf: {
        DocumentText pdf = pdfToText(bytes, options);
        // A header found after other bytes may be a plain file that only mentions it.
        if (!pdf.ok && !std::string_view(bytes).starts_with("%PDF-"))
            return plainText(std::move(bytes));
        return pdf;
    }
    case DocumentFormat::CompoundFile:
        if (isEncryptedPackage(bytes))
            return documentFailure(kPasswordProtectedError);
        return success(compoundFileText(bytes));
    case DocumentFormat::ZipArchive: {
        std::optional<DocumentText> package = officePackageText(bytes);
        if (!package)
            break; // another kind of archive: unrecognised
        return std::move(*package);
    }
    case DocumentFormat::Utf16LittleEndian:
    case DocumentFormat::Utf16BigEndian: {
        const ByteOrder order
            = format == DocumentFormat::Utf16BigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        std::string text = utf16ToUtf8(bytes, order);
        if (!looksLikeHtml(text))
            return success(std::move(text));
        return withReaderText(std::move(text), options.maxDecodedText,
            [](std::string_view page, ReaderText& out) { out.append(htmlText(page, HtmlEncoding::Utf8)); });
    }
    // The file's bytes stay the scan's text as they are; what decoding reveals follows them.
    case DocumentFormat::MailMessage:
        return withReaderText(plainText(std::move(bytes)).text, options.maxDecodedText,
            [&](std::string_view message, ReaderText& out) { appendMessageText(message, attached, out); });
    case DocumentFormat::Mailbox:
        return withReaderText(plainText(std::move(bytes)).text, options.maxDecodedText,
            [&](std::string_view mailbox, ReaderText& out) { appendMailboxText(mailbox, attached, out); });
    case DocumentFormat::Html:
        return withReaderText(plainText(std::move(bytes)).text, options.maxDecodedText,
            [](std::string_view page, ReaderText& out) {
                // A page larger than the room left gives more text than fits, or more than the parser takes.
                if (page.size() > out.room())
                    out.markFull();
                else
                    out.append(htmlText(page));
            });
    case DocumentFormat::Picture:
        return pictureToText(bytes, options);
    case DocumentFormat::PlainText:
        break;
    }
    return plainText(std::move(bytes));
}

} // namespace

DocumentText loadDocumentText(const std::string& path, const LoadOptions& options)
{
    FileBytes file = readRegularFile(path);
    if (!file.ok)
        return documentFailure(std::move(file.error));
    return documentTextFromBytes(std::move(file.bytes), options);
}

DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options)
{
    try {
        return convert(std::move(bytes), options);
    } catch (const std::bad_alloc&) {
        return documentFailure(kOutOfMemoryError);
    } catch (const std::length_error&) {
        return documentFailure(kOutOfMemoryError);
    }
}

} // namespace tessaly

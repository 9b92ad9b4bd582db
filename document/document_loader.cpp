#include "document/document_loader.h"

#include "document/compound_file_text.h"
#include "document/document_format.h"
#include "document/file_reader.h"
#include "document/office_package_text.h"
#include "document/pdf_text.h"
#include "document/picture_text.h"
#include "document/rtf_to_text.h"
#include "document/text_encoding.h"

#include <new>
#include <optional>
#include <stdexcept>

namespace tessaly {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

DocumentText failure(std::string reason)
{
    DocumentText result;
    result.error = std::move(reason);
    return result;
}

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

DocumentText convert(std::string bytes, const LoadOptions& options)
{
    switch (detectDocumentFormat(bytes)) {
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
            return failure("The document is protected by a password.");
        return success(compoundFileText(bytes));
    case DocumentFormat::ZipArchive: {
        std::optional<DocumentText> package = officePackageText(bytes);
        if (!package)
            break; // another kind of archive: unrecognised
        return std::move(*package);
    }
    case DocumentFormat::Utf16LittleEndian:
        return success(utf16ToUtf8(bytes, ByteOrder::LittleEndian));
    case DocumentFormat::Utf16BigEndian:
        return success(utf16ToUtf8(bytes, ByteOrder::BigEndian));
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
        return failure(std::move(file.error));
    return documentTextFromBytes(std::move(file.bytes), options);
}

DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options)
{
    try {
        return convert(std::move(bytes), options);
    } catch (const std::bad_alloc&) {
        return failure(kOutOfMemoryError);
    } catch (const std::length_error&) {
        return failure(kOutOfMemoryError);
    }
}

} // namespace tessaly

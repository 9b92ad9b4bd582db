#include "document/document_format.h"

#include "document/html_text.h"
#include "document/mbox_text.h"
#include "document/mime_message_text.h"

#include <algorithm>
#include <cstddef>

namespace tessaly {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kZipSignature = "PK\x03\x04";
// PDF readers accept the header anywhere in the first kilobyte.
constexpr std::size_t kPdfHeaderWindow = 1024;
// Enough of the file to tell UTF-16 text from 8-bit text by its zero bytes.
constexpr std::size_t kUtf16Sample = 4096;

// ASCII text in UTF-16LE has a zero in (nearly) every high byte and (nearly) none in the low bytes.
bool looksLikeUtf16LittleEndian(std::string_view bytes)
{
    const std::size_t pairs = std::min(bytes.size(), kUtf16Sample) / 2;
    if (pairs < 2)
        return false;
    std::size_t zeroHigh = 0;
    std::size_t zeroLow = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        zeroLow += bytes[2 * i] == '\0';
        zeroHigh += bytes[2 * i + 1] == '\0';
    }
    return zeroHigh * 10 >= pairs * 7 && zeroLow * 10 <= pairs;
}

} // namespace

DocumentFormat detectDocumentFormat(std::string_view bytes)
{
    std::string_view content = bytes;
    if (content.starts_with(kUtf8Bom))
        content.remove_prefix(kUtf8Bom.size());
    if (content.starts_with("{\\rtf"))
        return DocumentFormat::Rtf;
    if (bytes.substr(0, kPdfHeaderWindow).find("%PDF-") != std::string_view::npos)
        return DocumentFormat::Pdf;
    if (bytes.starts_with(kCompoundFileSignature))
        return DocumentFormat::CompoundFile;
    if (bytes.starts_with(kZipSignature))
        return DocumentFormat::ZipArchive;
    if (bytes.starts_with("\xFF\xFE"))
        return DocumentFormat::Utf16LittleEndian;
    if (bytes.starts_with("\xFE\xFF"))
        return DocumentFormat::Utf16BigEndian;
    if (looksLikeUtf16LittleEndian(bytes))
        return DocumentFormat::Utf16LittleEndian;
    if (looksLikeMailbox(content))
        return DocumentFormat::Mailbox;
    if (looksLikeMailMessage(content))
        return DocumentFormat::MailMessage;
    if (looksLikeHtml(content))
        return DocumentFormat::Html;
    return DocumentFormat::PlainText;
}

} // namespace tessaly

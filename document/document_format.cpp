#include "document/document_format.h"

#include "document/archive/packed_kind.h"
#include "document/mail/mail_signature.h"
#include "document/text_encoding.h"
#include "document/web/html_signature.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace tessaly {
namespace {

constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kZipSignature = "PK\x03\x04";
// PDF readers accept the header anywhere in the first kilobyte.
constexpr std::size_t kPdfHeaderWindow = 1024;
// BMP headers name one of these sizes for the block that follows the 14-byte file header.
constexpr std::uint32_t kBmpInfoHeaderSizes[] = {12, 40, 52, 56, 64, 108, 124};
// Enough of the file to tell UTF-16 text from 8-bit text by its zero bytes.
constexpr std::size_t kUtf16Sample = 4096;

// ASCII text in UTF-16LE has a zero in (nearly) every high byte and (nearly) none in the low bytes.
bool looksLikeUtf16LittleEndian(std::string_view bytes)
{
    const std::size_t pairs = std::min(bytes.size(), kUtf16Sample) / 2;
    // Most files hold no zero byte at all, which a vectorised search tells at once.
    if (pairs < 2 || std::memchr(bytes.data(), '\0', pairs * 2) == nullptr)
        return false;
    std::size_t zeroHigh = 0;
    std::size_t zeroLow = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        zeroLow += bytes[2 * i] == '\0';
        zeroHigh += bytes[2 * i + 1] == '\0';
    }
    return zeroHigh * 10 >= pairs * 7 && zeroLow * 10 <= pairs;
}

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// "BM" alone starts many a text file, so the reserved zero bytes and the size of the info header are
// checked as well.
bool isBmp(std::string_view bytes)
{
    if (bytes.size() < 26 || !bytes.starts_with("BM") || littleEndian32(bytes, 6) != 0)
        return false;
    const std::uint32_t infoSize = littleEndian32(bytes, 14);
    return std::find(std::begin(kBmpInfoHeaderSizes), std::end(kBmpInfoHeaderSizes), infoSize)
        != std::end(kBmpInfoHeaderSizes);
}

bool isPicture(std::string_view bytes)
{
    return bytes.starts_with("\x89PNG\r\n\x1A\n") || bytes.starts_with("\xFF\xD8\xFF")
        || bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4))
        || bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")
        || (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") || isBmp(bytes);
}

} // namespace

DocumentFormat detectDocumentFormat(std::string_view bytes)
{
    std::string_view content = bytes;
    if (content.starts_with(kUtf8Bom))
        content.remove_prefix(kUtf8Bom.size());
    if (content.starts_with("{\\rtf"))
        return DocumentFormat::Rtf;
    // A picture's signature is its first bytes, which outweighs a PDF header met later on.
    if (isPicture(bytes))
        return DocumentFormat::Picture;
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

bool looksPacked(std::string_view head)
{
    return packedKind(head) != PackedKind::None;
}

} // namespace tessaly

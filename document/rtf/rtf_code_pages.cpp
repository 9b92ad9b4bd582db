#include "document/rtf/rtf_code_pages.h"

namespace tessaly {
namespace {

// The Windows code page of an RTF character set, or 0 for the ANSI, default and symbol sets, which
// follow the document's code page.
int codePageOfCharacterSet(int characterSet)
{
    switch (characterSet) {
    case 77:
        return 10000; // Macintosh
    case 128:
        return 932; // Japanese
    case 129:
        return 949; // Korean
    case 130:
        return 1361; // Korean (Johab)
    case 134:
        return 936; // Simplified Chinese
    case 136:
        return 950; // Traditional Chinese
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Central European
    case 254:
        return 437; // PC 437
    case 255:
        return 850; // OEM
    default:
        return 0;
    }
}

} // namespace

void RtfCodePages::setDocumentCodePage(int codePage, std::string& out)
{
    flush(out);
    documentCodePage_ = codePage;
}

void RtfCodePages::setDefaultFont(int font, std::string& out)
{
    flush(out);
    defaultFont_ = font;
}

void RtfCodePages::defineFontCharacterSet(int font, int characterSet)
{
    const int codePage = codePageOfCharacterSet(characterSet);
    if (codePage != 0)
        fontCodePages_[font] = codePage;
}

void RtfCodePages::selectFont(int font, std::string& out)
{
    if (font == font_)
        return;
    flush(out);
    font_ = font;
}

int RtfCodePages::codePageOf(int font) const
{
    const auto found = fontCodePages_.find(font < 0 ? defaultFont_ : font);
    return found == fontCodePages_.end() ? documentCodePage_ : found->second;
}

void RtfCodePages::decodePending(std::string& out)
{
    const int codePage = codePageOf(font_);
    std::unique_ptr<CodePageDecoder>& decoder = decoders_[codePage];
    if (!decoder)
        decoder = std::make_unique<CodePageDecoder>(codePage);
    decoder->decode(pending_, out);
    pending_.clear();
}

} // namespace tessaly

#pragma once

#include "document/text_encoding.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

// The code pages of an RTF document's 8-bit characters (\'hh): the document's own (\ansicpgN, or the
// one \ansi, \mac, \pc or \pca names), overridden by the character set of the font in use (\fcharsetN
// in the font table). Bytes are gathered and decoded to UTF-8 together, so a double-byte character
// written as two \'hh escapes stays whole.
class RtfCodePages {
public:
    // These two decode the bytes gathered so far into `out` first.
    void setDocumentCodePage(int codePage, std::string& out);
    void setDefaultFont(int font, std::string& out);
    // Records the character set a font table entry names.
    void defineFontCharacterSet(int font, int characterSet);

    // Selects the font that the following bytes are written in; -1 is the default font.
    void selectFont(int font, std::string& out);
    void append(char byte) { pending_.push_back(byte); }
    // Decodes the gathered bytes into `out`.
    void flush(std::string& out)
    {
        if (!pending_.empty())
            decodePending(out);
    }

private:
    int codePageOf(int font) const;
    void decodePending(std::string& out);

    int documentCodePage_ = 1252;
    int defaultFont_ = -1;
    int font_ = -1;
    std::map<int, int> fontCodePages_; // font number -> code page, for fonts that name one
    std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;
    std::string pending_;
};

} // namespace tessaly

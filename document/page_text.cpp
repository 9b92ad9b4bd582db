/*
 * Joins a line ending in a hyphen, ignoring trailing spaces, tabs and a carriage return, to the
 * next line when that line starts with a character isAddressCharacter accepts. The hyphen is kept;
 * the trailing blanks, carriage return and newline are dropped. For example, "a-b- \ncd" becomes
 * "a-b-cd". Every other line is copied whole, with its line ending, and a last line with no
 * newline is copied as it is.
 */
#include "document/page_text.h"

namespace tessaly {

std::string joinHyphenatedLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            out.append(text.substr(lineStart));
            break;
        }
        std::size_t contentEnd = lineEnd;
        if (contentEnd > lineStart && text[contentEnd - 1] == '\r')
            --contentEnd;
        std::size_t lastVisible = contentEnd;
        while (lastVisible > lineStart && (text[lastVisible - 1] == ' ' || text[lastVisible - 1] == '\t'))
            --lastVisible;
        const bool nextStartsAddress = lineEnd + 1 < text.size() && isAddressCharacter(text[lineEnd + 1]);
        if (lastVisible > lineStart && text[lastVisible - 1] == '-' && nextStartsAddress) {
            out.append(text.substr(lineStart, lastVisible - lineStart));
        } else {
            out.append(text.substr(lineStart, lineEnd + 1 - lineStart));
        }
        lineStart = lineEnd + 1;
    }
    return out;
}

} // namespace tessaly

/*
 * Tidies the text OCR read from pages. closeAddressGaps first removes blanks beside an "@" when
 * both sides look like an address, then goes line by line, mending the word that holds each "@".
 * joinOcrPages puts the pages together and passes the result, gaps closed, to joinHyphenatedLines.
 */
#include "document/ocr/ocr_text.h"

#include "document/ocr/ocr_words.h"
#include "document/page_text.h"

namespace tessaly {
namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the address characters at the start of `text` end in a dot and two or more letters.
bool startsWithDomain(std::string_view text)
{
    std::size_t end = 0;
    while (end < text.size() && isAddressCharacter(text[end]))
        ++end;
    // Trailing dots are dropped, so "example.org." is judged as "example.org". The part after the
    // last dot must then be two or more letters: "org" passes, and the "50" of "4.50" fails.
    while (end > 0 && text[end - 1] == '.') // a full stop that ends the sentence
        --end;
    const std::string_view domain = text.substr(0, end);
    const std::size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || domain.size() - dot < 3)
        return false;
    for (char c : domain.substr(dot + 1))
        if (!isLetter(c))
            return false;
    return true;
}

bool isLowerOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Mends the word of each "@" in one line: a leading "|" is the letter l OCR read as a bar, and a
// word split off before it (see endsInSplitLocalPart) is joined to it.
void mendAddressWords(std::string& line)
{
    for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) {
        std::size_t start = line.find_last_of(' ', at);
        start = start == std::string::npos ? 0 : start + 1;
        if (line[start] == '|' && start + 1 < at && isAddressCharacter(line[start + 1]))
            line[start] = 'l';
        // The word must follow exactly one blank and start with a small letter or a digit; a start
        // below 2 leaves no room for a word before it.
        if (start < 2 || line[start - 1] != ' ' || !isLowerOrDigit(line[start]))
            continue;
        // Searching back from start - 2 skips the blank at start - 1 and finds where the word
        // before begins.
        std::size_t previous = line.find_last_of(' ', start - 2);
        previous = previous == std::string::npos ? 0 : previous + 1;
        if (endsInSplitLocalPart(std::string_view(line).substr(previous, start - 1 - previous))) {
            line.erase(start - 1, 1);
            // Erasing the blank moved the "@" one place left; at follows it, so the next search
            // starts just past it.
            --at;
        }
    }
}

} // namespace

std::string closeAddressGaps(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        std::size_t before = at;
        while (before > copied && text[before - 1] == ' ')
            --before;
        std::size_t after = at + 1;
        while (after < text.size() && text[after] == ' ')
            ++after;
        const bool gap = before != at || after != at + 1;
        // Skipped unless there was a blank, some uncopied text before it ends in an address
        // character, and a domain follows.
        if (!gap || before == copied || !isAddressCharacter(text[before - 1])
            || !startsWithDomain(text.substr(after)))
            continue;
        out.append(text.substr(copied, before - copied));
        out.push_back('@');
        copied = after;
        // For "jane.doe @ example.org", before is 8 and after is 11. out gets "jane.doe@", and
        // copying and the next search resume at "example.org".
        at = after - 1;
    }
    out.append(text.substr(copied));
    std::string mended;
    mended.reserve(out.size());
    std::size_t lineStart = 0;
    while (lineStart < out.size()) {
        std::size_t lineEnd = out.find('\n', lineStart);
        // Each line keeps its newline, so mendAddressWords works on one line at a time and a word
        // never spans two.
        lineEnd = lineEnd == std::string::npos ? out.size() : lineEnd + 1;
        std::string line = out.substr(lineStart, lineEnd - lineStart);
        mendAddressWords(line);
        mended += line;
        lineStart = lineEnd;
    }
    return mended;
}

DocumentText joinOcrPages(const std::vector<std::string>& pages)
{
    std::string raw;
    bool anyText = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            raw.push_back('\n');
        raw.append(pages[i]);
        // A page of only blanks counts as no text; when every page is so, the document fails
        // rather than giving empty text.
        anyText = anyText || pages[i].find_first_not_of(" \t\r\n\f") != std::string::npos;
    }
    DocumentText result;
    if (!anyText) {
        result.error = kNoReadableTextError;
        return result;
    }
    result.ok = true;
    result.text = joinHyphenatedLines(closeAddressGaps(raw));
    return result;
}

} // namespace tessaly

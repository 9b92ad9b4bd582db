#include "document/ocr/address_rereading.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tessaly {
namespace {

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// `text` without blanks, in lower case, its dashes as hyphens (one for hyphens and dashes side by
// side), and without what surrounds the address: a bracket or a semicolon beside it is read one way
// or the other and says nothing of the address. Many capitals have the shape of their small letter
// (o, s, v, z), and OCR tells them apart by their size alone; the first reading's capitals are
// mended or refused on their own.
std::string comparable(std::string_view text)
{
    std::string kept;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')
            continue;
        bool dash = false;
        for (const std::string_view other : kDashesReadForHyphens)
            if (text.substr(i).starts_with(other)) {
                i += other.size() - 1;
                dash = true;
                break;
            }
        // A hyphen read beside a dash is one hyphen, as the first reading has it.
        if ((dash || text[i] == '-') && !kept.empty() && kept.back() == '-')
            continue;
        const char c = text[i];
        kept.push_back(dash ? '-' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    const auto first = std::ranges::find_if(kept, isLetterOrDigit);
    const auto last = std::find_if(kept.rbegin(), kept.rend(), isLetterOrDigit).base();
    return first < last ? std::string(first, last) : std::string();
}

// Whether `a` and `b` share most of their height: words on one line.
bool sameLine(const OcrBox& a, const OcrBox& b)
{
    const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return 2 * shared > std::min(a.bottom - a.top, b.bottom - b.top);
}

// The boxes of the words, those on one line made into one.
std::vector<OcrBox> linesOf(std::span<const OcrWord> words)
{
    std::vector<OcrBox> lines;
    for (const OcrWord& word : words)
        for (const OcrBox& box : word.boxes) {
            if (!lines.empty() && sameLine(lines.back(), box)) {
                OcrBox& line = lines.back();
                line = {std::min(line.left, box.left), std::min(line.top, box.top),
                    std::max(line.right, box.right), std::max(line.bottom, box.bottom)};
            } else
                lines.push_back(box);
        }
    return lines;
}

} // namespace

bool readsAlikeAgain(
    std::span<const OcrWord> words, std::string_view firstReading, const ReadAgain& readAgain)
{
    const std::vector<OcrBox> lines = linesOf(words);
    const std::string first = comparable(firstReading);
    if (lines.empty() || first.empty())
        return false;
    for (int way = 0; way < kWaysToReadAgain; ++way) {
        std::string again;
        for (const OcrBox& line : lines)
            again += readAgain(line, way);
        if (comparable(again) == first)
            return true;
    }
    return false;
}

} // namespace tessaly

#include "document/office/office_package_text.h"

#include "document/office/office_xml_text.h"
#include "document/office/zip_archive.h"

#include <algorithm>
#include <vector>

namespace tessaly {
namespace {

struct PartPattern {
    std::string_view prefix;
    std::string_view suffix;
};

// Content parts of Office Open XML in reading order; each pattern's parts are read in natural name
// order (slide2 before slide10). Relationship parts come last: they hold the hyperlink targets.
constexpr PartPattern kOfficeOpenXmlParts[] = {
    {"word/document", ".xml"},
    {"word/header", ".xml"},
    {"word/footer", ".xml"},
    {"word/footnotes", ".xml"},
    {"word/endnotes", ".xml"},
    {"word/comments", ".xml"},
    {"xl/sharedStrings", ".xml"},
    {"xl/worksheets/sheet", ".xml"},
    {"xl/comments", ".xml"},
    {"ppt/slides/slide", ".xml"},
    {"ppt/notesSlides/notesSlide", ".xml"},
    {"ppt/comments/", ".xml"},
    {"", ".rels"},
};

// OpenDocument keeps the body in content.xml and headers and footers in styles.xml.
constexpr PartPattern kOpenDocumentParts[] = {
    {"content.xml", ""},
    {"styles.xml", ""},
};

bool matches(std::string_view name, const PartPattern& pattern)
{
    if (name.size() < pattern.prefix.size() + pattern.suffix.size())
        return false;
    return name.starts_with(pattern.prefix) && name.ends_with(pattern.suffix);
}

// Orders names with their digit runs compared as numbers.
bool naturalLess(std::string_view left, std::string_view right)
{
    std::size_t i = 0;
    std::size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            std::size_t leftEnd = i;
            std::size_t rightEnd = j;
            while (leftEnd < left.size() && isDigit(left[leftEnd]))
                ++leftEnd;
            while (rightEnd < right.size() && isDigit(right[rightEnd]))
                ++rightEnd;
            std::string_view leftNumber = left.substr(i, leftEnd - i);
            std::string_view rightNumber = right.substr(j, rightEnd - j);
            while (leftNumber.size() > 1 && leftNumber.front() == '0')
                leftNumber.remove_prefix(1);
            while (rightNumber.size() > 1 && rightNumber.front() == '0')
                rightNumber.remove_prefix(1);
            if (leftNumber.size() != rightNumber.size())
                return leftNumber.size() < rightNumber.size();
            if (leftNumber != rightNumber)
                return leftNumber < rightNumber;
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        if (left[i] != right[j])
            return left[i] < right[j];
        ++i;
        ++j;
    }
    return left.size() - i < right.size() - j;
}

std::optional<OfficeXmlDialect> packageDialect(const ZipArchive& archive)
{
    if (archive.contains("[Content_Types].xml"))
        return OfficeXmlDialect::OfficeOpenXml;
    if (archive.contains("content.xml")
        && (archive.readPrefix("mimetype", 64).starts_with("application/vnd.oasis.opendocument")
            || archive.contains("META-INF/manifest.xml")))
        return OfficeXmlDialect::OpenDocument;
    return std::nullopt;
}

// Entry indexes of the content parts, in reading order.
std::vector<std::size_t> contentParts(const ZipArchive& archive, OfficeXmlDialect dialect)
{
    const std::vector<std::string>& names = archive.entryNames();
    std::vector<std::size_t> parts;
    const auto addMatching = [&](const PartPattern& pattern) {
        const std::size_t first = parts.size();
        for (std::size_t index = 0; index < names.size(); ++index) {
            if (matches(names[index], pattern))
                parts.push_back(index);
        }
        std::sort(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end(),
            [&](std::size_t left, std::size_t right) { return naturalLess(names[left], names[right]); });
    };
    if (dialect == OfficeXmlDialect::OfficeOpenXml) {
        for (const PartPattern& pattern : kOfficeOpenXmlParts)
            addMatching(pattern);
    } else {
        for (const PartPattern& pattern : kOpenDocumentParts)
            addMatching(pattern);
    }
    return parts;
}

// The budget's reason as a sentence of its own.
std::string budgetSpentError(std::string reason)
{
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return reason + ".";
}

} // namespace

std::optional<DocumentText> officePackageText(std::string_view bytes, const ArchiveLimits& limits)
{
    const std::unique_ptr<ZipArchive> archive = ZipArchive::open(bytes);
    if (!archive)
        return documentFailure(kArchiveDamagedError);
    const std::optional<OfficeXmlDialect> dialect = packageDialect(*archive);
    if (!dialect)
        return archive->cutShort() ? std::optional(documentFailure(kArchiveDamagedError)) : std::nullopt;
    const std::vector<std::size_t> parts = contentParts(*archive, *dialect);

    // A bomb usually says what it is: refuse it before decompressing a byte.
    std::uint64_t declared = 0;
    for (const std::size_t index : parts)
        declared += std::min(archive->declaredSize(index), limits.unpacked + 1);
    if (declared > limits.unpacked)
        return documentFailure(kArchiveUnpacksTooLargeError);

    DocumentText result;
    if (archive->cutShort())
        result.warning = kArchiveDamagedWarning;
    // The text is never larger than the parts; pages reserved but not written take no memory, and the
    // text grows without being copied.
    result.text.reserve(static_cast<std::size_t>(std::min(declared, limits.text)));
    std::uint64_t unpacked = 0;
    for (const std::size_t index : parts) {
        OfficeXmlText part(*dialect, result.text, limits.text);
        bool unpacksTooLarge = false;
        const ZipArchive::ReadResult read = archive->readAhead(index, [&](std::string_view chunk) {
            // Checked as the data comes, for an archive that understates its sizes.
            unpacked += chunk.size();
            if (unpacked > limits.unpacked
                || (limits.budget != nullptr && !limits.budget->take(chunk.size()))) {
                unpacksTooLarge = true;
                return false;
            }
            return part.feed(chunk);
        });
        if (unpacksTooLarge && limits.budget != nullptr && limits.budget->spent()) {
            // Stopped where the budget of the document around it ran out, as its other members
            // are: what came before is kept.
            part.finish();
            result.warning = budgetSpentError(limits.budget->reason());
            result.ok = true;
            return result;
        }
        if (unpacksTooLarge)
            return documentFailure(kArchiveUnpacksTooLargeError);
        const OfficeXmlText::Status status = part.finish();
        if (status == OfficeXmlText::Status::TooMuchText)
            return documentFailure(kArchiveTooLargeError);
        if (read == ZipArchive::ReadResult::Damaged || status == OfficeXmlText::Status::Malformed) {
            // The text before the damage is the document's own, and the other parts are entries of
            // their own: keep reading, and say that some text is lost.
            result.warning = kArchiveDamagedWarning;
        }
    }
    if (result.text.empty() && !result.warning.empty())
        return documentFailure(kArchiveDamagedError);
    result.ok = true;
    return result;
}

} // namespace tessaly

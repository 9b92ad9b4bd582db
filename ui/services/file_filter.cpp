/*
 * Turns a '|'-separated file dialog filter string into description and pattern entries.
 */
#include "ui/services/file_filter.h"

namespace tessaly {
namespace {

// Keeps empty parts: "a||b" gives "a", "", "b", and empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t to = text.find(separator, from);
        parts.emplace_back(
            text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
        if (to == std::string_view::npos)
            return parts;
        from = to + 1;
    }
}

} // namespace

std::vector<FileFilter> parseFilterString(std::string_view filter)
{
    std::vector<FileFilter> filters;
    if (filter.empty())
        return filters;
    const std::vector<std::string> parts = split(filter, '|');
    // Parts pair up as a description followed by its patterns; "Text|*.txt|All" gives two entries,
    // the last with no patterns.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        FileFilter entry {parts[i], {}};
        if (i + 1 < parts.size()) {
            for (std::string& pattern : split(parts[i + 1], ';')) {
                // Empty patterns are dropped, so "*.htm;" yields one.
                if (!pattern.empty())
                    entry.patterns.push_back(std::move(pattern));
            }
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

} // namespace tessaly

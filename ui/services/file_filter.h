#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// One entry of a file dialog's filter list.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// Splits "Description|pattern|Description|a;b" into its entries. A description without a
// pattern part after it gets none.
std::vector<FileFilter> parseFilterString(std::string_view filter);

} // namespace tessaly

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The lines of the printed list report, in order: an empty line, the credit line, a rule, an
// empty line, one address a line, an empty line and the total. The printer puts every line
// behind the same indent.
std::vector<std::string> reportLines(const std::vector<std::string_view>& addresses);

} // namespace tessaly

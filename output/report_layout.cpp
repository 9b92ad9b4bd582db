/*
 * Turns the address list into report lines, with fixed framing around the addresses kept in their
 * given order. An empty list still yields the six framing lines, ending with a total of 0.
 */
#include "output/report_layout.h"

#include "product_info.h"

namespace tessaly {

std::vector<std::string> reportLines(const std::vector<std::string_view>& addresses)
{
    constexpr std::size_t kRuleLength = 87;
    std::vector<std::string> lines;
    // Six fixed lines besides the addresses, so three addresses make nine lines.
    lines.reserve(addresses.size() + 6);
    lines.emplace_back();
    lines.push_back("Printed by " + std::string(product::kName) + " - " + std::string(product::kWebsite));
    lines.emplace_back(kRuleLength, '-');
    lines.emplace_back();
    for (const std::string_view address : addresses)
        lines.emplace_back(address);
    lines.emplace_back();
    lines.push_back("There are a Total of " + std::to_string(addresses.size()) + " Email(s) in the list. ");
    return lines;
}

} // namespace tessaly

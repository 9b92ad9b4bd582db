#pragma once

#include "compare/list_pane.h"

#include <string>
#include <vector>

namespace tessaly::testing {

// The pair removal written the plain way: for each master entry, scan the compared list from
// its start and take out the first entry with the same key together with the master entry.
// Quadratic; kept as the yardstick the fast version must match.
inline void referenceRemoveCommonEntries(std::vector<std::string>& master, std::vector<std::string>& compared)
{
    std::size_t i = 0;
    while (i < master.size()) {
        bool paired = false;
        for (std::size_t j = 0; j < compared.size(); ++j) {
            if (equalIgnoringCase(master[i], compared[j])) {
                master.erase(master.begin() + static_cast<std::ptrdiff_t>(i));
                compared.erase(compared.begin() + static_cast<std::ptrdiff_t>(j));
                paired = true;
                break;
            }
        }
        if (!paired)
            ++i;
    }
}

} // namespace tessaly::testing

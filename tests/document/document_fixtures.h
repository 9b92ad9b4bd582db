#pragma once

#include "support/temporary_files.h"

#include <cstdlib>
#include <filesystem>

namespace tessaly::testing {

// The folder of the committed document fixtures.
inline std::filesystem::path documentFixtures()
{
    const char* root = std::getenv("TESSALY_TEST_DATA");
    return std::filesystem::path(root ? root : "tests/data") / "document";
}

} // namespace tessaly::testing

#pragma once

#include "cli/options.h"

namespace tessaly::cli {

inline constexpr int kExitFound = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitTrouble = 2;

// Reads every document the options name and prints their addresses on standard output;
// reasons for documents that could not be read go to standard error. Returns the exit status.
int runExtraction(const Options& options);

} // namespace tessaly::cli

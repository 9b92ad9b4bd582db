#pragma once

#include <string>

namespace tessaly::cli {

// The shells' completion scripts for tessaly-extract, made from its option table. The bash
// one relies on the bash-completion package, which is what loads it.
std::string bashCompletionScript();
std::string zshCompletionScript();
std::string fishCompletionScript();

} // namespace tessaly::cli

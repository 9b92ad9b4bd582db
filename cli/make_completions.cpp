#include "cli/completion_scripts.h"

#include <fstream>
#include <iostream>
#include <string>

// Writes tessaly-extract's completion scripts for bash, zsh and fish, at build time:
//   tessaly_make_completions BASH_FILE ZSH_FILE FISH_FILE
int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::cerr << "usage: tessaly_make_completions BASH_FILE ZSH_FILE FISH_FILE\n";
        return 2;
    }
    const std::string scripts[] = {tessaly::cli::bashCompletionScript(), tessaly::cli::zshCompletionScript(),
        tessaly::cli::fishCompletionScript()};
    for (int i = 0; i < 3; ++i) {
        std::ofstream file(argv[i + 1], std::ios::binary | std::ios::trunc);
        file << scripts[i];
        if (!file.flush()) {
            std::cerr << "tessaly_make_completions: cannot write " << argv[i + 1] << '\n';
            return 1;
        }
    }
    return 0;
}

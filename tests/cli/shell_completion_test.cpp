#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tessaly {
namespace {

using testing::TemporaryFolder;

struct Completion {
    std::vector<std::string> words; // as bash splits the line, the last one being completed
    std::string offered; // the words bash offers, one a line
};

// Loads tessaly-extract's bash completion the way an interactive bash does, through the
// bash-completion package's loader, from the folder the package installs it in (laid out the
// same in the build tree), and asks it to complete each line; gives each answer, one a line,
// cases apart by "--".
std::string askBash(const std::vector<Completion>& cases, const TemporaryFolder& work)
{
    std::string script = "source /usr/share/bash-completion/bash_completion || exit 1\n"
                         "__load_completion tessaly-extract || { echo 'not loaded'; exit 1; }\n"
                         "function=$(complete -p tessaly-extract | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p')\n";
    // Run from a script, compopt has no completion to set options of.
    script += "compopt() { :; }\n";
    for (const Completion& test : cases) {
        // The line as typed: bash splits "--format=c" in three words, but they stand together.
        std::string line;
        script += "COMP_WORDS=(";
        for (std::size_t i = 0; i < test.words.size(); ++i) {
            const std::string& word = test.words[i];
            script += "'" + word + "' ";
            if (i > 0 && word != "=" && test.words[i - 1] != "=")
                line += ' ';
            line += word;
        }
        script += ")\nCOMP_CWORD=" + std::to_string(test.words.size() - 1) + "\nCOMP_LINE='" + line
            + "'\nCOMP_POINT=${#COMP_LINE}\nCOMPREPLY=()\n"
              "\"$function\" tessaly-extract \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
              "(( ${#COMPREPLY[@]} )) && printf '%s\\n' \"${COMPREPLY[@]}\" | sort\necho --\n";
    }
    const std::string scriptPath = work.write("complete.sh", script);
    const std::string command = "cd '" + work.path().string() + "' && HOME='" + work.path().string()
        + "' XDG_DATA_DIRS='" + TESSALY_EXTRACT_COMPLETIONS + "' bash --norc --noprofile '" + scriptPath
        + "' 2>&1";
    std::string answer;
    FILE* shell = ::popen(command.c_str(), "r");
    if (shell == nullptr)
        return answer;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        answer.append(buffer, got);
    ::pclose(shell);
    return answer;
}

TEST(ShellCompletion, BashCompletesOptionsAndTheirValues)
{
    TemporaryFolder work;
    work.write("list.txt", "");
    const std::vector<Completion> cases {
        {{"tessaly-extract", "--fi"}, "--files-from=\n--files0-from=\n"},
        {{"tessaly-extract", "--no"}, "--no-archives\n--no-ocr\n"},
        {{"tessaly-extract", "-H", "--w"}, "--with-filename\n"},
        // bash splits "--format=c" at the equals sign.
        {{"tessaly-extract", "--format", "=", "c"}, "csv\ncsv-lines\n"},
        {{"tessaly-extract", "--format", "l"}, "lines\n"},
        {{"tessaly-extract", "--files0-from", "=", "li"}, "list.txt\n"},
        {{"tessaly-extract", "-d", ""}, ""}, // any text: nothing to offer
    };
    std::string expected;
    for (const Completion& test : cases)
        expected += test.offered + "--\n";
    EXPECT_EQ(askBash(cases, work), expected);
}

} // namespace
} // namespace tessaly

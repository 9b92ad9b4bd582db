/*
 * Builds the bash, zsh and fish completion scripts as strings from the option table, skipping rows
 * whose help is empty. Each of the three walks the options once, and an option's value kind
 * decides what the shell offers after it: nothing for text and numbers, file names for files, the
 * listed words for choices. The zsh and fish quoting helpers escape summaries and choice lists so
 * that they stay inside single-quoted words.
 */
#include "cli/completion_scripts.h"

#include "cli/option_table.h"

#include <string_view>

namespace tessaly::cli {
namespace {

constexpr std::string_view kProgram = "tessaly-extract";

// The options a completion offers: --help's, without the aliases it leaves out.
template<typename Visit> void forEachShownOption(Visit visit)
{
    for (const OptionRow& option : optionTable()) {
        if (!option.help.empty())
            visit(option);
    }
}

std::string joinedChoices(const OptionRow& option)
{
    // Choices come out separated by single spaces, as a word list for the shells: choices "csv"
    // and "json" give "csv json", and no choices give an empty string.
    std::string words;
    for (const std::string_view choice : option.choices) {
        if (!words.empty())
            words += ' ';
        words += choice;
    }
    return words;
}

// The names an option's value follows, as a bash case pattern: "-d | --domain".
std::string bashPattern(const OptionRow& option)
{
    std::string pattern;
    // Without a short name the pattern is the long name alone, such as "--domain".
    if (option.shortName != '\0')
        pattern = std::string("-") + option.shortName + " | ";
    return pattern + "--" + std::string(option.longName);
}

// `text` inside a zsh single-quoted option description, where brackets and colons are syntax.
std::string zshQuoted(std::string_view text)
{
    std::string quoted;
    for (const char c : text) {
        // A single quote cannot be escaped inside zsh single quotes, so the quote is closed, an
        // escaped quote added and the quote reopened: it's becomes it'\''s.
        if (c == '\'')
            quoted += "'\\''";
        else if (c == '[' || c == ']' || c == ':' || c == '\\')
            quoted += std::string("\\") + c;
        else
            quoted += c;
    }
    return quoted;
}

// `text` inside a fish single-quoted word.
std::string fishQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // Fish lets a backslash escape a quote or a backslash inside single quotes: it's becomes
        // 'it\'s'.
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

} // namespace

std::string bashCompletionScript()
{
    std::string words;
    std::string valueCases;
    forEachShownOption([&](const OptionRow& option) {
        if (option.shortName != '\0')
            words += std::string(" -") + option.shortName;
        // Valued long options are offered with a trailing "=", and the compopt line in the script
        // keeps bash from adding a space after it, so the value can be typed straight on.
        words += " --" + std::string(option.longName) + (option.value != ValueKind::None ? "=" : "");
        switch (option.value) {
        case ValueKind::None:
            break;
        case ValueKind::Text:
        case ValueKind::Number:
            // Returning with no reply leaves bash offering nothing for a free text or number
            // value.
            valueCases += "        " + bashPattern(option) + ")\n            return\n            ;;\n";
            break;
        case ValueKind::File:
            valueCases += "        " + bashPattern(option)
                + ")\n            _filedir\n            return\n            ;;\n";
            break;
        case ValueKind::Choice:
            valueCases += "        " + bashPattern(option) + ")\n            COMPREPLY=($(compgen -W '"
                + joinedChoices(option) + "' -- \"$cur\"))\n            return\n            ;;\n";
            break;
        }
    });
    // words.substr(1) drops the space that comes before the first word.
    return "# bash completion for tessaly-extract; made from its option table at build time.\n"
           "_tessaly_extract()\n"
           "{\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "\n"
           "    case $prev in\n"
        + valueCases
        + "    esac\n"
          "    $split && return\n"
          "\n"
          "    if [[ $cur == -* ]]; then\n"
          "        COMPREPLY=($(compgen -W '"
        + words.substr(1)
        + "' -- \"$cur\"))\n"
          "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
          "        return\n"
          "    fi\n"
          "    _filedir\n"
          "} &&\n"
          "    complete -F _tessaly_extract "
        + std::string(kProgram) + "\n";
}

std::string zshCompletionScript()
{
    std::string script = "#compdef " + std::string(kProgram)
        + "\n# zsh completion for tessaly-extract; made from its option table at build time.\n\n"
          "_arguments -s -S \\\n";
    forEachShownOption([&](const OptionRow& option) {
        const bool valued = option.value != ValueKind::None;
        const std::string longName = "--" + std::string(option.longName) + (valued ? "=" : "");
        std::string names;
        if (option.shortName != '\0') {
            // The "+" lets a short option's value be attached or come as the next word; the
            // parenthesised list stops zsh from offering the short and long forms once either has
            // been used.
            const std::string shortName = std::string("-") + option.shortName + (valued ? "+" : "");
            names = "'(-" + std::string(1, option.shortName) + " --" + std::string(option.longName) + ")'{"
                + shortName + "," + longName + "}'";
        } else {
            names = "'" + longName;
        }
        std::string value;
        switch (option.value) {
        case ValueKind::None:
            break;
        case ValueKind::Text:
        case ValueKind::Number:
            // An action of a single space gives zsh a value to read with nothing to complete.
            value = ":" + zshQuoted(option.valueName) + ": ";
            break;
        case ValueKind::File:
            value = ":" + zshQuoted(option.valueName) + ":_files";
            break;
        case ValueKind::Choice:
            value = ":" + zshQuoted(option.valueName) + ":(" + joinedChoices(option) + ")";
            break;
        }
        script += "  " + names + "[" + zshQuoted(option.summary) + "]" + value + "' \\\n";
    });
    // Words that are not options complete as file names.
    script += "  '*:document or folder:_files'\n";
    return script;
}

std::string fishCompletionScript()
{
    std::string script = "# fish completion for tessaly-extract; made from its option table at build time.\n";
    forEachShownOption([&](const OptionRow& option) {
        std::string line = "complete -c " + std::string(kProgram);
        if (option.shortName != '\0')
            line += std::string(" -s ") + option.shortName;
        line += " -l " + std::string(option.longName);
        switch (option.value) {
        case ValueKind::None:
            break;
        case ValueKind::Text:
        case ValueKind::Number:
            // In fish, -x requires a value and turns off file completion, while -r -F requires a
            // value and offers files.
            line += " -x";
            break;
        case ValueKind::File:
            line += " -r -F";
            break;
        case ValueKind::Choice:
            line += " -x -a " + fishQuoted(joinedChoices(option));
            break;
        }
        script += line + " -d " + fishQuoted(option.summary) + "\n";
    });
    return script;
}

} // namespace tessaly::cli

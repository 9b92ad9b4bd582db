#pragma once

#include <span>
#include <string_view>

namespace tessaly::cli {

// Every option of tessaly-extract is one row of the table below: the parser, --help and the
// shell completions are all made from it, so they cannot disagree. A new option is a new row
// (and, if it sets something, a case in the parser's switch).
enum class OptionId {
    Domain,
    All,
    WithFileName,
    Null,
    Format,
    FilesFrom,
    Files0From,
    Jobs,
    NoOcr,
    Memory,
    Timeout,
    NoArchives,
    MaxUnpacked,
    MaxMembers,
    MaxDepth,
    MaxRatio,
    Verbose,
    Quiet,
    Help,
    Version
};

// What follows an option that takes a value; completions offer what fits.
enum class ValueKind { None, Text, Number, File, Choice };

struct OptionRow {
    OptionId id;
    char shortName; // '\0' when the option has none
    std::string_view longName;
    ValueKind value;
    std::string_view valueName; // as --help shows it: "TEXT", "FILE"
    std::span<const std::string_view> choices; // the values of a ValueKind::Choice
    // The --help text, its lines already broken to fit beside the option names; empty for an
    // alias that --help and the completions leave out.
    std::string_view help;
    // One line for the shells' completion menus.
    std::string_view summary;
};

std::span<const OptionRow> optionTable();

// The row of a long name, or of a short one; null when there is none.
const OptionRow* findLongOption(std::string_view name);
const OptionRow* findShortOption(char name);

} // namespace tessaly::cli

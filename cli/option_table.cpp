/*
 * Holds the single table of command-line options and looks rows up in it by long or short name.
 * The parser reaches rows through findLongOption and findShortOption, while --help and the
 * completion scripts walk optionTable in order. All three read the same constant array, which
 * lives for the whole program, so the spans and pointers handed out stay valid.
 */
#include "cli/option_table.h"

#include <array>

namespace tessaly::cli {
namespace {

constexpr std::array<std::string_view, 3> kFormats {"lines", "csv", "csv-lines"};

// In the order --help lists them.
constexpr std::array kOptions {
    OptionRow {OptionId::Domain, 'd', "domain", ValueKind::Text, "TEXT", {},
        "keep only the addresses that end with TEXT (letter\n"
        "case counts)",
        "keep only the addresses that end with this text"},
    OptionRow {OptionId::All, '\0', "all", ValueKind::None, "", {},
        "print every occurrence, repeats included", "print every occurrence, repeats included"},
    OptionRow {OptionId::WithFileName, 'H', "with-filename", ValueKind::None, "", {},
        "print the document's path, a tab, then the address;\n"
        "each address is printed once per document",
        "print each document's path before its addresses"},
    OptionRow {OptionId::Null, '0', "null", ValueKind::None, "", {},
        "with -H, end each path with a NUL byte, not a tab",
        "with -H, end the path with a NUL byte instead of a tab"},
    OptionRow {OptionId::Format, '\0', "format", ValueKind::Choice, "FORMAT", kFormats,
        "lines (one address a line, the default), csv (each\n"
        "address followed by a comma and CR LF) or csv-lines\n"
        "(each address followed by two CR LF)",
        "output format"},
    OptionRow {OptionId::FilesFrom, '\0', "files-from", ValueKind::File, "FILE", {},
        "also read the documents named in FILE, one path a\n"
        "line (- for standard input)",
        "also read the documents listed in a file, one a line"},
    OptionRow {OptionId::Files0From, '\0', "files0-from", ValueKind::File, "FILE", {},
        "also read the documents named in FILE, each path\n"
        "ended by a NUL byte, as find -print0 writes them\n"
        "(- for standard input)",
        "also read the documents listed in a file, NUL-separated"},
    OptionRow {OptionId::Jobs, 'j', "jobs", ValueKind::Number, "N", {},
        "read at most N documents at once (default, or 0:\n"
        "the number of processors)",
        "number of documents read at once"},
    OptionRow {OptionId::NoOcr, '\0', "no-ocr", ValueKind::None, "", {},
        "skip pictures and PDF pages without text instead of\n"
        "reading them by OCR (which takes seconds a page)",
        "skip pictures and PDF pages without text"},
    OptionRow {OptionId::Memory, '\0', "memory", ValueKind::Text, "SIZE", {},
        "the memory each document's reader may use (default:\n"
        "1G); SIZE is bytes, or a number followed by K, M or G",
        "memory each document's reader may use"},
    OptionRow {OptionId::Timeout, '\0', "timeout", ValueKind::Number, "SECONDS", {},
        "give up a document that takes longer than SECONDS\n"
        "to read (default: no limit; a reader that makes no\n"
        "progress for 60 seconds is always given up)",
        "give up a document that takes longer than this"},
    OptionRow {OptionId::NoArchives, '\0', "no-archives", ValueKind::None, "", {},
        "read archives and compressed files as plain files",
        "read archives and compressed files as plain files"},
    OptionRow {OptionId::MaxUnpacked, '\0', "max-unpacked", ValueKind::Number, "SIZE", {},
        "stop unpacking a document's archives after SIZE\n"
        "bytes in all (K, M or G suffix; default 1G)",
        "most bytes unpacked from one document's archives"},
    OptionRow {OptionId::MaxMembers, '\0', "max-members", ValueKind::Number, "N", {},
        "stop reading an archive after N members (default\n"
        "100000)",
        "most members read from one archive"},
    OptionRow {OptionId::MaxDepth, '\0', "max-depth", ValueKind::Number, "N", {},
        "read documents inside documents N deep (default 8)", "how deep documents inside documents are read"},
    OptionRow {OptionId::MaxRatio, '\0', "max-ratio", ValueKind::Number, "N", {},
        "stop unpacking past N times the document's size,\n"
        "once more than 16 MiB are unpacked (default 100)",
        "most unpacked bytes per byte of the document"},
    OptionRow {OptionId::Verbose, '\0', "verbose", ValueKind::None, "", {},
        "name the files of a folder that hold no text", "name the files of a folder that hold no text"},
    OptionRow {OptionId::Quiet, 'q', "quiet", ValueKind::None, "", {},
        "print nothing; the exit status says whether an\n"
        "address was found",
        "print nothing, tell by the exit status"},
    OptionRow {OptionId::Quiet, '\0', "silent", ValueKind::None, "", {}, "", ""},
    OptionRow {OptionId::Help, 'h', "help", ValueKind::None, "", {}, "show this help and exit",
        "show the help and exit"},
    OptionRow {OptionId::Version, '\0', "version", ValueKind::None, "", {},
        "show the version and how documents are\n"
        "confined, and exit",
        "show the version and exit"},
};

} // namespace

// The span views the static array, so it stays valid after the call.
std::span<const OptionRow> optionTable()
{
    return kOptions;
}

// A linear search; the first row with an equal long name wins, and an empty name, as from '--=x',
// matches none.
const OptionRow* findLongOption(std::string_view name)
{
    for (const OptionRow& option : kOptions) {
        if (option.longName == name)
            return &option;
    }
    // The parser reports a null result as an unknown option.
    return nullptr;
}

// Rows without a short name store '\0', so the check below keeps a NUL character from matching the
// first of them, the all row.
const OptionRow* findShortOption(char name)
{
    for (const OptionRow& option : kOptions) {
        if (name != '\0' && option.shortName == name)
            return &option;
    }
    return nullptr;
}

} // namespace tessaly::cli

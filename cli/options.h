#pragma once

#include "document/unpack_budget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaly::cli {

enum class OutputFormat { Lines, Csv, CsvLines };

struct Options {
    std::string domainText;
    bool all = false; // every occurrence, no de-duplication
    bool withFileName = false;
    OutputFormat format = OutputFormat::Lines;
    bool nulAfterFileName = false; // with withFileName: the path ends with NUL, not a tab
    std::optional<std::string> filesFrom; // a list of paths, one a line; "-" for standard input
    std::optional<std::string> files0From; // a list of paths, each ended by NUL
    unsigned jobs = 0; // 0: one per core
    bool quiet = false;
    bool readByOcr = true; // --no-ocr skips pictures and scanned PDF pages
    std::uint64_t memoryBytes = std::uint64_t {1} << 30; // each reader's address space
    unsigned timeoutSeconds = 0; // a document's reading time; 0: no limit
    bool showVersion = false;
    bool showHelp = false;
    std::vector<std::string> paths; // "-" for standard input
    bool readArchives = true; // --no-archives reads archives and compressed files as plain files
    UnpackLimits unpackLimits; // --max-unpacked, --max-members, --max-depth, --max-ratio
    bool verbose = false; // --verbose names the files of a folder walk that hold no text
};

// A reason the command line was refused, for "tessaly-extract: <reason>".
struct UsageError {
    std::string reason;
};

std::variant<Options, UsageError> parseOptions(const std::vector<std::string>& arguments);

// The text of --help, made from the option table. The man page lists the same options.
std::string helpText();

} // namespace tessaly::cli

#include "cli/options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tessaly::cli {
namespace {

// The options that take a value, by their long name.
enum class Valued { None, Domain, Format, FilesFrom, Jobs, MaxUnpacked, MaxMembers, MaxDepth, MaxRatio };

// A positive count, or a size with an optional K, M or G suffix (powers of 1024).
std::optional<std::uint64_t> parseAmount(std::string_view value, bool size)
{
    std::uint64_t unit = 1;
    if (size && !value.empty()) {
        const char last = value.back();
        unit = last == 'K' || last == 'k' ? 1u << 10
            : last == 'M' || last == 'm'  ? 1u << 20
            : last == 'G' || last == 'g'  ? 1u << 30
                                          : 1;
        if (unit != 1)
            value.remove_suffix(1);
    }
    std::uint64_t amount = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), amount);
    if (error != std::errc() || end != value.data() + value.size() || amount == 0
        || amount > (UINT64_MAX >> 30))
        return std::nullopt;
    return amount * unit;
}

std::optional<UsageError> setValue(Options& options, Valued which, std::string_view value)
{
    switch (which) {
    case Valued::Domain:
        options.domainText = std::string(value);
        break;
    case Valued::Format:
        if (value == "lines")
            options.format = OutputFormat::Lines;
        else if (value == "csv")
            options.format = OutputFormat::Csv;
        else if (value == "csv-lines")
            options.format = OutputFormat::CsvLines;
        else
            return UsageError {"invalid format '" + std::string(value) + "' (lines, csv or csv-lines)"};
        break;
    case Valued::FilesFrom:
        options.filesFrom = std::string(value);
        break;
    case Valued::Jobs: {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > 1024)
            return UsageError {"invalid number of jobs '" + std::string(value) + "'"};
        options.jobs = jobs;
        break;
    }
    case Valued::MaxUnpacked:
    case Valued::MaxMembers:
    case Valued::MaxDepth:
    case Valued::MaxRatio: {
        const std::optional<std::uint64_t> amount = parseAmount(value, which == Valued::MaxUnpacked);
        if (!amount || (which == Valued::MaxDepth && *amount > 64))
            return UsageError {"invalid limit '" + std::string(value) + "'"};
        UnpackLimits& limits = options.unpackLimits;
        if (which == Valued::MaxUnpacked)
            limits.maxUnpackedBytes = *amount;
        else if (which == Valued::MaxMembers)
            limits.maxMembers = *amount;
        else if (which == Valued::MaxDepth)
            limits.maxDepth = static_cast<int>(*amount);
        else
            limits.maxRatio = *amount;
        break;
    }
    case Valued::None:
        break;
    }
    return std::nullopt;
}

Valued longValued(std::string_view name)
{
    if (name == "domain")
        return Valued::Domain;
    if (name == "format")
        return Valued::Format;
    if (name == "files-from")
        return Valued::FilesFrom;
    if (name == "jobs")
        return Valued::Jobs;
    if (name == "max-unpacked")
        return Valued::MaxUnpacked;
    if (name == "max-members")
        return Valued::MaxMembers;
    if (name == "max-depth")
        return Valued::MaxDepth;
    if (name == "max-ratio")
        return Valued::MaxRatio;
    return Valued::None;
}

bool setLongFlag(Options& options, std::string_view name)
{
    if (name == "all")
        options.all = true;
    else if (name == "with-filename")
        options.withFileName = true;
    else if (name == "null")
        options.nulSeparated = true;
    else if (name == "no-ocr")
        options.readByOcr = false;
    else if (name == "no-archives")
        options.readArchives = false;
    else if (name == "verbose")
        options.verbose = true;
    else if (name == "quiet" || name == "silent")
        options.quiet = true;
    else if (name == "version")
        options.showVersion = true;
    else if (name == "help")
        options.showHelp = true;
    else
        return false;
    return true;
}

Valued shortValued(char c)
{
    if (c == 'd')
        return Valued::Domain;
    if (c == 'j')
        return Valued::Jobs;
    return Valued::None;
}

bool setShortFlag(Options& options, char c)
{
    switch (c) {
    case 'H':
        options.withFileName = true;
        return true;
    case '0':
        options.nulSeparated = true;
        return true;
    case 'q':
        options.quiet = true;
        return true;
    case 'h':
        options.showHelp = true;
        return true;
    default:
        return false;
    }
}

} // namespace

std::variant<Options, UsageError> parseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            options.paths.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const auto nextValue = [&](std::string_view option) -> std::variant<std::string_view, UsageError> {
            if (i + 1 >= arguments.size())
                return UsageError {"option '" + std::string(option) + "' needs a value"};
            return std::string_view(arguments[++i]);
        };
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const Valued valued = longValued(name);
            if (valued != Valued::None) {
                std::string_view value;
                if (equals != std::string_view::npos) {
                    value = body.substr(equals + 1);
                } else {
                    auto next = nextValue(argument);
                    if (auto* error = std::get_if<UsageError>(&next))
                        return *error;
                    value = std::get<std::string_view>(next);
                }
                if (auto error = setValue(options, valued, value))
                    return *error;
            } else if (equals != std::string_view::npos || !setLongFlag(options, name)) {
                return UsageError {"unknown option '" + std::string(argument) + "'"};
            }
            continue;
        }
        // A group of short options, "-Hq"; a valued one takes the rest of the group or the next word.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const char c = argument[at];
            const Valued valued = shortValued(c);
            if (valued != Valued::None) {
                std::string_view value = argument.substr(at + 1);
                if (value.empty()) {
                    auto next = nextValue(std::string("-") + c);
                    if (auto* error = std::get_if<UsageError>(&next))
                        return *error;
                    value = std::get<std::string_view>(next);
                }
                if (auto error = setValue(options, valued, value))
                    return *error;
                break;
            }
            if (!setShortFlag(options, c))
                return UsageError {"unknown option '-" + std::string(1, c) + "'"};
        }
    }
    return options;
}

std::string helpText()
{
    return R"(Usage: tessaly-extract [OPTION]... [PATH]...
Print the e-mail addresses found in documents, each distinct address once, in the
order found (letter case is ignored when comparing; the first spelling is kept).
A PATH is a document (plain text, HTML, RTF, PDF, Word, Excel, OpenDocument,
Office Open XML, mail, or a picture: PNG, JPEG, TIFF, BMP, GIF, WebP), an archive or
compressed file (zip, tar, 7z, cpio, ar, ISO 9660; gzip, bzip2, xz, lzip, zstd),
whose members are read as documents and named ARCHIVE//MEMBER, or a folder, which is
read recursively without following symbolic links; a folder's files that hold no
text are skipped. With no PATH, or when PATH is -, standard input is read. Pictures
and PDF pages without text are read by OCR, which can miss or misread characters.

Options:
  -d, --domain=TEXT      keep only the addresses that end with TEXT (letter case counts)
      --all              print every occurrence, repeats included
  -H, --with-filename    print the document's path, a tab, then the address; each
                         address is printed once per document
      --format=FORMAT    lines (one address a line, the default), csv (each address
                         followed by a comma and CR LF) or csv-lines (each address
                         followed by two CR LF)
      --files-from=FILE  also read the documents named in FILE, one path a line
                         (- for standard input)
  -0, --null             paths in --files-from FILE end with a NUL byte, not a line break
  -j, --jobs=N           read N documents at once (default: the number of processors)
      --no-ocr           skip pictures and PDF pages without text instead of reading
                         them by OCR (which takes seconds a page)
      --no-archives      read archives and compressed files as plain files
      --max-unpacked=SIZE  stop unpacking a document's archives after SIZE bytes in
                         all (K, M or G suffix; default 1G)
      --max-members=N    stop reading an archive after N members (default 100000)
      --max-depth=N      read documents inside documents N deep (default 8)
      --max-ratio=N      stop unpacking past N times the document's size, once more
                         than 16 MiB are unpacked (default 100)
      --verbose          name the files of a folder that hold no text
  -q, --quiet            print nothing; the exit status says whether an address was found
  -h, --help             show this help and exit
      --version          show the version and exit

Exit status: 0 when an address was found, 1 when none was, 2 when a document could
not be read or the command line is wrong. Every readable document is still read.
)";
}

} // namespace tessaly::cli

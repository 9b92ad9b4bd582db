/*
 * Turns the argument words into an Options value or the first UsageError met, and builds the
 * --help text. parseOptions walks the words once, sorting paths from options, finds each option's
 * row in the option table, and hands flags to setFlag and valued options to setValue, which checks
 * and stores the value. checkCombination runs once every word is seen. A later occurrence of a
 * valued option overwrites an earlier one, and paths keep their order.
 */
#include "cli/options.h"

#include "cli/option_table.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tessaly::cli {
namespace {

// The largest -j value accepted; 0 is allowed and asks for the default.
constexpr unsigned kMaxJobs = 1024;

// A positive count, or a size with an optional K, M or G suffix (powers of 1024).
std::optional<std::uint64_t> parseAmount(std::string_view value, bool size)
{
    // Only when size is true may a last letter K, M or G, in either case, scale the number: '16M'
    // leaves '16' to parse with a unit of 1 << 20. For a count, a trailing letter stays and fails
    // the end check.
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
    // Refuses an empty value, a sign, trailing characters, zero and anything above 2^34 - 1. That
    // bound keeps amount * unit within 64 bits, since unit is at most 2^30, and it also caps the
    // plain counts.
    if (error != std::errc() || end != value.data() + value.size() || amount == 0
        || amount > (UINT64_MAX >> 30))
        return std::nullopt;
    return amount * unit;
}

// Stores the value of an option that takes one, or returns why it was refused; rows without a
// value never come here, so they fall to the default.
std::optional<UsageError> setValue(Options& options, const OptionRow& option, std::string_view value)
{
    switch (option.id) {
    case OptionId::Domain:
        options.domainText = std::string(value);
        break;
    case OptionId::Format:
        if (value == "lines")
            options.format = OutputFormat::Lines;
        else if (value == "csv")
            options.format = OutputFormat::Csv;
        else if (value == "csv-lines")
            options.format = OutputFormat::CsvLines;
        else
            return UsageError {"invalid format '" + std::string(value) + "' (lines, csv or csv-lines)"};
        break;
    case OptionId::FilesFrom:
        options.filesFrom = std::string(value);
        break;
    case OptionId::Files0From:
        options.files0From = std::string(value);
        break;
    case OptionId::Jobs: {
        // 0 asks for the default, as it does of other tools that read in parallel.
        unsigned jobs = 0;
        // The whole value must be digits: '4x', an empty value or a sign is refused, as is
        // anything above kMaxJobs; a number too large for unsigned already fails in from_chars.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs > kMaxJobs)
            return UsageError {"invalid number of jobs '" + std::string(value) + "'"};
        options.jobs = jobs;
        break;
    }
    case OptionId::Memory: {
        // A number of bytes, or of KiB, MiB or GiB with K, M or G after it.
        std::uint64_t amount = 0;
        // end stops at the first character that is not a digit, and the rest must be nothing or
        // exactly one unit letter; '1.5G' leaves '.5G' and is refused.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), amount);
        const std::string_view unit = value.substr(static_cast<std::size_t>(end - value.data()));
        int shift = -1;
        if (unit.empty())
            shift = 0;
        else if (unit == "K" || unit == "k")
            shift = 10;
        else if (unit == "M" || unit == "m")
            shift = 20;
        else if (unit == "G" || unit == "g")
            shift = 30;
        constexpr std::uint64_t kLeast = std::uint64_t {64} << 20;
        constexpr std::uint64_t kMost = std::uint64_t {1} << 44;
        // The order of the tests matters: error and shift < 0 are checked before shift is used,
        // and amount is compared with kMost >> shift before it is shifted, so nothing overflows.
        // '1G' gives 1 << 30, inside the 64 MiB to 1 << 44 range, while '63M' falls below kLeast.
        if (error != std::errc() || shift < 0 || amount > (kMost >> shift) || (amount << shift) < kLeast)
            return UsageError {"invalid memory size '" + std::string(value) + "' (64M to 16384G)"};
        options.memoryBytes = amount << shift;
        break;
    }
    case OptionId::Timeout: {
        unsigned seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // 0 is refused here although it is the stored default meaning no limit, so no limit is had
        // only by leaving the option out.
        if (error != std::errc() || end != value.data() + value.size() || seconds == 0 || seconds > 1'000'000)
            return UsageError {"invalid timeout '" + std::string(value) + "'"};
        options.timeoutSeconds = seconds;
        break;
    }
    case OptionId::MaxUnpacked:
    case OptionId::MaxMembers:
    case OptionId::MaxDepth:
    case OptionId::MaxRatio: {
        // The four limits share one parse: only --max-unpacked takes a K, M or G suffix, and only
        // --max-depth has a tighter cap of 64, which also makes the int cast below exact.
        const std::optional<std::uint64_t> amount = parseAmount(value, option.id == OptionId::MaxUnpacked);
        if (!amount || (option.id == OptionId::MaxDepth && *amount > 64))
            return UsageError {"invalid limit '" + std::string(value) + "'"};
        UnpackLimits& limits = options.unpackLimits;
        if (option.id == OptionId::MaxUnpacked)
            limits.maxUnpackedBytes = *amount;
        else if (option.id == OptionId::MaxMembers)
            limits.maxMembers = *amount;
        else if (option.id == OptionId::MaxDepth)
            limits.maxDepth = static_cast<int>(*amount);
        else
            limits.maxRatio = *amount;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

// Sets an option that takes no value; giving it twice is the same as once, and --silent lands on
// the Quiet case as -q does.
void setFlag(Options& options, const OptionRow& option)
{
    switch (option.id) {
    case OptionId::All:
        options.all = true;
        break;
    case OptionId::WithFileName:
        options.withFileName = true;
        break;
    case OptionId::Null:
        options.nulAfterFileName = true;
        break;
    case OptionId::NoOcr:
        options.readByOcr = false;
        break;
    case OptionId::NoArchives:
        options.readArchives = false;
        break;
    case OptionId::Verbose:
        options.verbose = true;
        break;
    case OptionId::Quiet:
        options.quiet = true;
        break;
    case OptionId::Help:
        options.showHelp = true;
        break;
    case OptionId::Version:
        options.showVersion = true;
        break;
    default:
        break;
    }
}

// Run after all words are read, since the two lists may be given in either order; a single list
// read from standard input is allowed.
std::optional<UsageError> checkCombination(const Options& options)
{
    if (options.filesFrom == "-" && options.files0From == "-")
        return UsageError {"standard input cannot hold both the --files-from and the --files0-from list"};
    return std::nullopt;
}

} // namespace

std::variant<Options, UsageError> parseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone '-' names standard input as a path, and after '--' every word is a path, even one
        // that starts with '-'; paths and options may be mixed in any order.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            options.paths.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Takes the next word as the value whatever it looks like, so '-d -q' sets the domain text
        // to '-q'; the ++i makes the outer loop skip the word taken.
        const auto nextValue = [&](std::string_view option) -> std::variant<std::string_view, UsageError> {
            if (i + 1 >= arguments.size())
                return UsageError {"option '" + std::string(option) + "' needs a value"};
            return std::string_view(arguments[++i]);
        };
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            const std::size_t equals = body.find('=');
            const OptionRow* option = findLongOption(body.substr(0, equals));
            // A flag written with a value, such as '--all=yes', is reported as unknown rather than
            // having the value dropped.
            if (option == nullptr || (option->value == ValueKind::None && equals != std::string_view::npos))
                return UsageError {"unknown option '" + std::string(argument) + "'"};
            if (option->value == ValueKind::None) {
                setFlag(options, *option);
                continue;
            }
            std::string_view value;
            if (equals != std::string_view::npos) {
                value = body.substr(equals + 1);
            } else {
                auto next = nextValue(argument);
                if (auto* error = std::get_if<UsageError>(&next))
                    return *error;
                value = std::get<std::string_view>(next);
            }
            if (auto error = setValue(options, *option, value))
                return *error;
            continue;
        }
        // A group of short options, "-Hq"; a valued one takes the rest of the group or the next word.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            // For example '-Hqd.org' sets H and q and gives '.org' to -d, while '-dH' gives 'H' to
            // -d rather than setting -H.
            const char c = argument[at];
            const OptionRow* option = findShortOption(c);
            if (option == nullptr)
                return UsageError {"unknown option '-" + std::string(1, c) + "'"};
            if (option->value == ValueKind::None) {
                setFlag(options, *option);
                continue;
            }
            std::string_view value = argument.substr(at + 1);
            if (value.empty()) {
                auto next = nextValue(std::string("-") + c);
                if (auto* error = std::get_if<UsageError>(&next))
                    return *error;
                value = std::get<std::string_view>(next);
            }
            if (auto error = setValue(options, *option, value))
                return *error;
            break;
        }
    }
    if (auto error = checkCombination(options))
        return *error;
    return options;
}

std::string helpText()
{
    // Option names take the first columns, their help the rest, from this column on.
    constexpr std::size_t kHelpColumn = 26;
    std::string text = R"(Usage: tessaly-extract [OPTION]... [PATH]...
Print the e-mail addresses found in documents, each distinct address once, in
the order found (letter case is ignored when comparing; the first spelling is
kept). A PATH is a document (plain text, HTML, RTF, PDF, Word, Excel,
OpenDocument, Office Open XML, mail, or a picture: PNG, JPEG, TIFF, BMP, GIF,
WebP), an archive or compressed file (zip, tar, 7z, cpio, ar, ISO 9660; gzip,
bzip2, xz, lzip, zstd), whose members are read as documents and named
ARCHIVE//MEMBER, or a folder, which is read recursively without following
symbolic links; a folder's files that hold no text are skipped. With no PATH, or
when PATH is -, standard input is read. Pictures and PDF pages without text are
read by OCR, which can miss or misread characters.

Options:
)";
    for (const OptionRow& option : optionTable()) {
        // Rows with empty help, the --silent alias here, are left out.
        if (option.help.empty())
            continue;
        std::string names
            = option.shortName != '\0' ? std::string("  -") + option.shortName + ", " : "      ";
        names += "--";
        names += option.longName;
        if (option.value != ValueKind::None) {
            names += '=';
            names += option.valueName;
        }
        // Pads the names to kHelpColumn, or adds two spaces when they reach within two columns of
        // it. '  -d, --domain=TEXT' is 19 characters and gets 7 spaces; '
        // --max-unpacked=SIZE' is 25 and gets two, so its help starts at column 27.
        names.append(names.size() + 2 <= kHelpColumn ? kHelpColumn - names.size() : 2, ' ');
        text += names;
        // Each line break of the help text is followed by kHelpColumn spaces, so continuation
        // lines start under the first.
        for (const char c : option.help) {
            text += c;
            if (c == '\n')
                text.append(kHelpColumn, ' ');
        }
        text += '\n';
    }
    text += R"(
It reads at most N documents at once (see -j), each on a thread of its own, and
hands each document that needs a parser to a confined reader process (one per
thread, at most four per processor, started when first needed and reused). The
pages of PDF files and the pages read by OCR are shared with a reader's helper
threads; the readers share the processors between them. Each thread that reads
by OCR runs an engine of its own. A large file or a compressed part of a
document may take one more thread while it is read.

Exit status: 0 when an address was found, 1 when none was, 2 when a document, a
folder or a list could not be read, or the command line is wrong. Every readable
document is still read, and each problem is reported on standard error in its
turn.
)";
    return text;
}

} // namespace tessaly::cli

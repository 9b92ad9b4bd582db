#include "cli/extraction.h"

#include "cli/distinct_gathering.h"
#include "cli/output_sink.h"
#include "cli/reading_pool.h"
#include "cli/source_scan.h"
#include "document/document_loader.h"
#include "document/document_text.h"
#include "document/file_reader.h"
#include "document/folder_walk.h"
#include "output/list_exports.h"
#include "reader/reader_pool.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace tessaly::cli {
namespace {

constexpr std::string_view kStandardInputName = "(standard input)";

void reportProblem(std::string_view path, std::string_view reason)
{
    std::string line = "tessaly-extract: ";
    line.append(path);
    line.append(": ");
    line.append(reason);
    line.push_back('\n');
    // One write per line, so that lines from a folder walk and from the readers never mix.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

std::string_view recordEnd(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Csv:
        return csvExportSuffix(CsvSeparator::Comma);
    case OutputFormat::CsvLines:
        return csvExportSuffix(CsvSeparator::LineBreak);
    case OutputFormat::Lines:
        break;
    }
    return "\n";
}

// The paths of a list file (--files-from, or --files0-from when `nulSeparated`) added to
// `paths`; false, with the problem reported, when the list cannot be read or is not of its kind.
bool readPathList(const std::string& listPath, bool nulSeparated, std::vector<std::string>& paths)
{
    std::string bytes;
    const bool standardInput = listPath == "-";
    if (standardInput) {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            reportProblem(kStandardInputName, "The list could not be read.");
            return false;
        }
    } else {
        FileBytes file = readRegularFile(listPath);
        if (!file.ok) {
            reportProblem(listPath, file.error);
            return false;
        }
        bytes = std::move(file.bytes);
    }
    // A NUL-separated list given to --files-from would otherwise be read as one long name.
    if (!nulSeparated && bytes.find('\0') != std::string::npos) {
        reportProblem(standardInput ? kStandardInputName : std::string_view(listPath),
            "The list holds NUL bytes; read a NUL-separated list with --files0-from.");
        return false;
    }
    const char separator = nulSeparated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string path = bytes.substr(start, end - start);
        if (!nulSeparated && path.ends_with('\r'))
            path.pop_back();
        if (!path.empty())
            paths.push_back(std::move(path));
        start = end + 1;
    }
    return true;
}

// Turns the named paths into documents: folders are walked, "-" is standard input. A folder
// that cannot be read takes its place among the documents, so that it is reported where the
// walk met it, among the results, rather than before all of them. The files a walk found are
// noted in `walked`: those that hold no text are passed over quietly.
std::vector<Source> gatherSources(
    const std::vector<std::string>& paths, std::unordered_set<std::string>& walked)
{
    std::vector<Source> sources;
    for (const std::string& path : paths) {
        if (path == "-") {
            sources.push_back({std::string(kStandardInputName), true, {}});
            continue;
        }
        struct stat info { };
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            walkFolder(
                path,
                [&](const std::string& file) {
                    sources.push_back({file, false, {}});
                    walked.insert(file);
                },
                [&](const std::string& folder, const std::string& reason) {
                    sources.push_back({folder, false, reason});
                });
        } else {
            // Anything else is opened as it is, and a failure reported when it is read.
            sources.push_back({path, false, {}});
        }
    }
    return sources;
}

// Reads the documents on `threads` threads and hands `print` each document's addresses, in
// the documents' order, as they come; true when there was any. Ends early when the output does.
template<typename Print>
bool printEveryDocumentsAddresses(const std::vector<Source>& sources, const ScanRules& rules,
    unsigned threads, const OutputSink& out, Print print, const ProblemReport& report)
{
    bool found = false;
    const auto handle = [&](std::size_t i, std::string_view addresses) {
        std::size_t start = 0;
        while (start < addresses.size()) {
            const std::size_t end = addresses.find('\n', start);
            // A member of an archive comes before its address: "MEMBER\0ADDRESS".
            const std::string_view line = addresses.substr(start, end - start);
            const std::size_t mark = line.find('\0');
            if (mark == std::string_view::npos)
                print(i, {}, line);
            else
                print(i, line.substr(0, mark), line.substr(mark + 1));
            start = end + 1;
        }
        found = found || !addresses.empty();
        return !out.broken();
    };
    ReadingPool pool(sources, rules, threads);
    bool going = true;
    for (std::size_t i = 0; i < sources.size() && going; ++i) {
        while (going) {
            auto more = pool.takeMore(i);
            if (auto* chunks = std::get_if<std::vector<std::string>>(&more)) {
                for (const std::string& chunk : *chunks)
                    going = going && handle(i, chunk);
                continue;
            }
            SourceResult& result = std::get<SourceResult>(more);
            going = handle(i, result.addresses);
            if (!result.ok)
                report(sources[i].path, result.error, true);
            else if (!result.warning.empty())
                // What was read still counts; the reader is told what was not.
                report(sources[i].path, result.warning, false);
            break;
        }
    }
    pool.stop();
    return found;
}

} // namespace

int runExtraction(const Options& options)
{
    std::vector<std::string> paths = options.paths;
    bool troubled = false;
    // An unreadable list is reported, and the other documents are still read.
    if (options.filesFrom && !readPathList(*options.filesFrom, false, paths))
        troubled = true;
    if (options.files0From && !readPathList(*options.files0From, true, paths))
        troubled = true;
    if (!options.filesFrom && !options.files0From && paths.empty())
        paths.emplace_back("-");

    std::unordered_set<std::string> walked;
    const std::vector<Source> sources = gatherSources(paths, walked);

    ScanRules rules;
    rules.domainText = options.domainText;
    rules.readByOcr = options.readByOcr;
    rules.readArchives = options.readArchives;
    rules.unpackLimits = options.unpackLimits;
    rules.nameParts = options.withFileName;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency()),
        std::max<std::size_t>(sources.size(), 1)));
    // One reader per reading thread, up to a few per core: more would only share the cores.
    ReaderPoolSettings readerSettings;
    readerSettings.readers = std::min(threads, 4 * std::max(1u, std::thread::hardware_concurrency()));
    readerSettings.memoryBytes = options.memoryBytes;
    readerSettings.totalLimit = std::chrono::seconds(options.timeoutSeconds);
    // A large zip archive is shared out among as many readers as -j allows, or as there are cores.
    readerSettings.archiveShares = static_cast<unsigned>(std::min<std::size_t>(
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency()), 64));
    readerSettings.copyWarmReader = std::max(readerSettings.readers, readerSettings.archiveShares) > 1;
    ReaderPool readers(readerSettings);
    rules.readers = &readers;
    const auto report = [&](std::string_view path, std::string_view reason, bool unreadable) {
        // A picture or other file without text met in a folder is no trouble, as grep passes over
        // binary files; one named on the command line is.
        if (unreadable && reason == kNoReadableTextError && walked.contains(std::string(path))) {
            if (options.verbose)
                reportProblem(path, "skipped: it holds no text");
            return;
        }
        // A warning about several members comes one line each.
        std::size_t start = 0;
        while (start <= reason.size()) {
            const std::size_t end = std::min(reason.find('\n', start), reason.size());
            reportProblem(path, reason.substr(start, end - start));
            start = end + 1;
        }
        troubled = troubled || unreadable;
    };

    OutputSink out(STDOUT_FILENO);
    const std::string_view end = recordEnd(options.format);
    bool found = false;
    if (options.quiet) {
        found = gatherDistinctAddresses(sources, rules, threads, true, report, {}).found;
        if (found)
            return kExitFound;
    } else if (options.all || options.withFileName) {
        // Printed as found: every occurrence, or each document's own addresses with its name.
        rules.dropRepeats = !options.all;
        // What was printed before a problem goes out before its report, so that the two streams
        // together tell the story in order.
        const ProblemReport reportInTurn
            = [&](std::string_view path, std::string_view reason, bool unreadable) {
                  out.flush();
                  report(path, reason, unreadable);
              };
        found = printEveryDocumentsAddresses(
            sources, rules, threads, out,
            [&](std::size_t i, std::string_view member, std::string_view address) {
                if (options.withFileName) {
                    out.write(sources[i].path);
                    if (!member.empty()) {
                        out.write(kMemberSeparator);
                        out.write(member);
                    }
                    out.write(options.nulAfterFileName ? std::string_view("\0", 1) : "\t");
                }
                out.write(address);
                out.write(end);
            },
            reportInTurn);
    } else {
        found
            = gatherDistinctAddresses(sources, rules, threads, false, report, [&](std::string_view address) {
                  out.write(address);
                  out.write(end);
                  return !out.broken();
              }).found;
    }
    out.flush();
    if (!out.failure().empty()) {
        reportProblem("standard output", out.failure());
        return kExitTrouble;
    }
    if (troubled)
        return kExitTrouble;
    return found ? kExitFound : kExitNothingFound;
}

} // namespace tessaly::cli

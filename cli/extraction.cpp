#include "cli/extraction.h"

#include "cli/output_sink.h"
#include "cli/source_scan.h"
#include "document/file_reader.h"
#include "document/folder_walk.h"
#include "engine/result_list.h"
#include "output/list_exports.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

namespace tessaly::cli {
namespace {

constexpr std::string_view kStandardInputName = "(standard input)";

struct Source {
    std::string path;
    bool standardInput = false;
};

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

// The paths listed in the --files-from file, or std::nullopt when it cannot be read.
std::optional<std::vector<std::string>> readPathList(const std::string& listPath, bool nulSeparated)
{
    std::string bytes;
    if (listPath == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        FileBytes file = readRegularFile(listPath);
        if (!file.ok) {
            reportProblem(listPath, file.error);
            return std::nullopt;
        }
        bytes = std::move(file.bytes);
    }
    std::vector<std::string> paths;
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
    return paths;
}

// Turns the named paths into documents: folders are walked, "-" is standard input. False when
// something could not be read.
bool gatherSources(const std::vector<std::string>& paths, std::vector<Source>& sources)
{
    bool allRead = true;
    for (const std::string& path : paths) {
        if (path == "-") {
            sources.push_back({std::string(kStandardInputName), true});
            continue;
        }
        struct stat info { };
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            walkFolder(
                path,
                [&](const std::string& file) {
                    sources.push_back({file, false});
                },
                [&](const std::string& folder, const std::string& reason) {
                    reportProblem(folder, reason);
                    allRead = false;
                });
        } else {
            // Anything else is opened as it is, and a failure reported when it is read.
            sources.push_back({path, false});
        }
    }
    return allRead;
}

// Documents are read by several threads at once and their results taken in order, so that
// the output is the same whatever the number of threads. Readers stay at most a few
// documents ahead of the output, which bounds the memory held by finished results.
class ReadingPool {
public:
    ReadingPool(const std::vector<Source>& sources, const ScanRules& rules, unsigned threads)
        : sources_(sources)
        , results_(sources.size())
        , chunks_(sources.size())
        , done_(sources.size(), false)
        , window_(std::size_t {threads} * 8)
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this, rules] { work(rules); });
    }
    ReadingPool(const ReadingPool&) = delete;
    ReadingPool& operator=(const ReadingPool&) = delete;
    ~ReadingPool()
    {
        stop();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // More of document `index`, the next one in order: the addresses it handed over while
    // being read, or, once it is read, its result (with the addresses found since).
    std::variant<std::vector<std::string>, SourceResult> takeMore(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        if (!done_[index] && chunks_[index].empty()) {
            awaited_ = index;
            ready_.wait(lock, [&] { return done_[index] || !chunks_[index].empty(); });
        }
        if (!chunks_[index].empty())
            return std::exchange(chunks_[index], {});
        SourceResult result = std::move(results_[index]);
        taken_ = index + 1;
        // Readers wait when they are a whole window ahead, and are woken once half of it is
        // free, so that each wake-up is worth several documents; a reader that holds a long
        // document's addresses waits for its document's turn.
        if (handOversWaiting_ > 0 || (readersWaiting_ > 0 && next_ <= taken_ + window_ / 2))
            room_.notify_all();
        return result;
    }

    void stop()
    {
        stopping_.store(true);
        std::lock_guard lock(mutex_);
        room_.notify_all();
    }

private:
    void work(const ScanRules& rules)
    {
        SourceScanner scanner(rules);
        while (true) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                ++readersWaiting_;
                room_.wait(lock,
                    [&] { return stopping_.load() || next_ >= sources_.size() || next_ < taken_ + window_; });
                --readersWaiting_;
                if (stopping_.load() || next_ >= sources_.size())
                    return;
                index = next_++;
            }
            const Source& source = sources_[index];
            SourceResult result = scanner.scan(source.path, source.standardInput, stopping_,
                [&](std::string& chunk) { handOver(index, chunk); });
            std::lock_guard lock(mutex_);
            results_[index] = std::move(result);
            done_[index] = true;
            // Only the result the output waits for is worth a wake-up.
            if (index == awaited_)
                ready_.notify_one();
        }
    }

    // A long document's addresses go to the output while it is read, so that they are held
    // once, in the output's list. A document that is not the next one in order waits for its
    // turn first; the next one is never held up, so the output always moves.
    void handOver(std::size_t index, std::string& chunk)
    {
        std::unique_lock lock(mutex_);
        ++handOversWaiting_;
        room_.wait(lock, [&] { return stopping_.load() || taken_ == index; });
        --handOversWaiting_;
        chunks_[index].push_back(std::move(chunk));
        chunk.clear();
        if (index == awaited_)
            ready_.notify_one();
    }

    const std::vector<Source>& sources_;
    std::vector<SourceResult> results_;
    std::vector<std::vector<std::string>> chunks_;
    std::vector<bool> done_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::size_t awaited_ = static_cast<std::size_t>(-1);
    int readersWaiting_ = 0;
    int handOversWaiting_ = 0;
    std::atomic<bool> stopping_ {false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::vector<std::thread> threads_;
};

template<typename Visit> void forEachAddress(std::string_view addresses, Visit visit)
{
    std::size_t start = 0;
    while (start < addresses.size()) {
        const std::size_t end = addresses.find('\n', start);
        visit(addresses.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

int runExtraction(const Options& options)
{
    std::vector<std::string> paths = options.paths;
    bool troubled = false;
    if (options.filesFrom) {
        std::optional<std::vector<std::string>> listed
            = readPathList(*options.filesFrom, options.nulSeparated);
        if (!listed)
            return kExitTrouble;
        paths.insert(paths.end(), listed->begin(), listed->end());
    } else if (paths.empty()) {
        paths.emplace_back("-");
    }

    std::vector<Source> sources;
    if (!gatherSources(paths, sources))
        troubled = true;

    // Printed as found: every occurrence, or each document's own addresses with its name.
    // Otherwise the addresses are gathered with the result list's key rule and printed at the end.
    const bool streaming = options.all || options.withFileName;
    ScanRules rules;
    rules.domainText = options.domainText;
    // Without a file name, the gathering list drops the repeats.
    rules.dropRepeats = options.withFileName && !options.all;
    rules.dropRepeatsOfLongDocuments = !options.all;
    rules.readByOcr = options.readByOcr;
    const unsigned threads
        = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

    OutputSink out(STDOUT_FILENO);
    const std::string_view end = recordEnd(options.format);
    ResultList gathered;
    bool found = false;
    {
        ReadingPool pool(
            sources, rules, std::min<std::size_t>(threads, std::max<std::size_t>(sources.size(), 1)));
        // Takes the addresses of document `i`; false when the output should end.
        const auto handle = [&](std::size_t i, std::string_view addresses) {
            if (addresses.empty())
                return true;
            found = true;
            if (options.quiet)
                return false;
            if (!streaming) {
                forEachAddress(addresses, [&](std::string_view address) { gathered.append(address); });
                return true;
            }
            forEachAddress(addresses, [&](std::string_view address) {
                if (options.withFileName) {
                    out.write(sources[i].path);
                    out.write("\t");
                }
                out.write(address);
                out.write(end);
            });
            return !out.broken();
        };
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
                if (!result.ok) {
                    reportProblem(sources[i].path, result.error);
                    troubled = true;
                } else if (!result.warning.empty()) {
                    // What was read still counts; the reader is told what was not.
                    reportProblem(sources[i].path, result.warning);
                }
                break;
            }
        }
        pool.stop();
    }
    if (options.quiet && found)
        return kExitFound;

    for (std::size_t i = 0; i < gathered.count() && !out.broken(); ++i) {
        out.write(gathered.text(i));
        out.write(end);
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

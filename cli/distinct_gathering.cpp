#include "cli/distinct_gathering.h"

#include "cli/first_occurrence_set.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tessaly::cli {
namespace {

// Addresses are handed to the set in batches of about this many: enough to make a shard's
// lock and its cache misses worth taking together.
constexpr std::size_t kBatchAddresses = 4096;

// Where a document's first occurrences lie: a range of one thread's log.
struct Run {
    std::size_t log = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// What one thread found: the entries of the occurrences that were, when they were added,
// their key's first, in the order the thread read them. An entry that an earlier occurrence
// took over later on names another document, and is passed over at the end.
struct ThreadLog {
    using Record = const FirstOccurrenceSet::Entry*;

    std::size_t number = 0;
    BulkMemory memory; // the records, and the set's entries and texts this thread added
    BulkArray<Record, 12> records;
    std::size_t document = kNoDocument; // the document whose run is open

    static constexpr std::size_t kNoDocument = static_cast<std::size_t>(-1);

    void append(std::size_t at, Record record, std::vector<Run>& runs)
    {
        if (at != document) {
            close(runs);
            document = at;
            runs[document] = {number, records.size(), records.size()};
        }
        records.append(record, memory);
    }
    void close(std::vector<Run>& runs)
    {
        if (document != kNoDocument)
            runs[document].end = records.size();
        document = kNoDocument;
    }
};

// Problems are reported in the documents' order: a document's once every one before it is read.
class OrderedReports {
public:
    OrderedReports(const std::vector<Source>& sources, const ProblemReport& report)
        : sources_(sources)
        , report_(report)
        , done_(sources.size(), false)
    {
    }

    void finished(std::size_t document, const SourceResult& result)
    {
        std::lock_guard lock(mutex_);
        done_[document] = true;
        if (!result.ok)
            held_.emplace(document, Problem {result.error, true});
        else if (!result.warning.empty())
            held_.emplace(document, Problem {result.warning, false});
        for (; next_ < done_.size() && done_[next_]; ++next_) {
            const auto problem = held_.find(next_);
            if (problem == held_.end())
                continue;
            report_(sources_[next_].path, problem->second.reason, problem->second.unreadable);
            held_.erase(problem);
        }
    }

private:
    struct Problem {
        std::string reason;
        bool unreadable;
    };

    const std::vector<Source>& sources_;
    const ProblemReport& report_;
    std::mutex mutex_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    std::map<std::size_t, Problem> held_;
};

// The addresses one thread has read and not yet handed to the set. Their texts lie in one
// buffer, which may move as it grows, so they are kept as offsets until the hand-over.
class PendingBatch {
public:
    void add(std::string_view address, Occurrence at)
    {
        pending_.push_back({text_.size(), address.size(), at});
        text_.append(address);
    }
    std::size_t size() const { return pending_.size(); }

    // Hands the batch to the set and logs the occurrences that became their key's first.
    void handTo(FirstOccurrenceSet& set, ThreadLog& log, std::vector<Run>& runs)
    {
        if (pending_.empty())
            return;
        addresses_.clear();
        for (const Pending& pending : pending_)
            addresses_.push_back({std::string_view(text_).substr(pending.offset, pending.size), pending.at});
        set.add(addresses_, first_, log.memory);
        for (std::size_t i = 0; i < addresses_.size(); ++i) {
            if (first_[i] != nullptr)
                log.append(addresses_[i].at.document, first_[i], runs);
        }
        pending_.clear();
        text_.clear();
    }

private:
    struct Pending {
        std::size_t offset;
        std::size_t size;
        Occurrence at;
    };
    std::vector<Pending> pending_;
    std::string text_;
    std::vector<FirstOccurrenceSet::Address> addresses_;
    std::vector<const FirstOccurrenceSet::Entry*> first_;
};

class Gathering {
public:
    Gathering(const std::vector<Source>& sources, const ScanRules& rules, bool stopAtFirst,
        const ProblemReport& report)
        : sources_(sources)
        , rules_(rules)
        , stopAtFirst_(stopAtFirst)
        , reports_(sources, report)
        , runs_(sources.size())
    {
    }

    // One thread's share: documents in increasing order, so that its log is in the order
    // of the occurrences.
    // Runs `work`; an exception (memory running out, say) stops the other threads and is
    // kept for the caller, the first one only.
    void workOrStop(ThreadLog& log)
    {
        try {
            work(log);
        } catch (...) {
            std::lock_guard lock(failureMutex_);
            if (!failure_)
                failure_ = std::current_exception();
            stop_.store(true);
        }
    }

    void rethrowFailure() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

    void work(ThreadLog& log)
    {
        SourceScanner scanner(rules_);
        PendingBatch batch;
        while (!stop_.load(std::memory_order_relaxed)) {
            const std::size_t document = next_.fetch_add(1, std::memory_order_relaxed);
            if (document >= sources_.size())
                break;
            std::uint64_t ordinal = 0;
            bool found = false;
            const SourceScanner::AddressSink take = [&](std::string_view address) {
                found = true;
                if (stopAtFirst_) {
                    stop_.store(true);
                    return;
                }
                batch.add(address, {document, ordinal++});
                if (batch.size() >= kBatchAddresses)
                    batch.handTo(set_, log, runs_);
            };
            const Source& source = sources_[document];
            const SourceResult result = scanner.scanEach(source, stop_, take);
            if (found)
                found_.store(true, std::memory_order_relaxed);
            if (!result.ok)
                troubled_.store(true, std::memory_order_relaxed);
            reports_.finished(document, result);
        }
        batch.handTo(set_, log, runs_);
        log.close(runs_);
    }

    // Once every thread is done: the first occurrences, document by document, less those
    // that an earlier one took over later on. A document is first for a key at most once,
    // as one thread reads it in order, so an entry that still names it holds its occurrence.
    void printInOrder(const std::vector<ThreadLog>& logs, const std::function<bool(std::string_view)>& print)
    {
        for (std::size_t document = 0; document < runs_.size(); ++document) {
            const Run& run = runs_[document];
            const ThreadLog& log = logs[run.log];
            for (std::size_t r = run.begin; r < run.end; ++r) {
                const FirstOccurrenceSet::Entry& entry = *log.records[r];
                if (entry.first.document == document && !print(entry.text()))
                    return;
            }
        }
    }

    Gathered outcome() const { return {found_.load(), troubled_.load()}; }

private:
    const std::vector<Source>& sources_;
    const ScanRules& rules_;
    const bool stopAtFirst_;
    OrderedReports reports_;
    FirstOccurrenceSet set_;
    std::vector<Run> runs_;
    std::atomic<std::size_t> next_ {0};
    std::atomic<bool> stop_ {false};
    std::atomic<bool> found_ {false};
    std::atomic<bool> troubled_ {false};
    std::mutex failureMutex_;
    std::exception_ptr failure_;
};

} // namespace

Gathered gatherDistinctAddresses(const std::vector<Source>& sources, const ScanRules& rules, unsigned threads,
    bool stopAtFirst, const ProblemReport& report, const std::function<bool(std::string_view address)>& print)
{
    ScanRules kept = rules;
    // The set drops the repeats, within a document as across documents.
    kept.dropRepeats = false;
    kept.dropRepeatsOfLongDocuments = false;
    Gathering gathering(sources, kept, stopAtFirst, report);
    threads = std::max(1u, threads);
    std::vector<ThreadLog> logs(threads);
    for (std::size_t i = 0; i < logs.size(); ++i)
        logs[i].number = i;
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < threads; ++i)
            helpers.emplace_back([&gathering, &log = logs[i]] { gathering.workOrStop(log); });
        gathering.workOrStop(logs[0]);
    }
    gathering.rethrowFailure();
    if (!stopAtFirst)
        gathering.printInOrder(logs, print);
    return gathering.outcome();
}

} // namespace tessaly::cli

// Throughput of the address recognizer next to memchr('@'), RE2 and std::regex on the shared
// corpus, its linearity on adversarial inputs, and the result list's append rates.
//
// Run by hand: engine_bench [--corpus=FILE] [benchmark flags]. The corpus defaults to
// $TESSALY_BENCH_CORPUS, then to shared/bench/input-text.txt beside the source tree; without
// it the corpus benchmarks are skipped. A summary of rates and ratios follows the table.

#include "engine/address_recognizer.h"
#include "engine/result_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <re2/re2.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pattern RE2 and std::regex search for, and the reference count that checkCorpusMatches
// compares findAddresses against.
constexpr const char* kPattern = "[a-zA-Z0-9-_.]+@[a-zA-Z0-9-_.]+\\.[a-zA-Z0-9]+";
// For the shared corpus, 15 copies make 102,520,185 bytes.
constexpr int kCopies = 15;
// The shared corpus: its size, and the matches one copy of it holds.
constexpr std::size_t kKnownCorpusSize = 6'834'679;
constexpr std::size_t kKnownCorpusMatches = 92;
// std::regex runs only on this many leading bytes. The rate is computed from the same prefix, so
// its MB/s still compares with the others.
constexpr std::size_t kRegexPrefix = 1'000'000;
// Both the number of generated addresses and the number of appends per iteration in rejectRepeats.
constexpr std::size_t kListSize = 1'000'000;

// Filled once in main before any benchmark is registered, and read by every corpus benchmark.
std::string corpus; // kCopies copies of the corpus file, joined

// Returns false, leaving the corpus empty, when the file cannot be opened or is empty. main then
// skips the corpus benchmarks.
bool loadCorpus(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string one = std::move(bytes).str();
    if (one.empty())
        return false;
    corpus.reserve(one.size() * kCopies);
    for (int i = 0; i < kCopies; ++i)
        corpus += one;
    return true;
}

// Counts non-overlapping matches. Each search starts from `at` in the whole text, and the next one
// resumes at the end of the last match. The pattern matches at least one character, so `at` always
// moves forward.
std::size_t countWithRe2(const RE2& re, std::string_view text)
{
    std::size_t count = 0;
    re2::StringPiece match;
    std::size_t at = 0;
    while (at < text.size()
        && re.Match(
            re2::StringPiece(text.data(), text.size()), at, text.size(), RE2::UNANCHORED, &match, 1)) {
        ++count;
        at = static_cast<std::size_t>(match.data() - text.data()) + match.size();
    }
    return count;
}

// Counts every '@' by jumping between them with memchr: the rate of finding the candidates and
// doing nothing else.
std::size_t countAt(std::string_view text)
{
    std::size_t count = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (
        (p = static_cast<const char*>(std::memchr(p, '@', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

// Sets the bytes_per_second counter that SummaryReporter reads.
void setBytes(benchmark::State& state, std::size_t bytesPerIteration)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytesPerIteration));
}

void memchrAt(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(countAt(corpus));
    setBytes(state, corpus.size());
}

void findAddressesCorpus(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::findAddresses(corpus).size());
    setBytes(state, corpus.size());
}

void re2Corpus(benchmark::State& state)
{
    const RE2 re(kPattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(countWithRe2(re, corpus));
    setBytes(state, corpus.size());
}

void stdRegexPrefix(benchmark::State& state)
{
    const std::regex re(kPattern, std::regex::ECMAScript);
    const std::string_view prefix(corpus.data(), std::min(kRegexPrefix, corpus.size()));
    for (auto _ : state) {
        const std::cregex_iterator begin(prefix.data(), prefix.data() + prefix.size(), re);
        // Walking the iterator to the end counts the matches, so every match is found inside the
        // timed loop.
        benchmark::DoNotOptimize(std::distance(begin, std::cregex_iterator()));
    }
    setBytes(state, prefix.size());
}

// Inputs that make a careless scanner go back over the same bytes again and again.
std::string adversarialText(const std::string& shape, std::size_t size)
{
    std::string text;
    text.reserve(size);
    // Each shape fills about `size` bytes. The first is exactly size: size - 5 letters, then
    // "@b.cd". Any name not listed, here "a.b@c-repeated", takes the last branch. A size that is
    // not a multiple of 2 or 5 leaves the repeated shapes a few bytes short.
    if (shape == "letters-then-address") {
        text.assign(size - 5, 'k');
        text += "@b.cd";
    } else if (shape == "a@-repeated") {
        while (text.size() + 2 <= size)
            text += "a@";
    } else if (shape == "x@-then-full-stops") {
        text = "x@";
        text.resize(size, '.');
    } else {
        while (text.size() + 5 <= size)
            text += "a.b@c";
    }
    return text;
}

void adversarial(benchmark::State& state, const std::string& shape, std::size_t size)
{
    // Built outside the timed loop, so only the scan is measured.
    const std::string text = adversarialText(shape, size);
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::findAddresses(text).size());
    setBytes(state, text.size());
}

// Plausible distinct addresses: a random name, a number and one of a thousand domains.
const std::vector<std::string>& distinctAddresses()
{
    static const std::vector<std::string> addresses = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::uniform_int_distribution<int> nameLength(4, 10);
        std::vector<std::string> all;
        all.reserve(kListSize);
        for (std::size_t i = 0; i < kListSize; ++i) {
            std::string address;
            for (int n = nameLength(random); n > 0; --n)
                address += static_cast<char>(letter(random));
            address += '.' + std::to_string(i) + "@mail" + std::to_string(i % 1000) + ".example.org";
            all.push_back(std::move(address));
        }
        return all;
    }();
    return addresses;
}

void appendDistinct(benchmark::State& state)
{
    const std::vector<std::string>& addresses = distinctAddresses();
    for (auto _ : state) {
        // A fresh list each iteration, so every append adds a new entry.
        tessaly::ResultList list;
        for (const std::string& address : addresses)
            benchmark::DoNotOptimize(list.append(address));
        state.PauseTiming(); // not the freeing of the list
        list.clear();
        state.ResumeTiming();
    }
    // One item per append: iterations × 1,000,000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * addresses.size()));
}

// One million appends of addresses the list holds, taken in turn from its first
// `listSize` entries.
void rejectRepeats(benchmark::State& state, std::size_t listSize)
{
    const std::vector<std::string>& addresses = distinctAddresses();
    tessaly::ResultList list;
    // The list is filled before timing. The timed loop then only appends addresses the list
    // already holds.
    for (std::size_t i = 0; i < listSize; ++i)
        list.append(addresses[i]);
    for (auto _ : state) {
        // `at` wraps to 0 at listSize. With 50,000 entries each address is appended 20 times per
        // iteration; with 1,000,000 each is appended once.
        for (std::size_t i = 0, at = 0; i < kListSize; ++i, at = at + 1 == listSize ? 0 : at + 1)
            benchmark::DoNotOptimize(list.append(addresses[at]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kListSize));
}

// The "max" statistic over the 5 repetitions. For a rate counter this is the best rate.
double maxOf(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// The console table, then each benchmark's best rate of its repetitions and the ratios.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    // After printing the table, keeps each benchmark's rate from its "max" aggregate, keyed by the
    // name it was registered with. Benchmarks set either bytes or items, so the larger of the two
    // counters is the one that was set.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "max")
                continue;
            const auto rate = [&](const char* counter) {
                const auto it = run.counters.find(counter);
                return it == run.counters.end() ? 0.0 : it->second.value;
            };
            best_[run.run_name.function_name] = std::max(rate("bytes_per_second"), rate("items_per_second"));
        }
    }

    // Runs after every benchmark has been reported. ResultList rates are shown as appends per
    // second, the rest as bytes in MB of 1e6.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nBest rate of each benchmark's repetitions\n");
        for (const auto& [name, value] : best_) {
            if (name.starts_with("ResultList"))
                std::printf("  %-44s %10.2f million/s\n", name.c_str(), value / 1e6);
            else
                std::printf("  %-44s %10.1f MB/s\n", name.c_str(), value / 1e6);
        }
        std::printf("\nRatios\n");
        // The targets are printed beside each ratio for the reader. They are not checked.
        ratio("corpus/findAddresses", "corpus/memchr('@')", "target >= 0.9");
        ratio("corpus/findAddresses", "corpus/RE2", "target >= 20");
        ratio("corpus/findAddresses", "corpus/std::regex (first 1 MB)", "");
        for (const char* shape : kShapes) {
            const std::string base = std::string("adversarial/") + shape;
            // The 10 MB rate over the 100 MB rate. It stays near 1 when the time grows in
            // proportion to the size.
            ratio(base + "/10MB", base + "/100MB", "linear: within 12x; each >= 500 MB/s");
        }
        std::printf("  ResultList targets: append >= 2 million/s, reject repeats >= 10 million/s\n");
    }

    // Shared by main, which registers the benchmarks, and Finalize, which looks them up, so the
    // names match.
    static constexpr const char* kShapes[]
        = {"letters-then-address", "a@-repeated", "x@-then-full-stops", "a.b@c-repeated"};

private:
    // Prints nothing when either benchmark did not run, as the corpus ones do without a corpus, or
    // when the peer rate is zero.
    void ratio(const std::string& name, const std::string& peer, const char* target)
    {
        const auto a = best_.find(name);
        const auto b = best_.find(peer);
        if (a == best_.end() || b == best_.end() || b->second == 0)
            return;
        std::printf("  %s / %s = %.2f  %s\n", name.c_str(), peer.c_str(), a->second / b->second, target);
    }

    std::map<std::string, double> best_;
};

// Five repetitions, reporting only their aggregates, with "max" added to the standard ones.
template<class Function> void add(const std::string& name, Function function)
{
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("max", maxOf)
        ->Unit(benchmark::kMillisecond);
}

// Checks the recognizer's count on the corpus against RE2's and, for the shared corpus,
// against the known figure.
bool checkCorpusMatches(std::size_t oneCopySize)
{
    const std::size_t found = tessaly::findAddresses(corpus).size();
    const std::size_t byRe2 = countWithRe2(RE2(kPattern), corpus);
    std::printf("Matches on %d copies: findAddresses %zu, RE2 %zu", kCopies, found, byRe2);
    bool ok = found == byRe2;
    // The exact count is checked only when one copy has the shared corpus's size. Other corpora
    // are only compared with RE2.
    if (oneCopySize == kKnownCorpusSize) {
        std::printf(", expected %zu", kKnownCorpusMatches * kCopies);
        ok = ok && found == kKnownCorpusMatches * kCopies;
    }
    std::printf("%s\n", ok ? "" : "  MISMATCH");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The built-in default, then the environment variable, then --corpus=. The flag is read last,
    // so it wins.
    std::string corpusPath = TESSALY_DEFAULT_CORPUS;
    if (const char* fromEnvironment = std::getenv("TESSALY_BENCH_CORPUS"))
        corpusPath = fromEnvironment;
    // --corpus= is taken out before benchmark::Initialize sees the arguments, which would
    // otherwise reject it as unrecognized. argv[0] stays in the list.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--corpus="))
            corpusPath = argument.substr(std::strlen("--corpus="));
        else
            arguments.push_back(argv[i]);
    }
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data()))
        return 1;

    if (loadCorpus(corpusPath)) {
        std::printf("Corpus: %s, %d copies, %.1f MB\n", corpusPath.c_str(), kCopies, corpus.size() / 1e6);
        // A count that disagrees ends the program before any benchmark runs.
        if (!checkCorpusMatches(corpus.size() / kCopies))
            return 1;
        add("corpus/memchr('@')", memchrAt);
        add("corpus/findAddresses", findAddressesCorpus);
        add("corpus/RE2", re2Corpus);
        add("corpus/std::regex (first 1 MB)", stdRegexPrefix);
    } else {
        std::printf("No corpus at %s: the corpus benchmarks are skipped "
                    "(pass --corpus=FILE or set TESSALY_BENCH_CORPUS).\n",
            corpusPath.c_str());
    }
    // Four shapes at two sizes: eight adversarial benchmarks, registered with or without a corpus.
    for (const char* shape : SummaryReporter::kShapes) {
        for (const std::size_t megabytes : {10, 100}) {
            const std::string name
                = "adversarial/" + std::string(shape) + "/" + std::to_string(megabytes) + "MB";
            add(name, [shape = std::string(shape), megabytes](benchmark::State& state) {
                adversarial(state, shape, megabytes * 1'000'000);
            });
        }
    }
    add("ResultList/append 1M distinct", appendDistinct);
    add("ResultList/reject 1M repeats", [](benchmark::State& state) { rejectRepeats(state, kListSize); });
    // The most an unfiltered scan lets the list hold.
    add("ResultList/reject 1M repeats, 50000 entries",
        [](benchmark::State& state) { rejectRepeats(state, 50'000); });

    // The reporter collects the best rates while the benchmarks run and prints the summary in
    // Finalize.
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Timed driver for the list comparison core: pair removal on two full panes against the plain
// quadratic scan, and loading and saving a full list file. Exits non-zero when a target is
// missed.
#include "compare/list_file.h"
#include "compare/list_operations.h"
#include "compare/list_pane.h"
#include "support/reference_common_entries.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaly;
using Clock = std::chrono::steady_clock;

// Converts a steady_clock duration to fractional milliseconds, so 1500 microseconds gives 1.5.
double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The median of several runs; `prepare` runs untimed before each.
double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    // Only `work` lies between the two clock reads; `prepare` stays outside the timed span.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        times.push_back(milliseconds(Clock::now() - start));
    }
    // Index size/2 of the sorted times is the fifth of 9 runs or the only one of 1; `runs` must be
    // at least one, or there is no element to read.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string address(const char* user, std::size_t n)
{
    return std::string(user) + std::to_string(n * 7919 % 1000003) + "@Example.com";
}

bool report(const char* what, double ms, double targetMs)
{
    // Returns whether the median stayed within the target, so main can fold each result into its
    // exit status with &=.
    const bool met = ms <= targetMs;
    std::printf("%-48s %9.3f ms  (target %.0f ms) %s\n", what, ms, targetMs, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main()
{
    constexpr std::size_t kFull = ListPane::kMaxEntries;
    // Half of each pane is shared (in other letter case on the compared side).
    ListPane masterPane;
    ListPane comparedPane;
    std::vector<std::string> masterLines;
    std::vector<std::string> comparedLines;
    // Even indexes use the same address on both sides and odd ones differ, so every second entry
    // is shared.
    for (std::size_t i = 0; i < kFull; ++i) {
        masterLines.push_back(i % 2 == 0 ? address("shared.", i) : address("master.", i));
        comparedLines.push_back(i % 2 == 0 ? lowerCaseKey(address("shared.", i)) : address("other.", i));
    }
    masterPane.addAll(masterLines);
    comparedPane.addAll(comparedLines);
    // These copies are the fixed starting point: reset restores both vectors before every run,
    // because the removal changes the vectors it gets.
    const std::vector<std::string> masterSorted = masterPane.entries();
    const std::vector<std::string> comparedSorted = comparedPane.entries();

    std::vector<std::string> master;
    std::vector<std::string> compared;
    const auto reset = [&] {
        master = masterSorted;
        compared = comparedSorted;
    };
    const double fast = medianMs(9, reset, [&] { removeCommonEntries(master, compared); });
    // The fast result's size is kept to check the plain scan, which runs only once since it is
    // quadratic.
    const std::size_t fastLeft = master.size();
    const double plain = medianMs(1, reset, [&] { testing::referenceRemoveCommonEntries(master, compared); });
    if (master.size() != fastLeft) {
        std::printf("pair removal differs from the plain scan\n");
        return 1;
    }

    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("tessaly-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "master.txt").string();
    // A non-empty return from saveListFile is taken as a failure.
    if (!saveListFile(source, masterPane).empty()) {
        std::printf("cannot write %s\n", source.c_str());
        return 1;
    }
    ListPane loaded;
    // Clearing the pane before each load means every timed run fills an empty pane.
    const double load = medianMs(
        9, [&] { loaded.clear(); }, [&] { loadListFile(source, loaded); });
    const std::string target = (folder / "saved.txt").string();
    const double save = medianMs(
        9, [] {}, [&] { saveListFile(target, loaded); });
    std::filesystem::remove_all(folder);

    bool met = true;
    met &= report("removeCommonEntries, 2 x 32767, half shared", fast, 10);
    // The plain scan has no target: it only prints its ratio and never affects the exit status.
    std::printf("%-48s %9.3f ms  (%.0f times the hashed version)\n", "  plain quadratic scan, same lists",
        plain, plain / fast);
    met &= report("loadListFile, 32767 lines", load, 20);
    met &= report("saveListFile, 32767 entries", save, 20);
    return met ? 0 : 1;
}

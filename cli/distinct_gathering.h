#pragma once

#include "cli/source_scan.h"

#include <functional>
#include <string_view>
#include <vector>

namespace tessaly::cli {

// Called with a document that could not be read, or was read only in part, and the reason.
using ProblemReport = std::function<void(std::string_view path, std::string_view reason, bool unreadable)>;

struct Gathered {
    bool found = false; // some document held an address
    bool troubled = false; // some document could not be read
};

// Reads every document on `threads` threads, each taking the next unread one, and hands
// `print` the distinct addresses in the order of their first occurrence, with the spelling
// met there: the result list's key rule over the documents in their order, whatever the
// number of threads. Problems are reported in the documents' order as they are met; the
// addresses once every document is read, until `print` returns false. With `stopAtFirst`,
// reading ends at the first address, and nothing is printed.
Gathered gatherDistinctAddresses(const std::vector<Source>& sources, const ScanRules& rules, unsigned threads,
    bool stopAtFirst, const ProblemReport& report,
    const std::function<bool(std::string_view address)>& print);

} // namespace tessaly::cli

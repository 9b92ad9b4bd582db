#pragma once

#include "document/unpack_budget.h"
#include "engine/address_stream.h"
#include "engine/result_list.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace tessaly {
class ReaderPool;
}

namespace tessaly::cli {

// One document of a run: a file, or standard input.
struct Source {
    std::string path;
    bool standardInput = false;
    // Set for a folder that the walk could not read: it is reported in its turn, as it was met.
    std::string walkError;
};

// What is kept of the addresses found in one document.
struct ScanRules {
    std::string domainText; // the window's suffix filter; empty keeps every address
    bool dropRepeats = true; // each address once per document (the key rule of the result list)
    // Repeats are dropped once a document turns out long, for a caller that drops them too.
    bool dropRepeatsOfLongDocuments = false;
    bool readByOcr = true; // pictures and PDF pages without text are read by OCR
    // Documents that need a parser are read in these confined readers, never in this process:
    // without them such a document fails, and only plain text is read.
    ReaderPool* readers = nullptr;
    bool readArchives = true; // archives and compressed files are read member by member
    UnpackLimits unpackLimits;
    // Each address of an archive's member is kept as "MEMBER\0ADDRESS", its repeats
    // dropped per member, so that the caller can name the member it was found in.
    bool nameParts = false;
};

// The addresses of one document, each followed by '\n' (an address never holds one), or why
// the document could not be read.
struct SourceResult {
    bool ok = true;
    std::string error;
    std::string warning; // when ok: what could not be read of it (a damaged part, say)
    std::string addresses;
};

// One reading thread's scanner, reused from document to document so that its buffers are
// allocated once.
class SourceScanner {
public:
    explicit SourceScanner(ScanRules rules);

    // Reads the document at `source.path`, or standard input when `source.standardInput`. Plain text is
    // scanned block by block as it is read, whatever its size; other formats go through the
    // document loader. Stops early, with what it has, once `stop` is set.
    // A document with many addresses hands them over in pieces as it is read: `handOver`
    // takes the text and leaves it empty.
    using HandOver = std::function<void(std::string& addresses)>;
    SourceResult scan(const Source& source, const std::atomic<bool>& stop, const HandOver& handOver);

    // The same, handing each kept address to `sink` as it is found instead of collecting
    // them: the view lasts for the call only.
    using AddressSink = std::function<void(std::string_view address)>;
    SourceResult scanEach(const Source& source, const std::atomic<bool>& stop, const AddressSink& sink);

private:
    class PartScan;
    void keep(std::string_view address, SourceResult& result);
    SourceResult scanSource(const Source& source, const std::atomic<bool>& stop);
    SourceResult scanOpenFile(int fd, std::optional<std::size_t> fileSize, const std::atomic<bool>& stop);
    std::string part_; // the member being read, with nameParts
    const HandOver* handOver_ = nullptr;
    const AddressSink* sink_ = nullptr;
    bool droppingRepeats_ = false;

    ScanRules rules_;
    AddressStream stream_;
    ResultList seen_;
};

} // namespace tessaly::cli

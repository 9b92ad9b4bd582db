#include "cli/source_scan.h"

#include "document/document_format.h"
#include "document/document_loader.h"
#include "document/file_descriptor.h"
#include "document/file_reader.h"
#include "engine/address_recognizer.h"
#include "reader/reader_pool.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::cli {
namespace {

// A document's addresses are handed over in pieces of about this size.
constexpr std::size_t kHandOverBytes = 1 << 20;
// Files this large are worth telling the system that they are read from start to end.
constexpr off_t kSequentialHint = 1 << 20;

// Reads into `space` until it holds `wanted` bytes or the input ends; the bytes read, or the
// error number.
std::optional<std::size_t> readAtLeast(int fd, std::span<char> space, std::size_t wanted, int& error)
{
    std::size_t filled = 0;
    while (filled < wanted && filled < space.size()) {
        const ssize_t got = ::read(fd, space.data() + filled, space.size() - filled);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

SourceResult failure(std::string reason)
{
    SourceResult result;
    result.ok = false;
    result.error = std::move(reason);
    return result;
}

// The rest of a stream after `head`, read into `bytes` with `head` before it; false, with `error`
// set, when reading failed.
bool readToEnd(int fd, std::string_view head, std::span<char> space, std::string& bytes, int& error)
{
    bytes.assign(head);
    while (true) {
        const std::optional<std::size_t> more = readAtLeast(fd, space, space.size(), error);
        if (!more)
            return false;
        if (*more == 0)
            return true;
        bytes.append(space.data(), *more);
    }
}

} // namespace

SourceScanner::SourceScanner(ScanRules rules)
    : rules_(std::move(rules))
{
}

void SourceScanner::keep(std::string_view address, SourceResult& result)
{
    if (!passesDomainFilter(address, rules_.domainText))
        return;
    if (droppingRepeats_ && !seen_.append(address))
        return;
    if (sink_ != nullptr) {
        (*sink_)(address);
        return;
    }
    if (!part_.empty()) {
        result.addresses.append(part_);
        result.addresses.push_back('\0');
    }
    result.addresses.append(address);
    result.addresses.push_back('\n');
    if (result.addresses.size() >= kHandOverBytes && handOver_ != nullptr && *handOver_) {
        (*handOver_)(result.addresses);
        // A long document: its repeats are dropped here, beside the output's own list, so
        // that the two threads share the work.
        droppingRepeats_ = droppingRepeats_ || rules_.dropRepeatsOfLongDocuments;
    }
}

// The parts of a document as the loader hands them over, scanned as they come: a long plain-text
// member of a compressed file is never held whole.
class SourceScanner::PartScan final : public DocumentTextSink {
public:
    PartScan(SourceScanner& scanner, SourceResult& result)
        : scanner_(scanner)
        , result_(result)
    {
    }

    void beginPart(std::string_view name) override
    {
        // No address runs from one member into the next.
        finish();
        if (scanner_.rules_.nameParts) {
            scanner_.part_ = name;
            scanner_.seen_.clear(); // each member's addresses are listed once for it
        }
    }

    void append(std::string_view text) override
    {
        while (!text.empty()) {
            const std::span<char> space = scanner_.stream_.space();
            const std::size_t count = std::min(space.size(), text.size());
            std::copy_n(text.data(), count, space.data());
            text.remove_prefix(count);
            for (const std::string_view address : scanner_.stream_.commit(count))
                scanner_.keep(address, result_);
        }
    }

    void finish()
    {
        for (const std::string_view address : scanner_.stream_.finish())
            scanner_.keep(address, result_);
    }

private:
    SourceScanner& scanner_;
    SourceResult& result_;
};

SourceResult SourceScanner::scan(
    const Source& source, const std::atomic<bool>& stop, const HandOver& handOver)
{
    handOver_ = &handOver;
    sink_ = nullptr;
    return scanSource(source, stop);
}

SourceResult SourceScanner::scanEach(
    const Source& source, const std::atomic<bool>& stop, const AddressSink& sink)
{
    handOver_ = nullptr;
    sink_ = &sink;
    return scanSource(source, stop);
}

SourceResult SourceScanner::scanSource(const Source& source, const std::atomic<bool>& stop)
{
    seen_.clear();
    part_.clear();
    droppingRepeats_ = rules_.dropRepeats;
    if (!source.walkError.empty())
        return failure(source.walkError);
    const std::string& path = source.path;
    if (source.standardInput)
        return scanOpenFile(STDIN_FILENO, std::nullopt, stop);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return failure(describeFileError(errno));
    struct stat info { };
    if (::fstat(file.get(), &info) != 0)
        return failure(describeFileError(errno));
    if (S_ISDIR(info.st_mode))
        return failure(kNotRegularFileError);
    std::optional<std::size_t> fileSize;
    // A regular file that reports size 0 may still have content (under /proc, some FUSE files): it
    // is read to its end, as a stream is.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        fileSize = static_cast<std::size_t>(info.st_size);
        if (info.st_size >= kSequentialHint)
            ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return scanOpenFile(file.get(), fileSize, stop);
}

// A regular file is read up to the size it had when it was opened: most documents are read
// in one call, without a second one to meet the end.
SourceResult SourceScanner::scanOpenFile(
    int fd, std::optional<std::size_t> fileSize, const std::atomic<bool>& stop)
{
    const bool regularFile = fileSize.has_value();
    std::size_t left = fileSize.value_or(static_cast<std::size_t>(-1));
    int error = 0;
    std::span<char> space = stream_.space();
    const std::optional<std::size_t> head = readAtLeast(fd, space, std::min(kFormatSample, left), error);
    if (!head)
        return failure(describeFileError(error));
    const std::string_view headBytes(space.data(), *head);

    SourceResult result;
    const DocumentFormat format = detectDocumentFormat(headBytes);
    LoadOptions options;
    options.readByOcr = rules_.readByOcr;
    options.cancel = &stop;
    options.readArchives = rules_.readArchives;
    options.unpackLimits = rules_.unpackLimits;
    if ((rules_.readArchives && looksPacked(headBytes)) || format != DocumentFormat::PlainText) {
        // Everything that needs a parser is read in parts and scanned as they come, while the
        // rest is still on its way: an archive member by member (each member named), a compressed
        // stream as it is unpacked, a mailbox message by message, any other document as its
        // reader sends its text. No document's text is held whole here.
        PartScan parts(*this, result);
        DocumentText text;
        if (rules_.readers == nullptr) {
            text = documentFailure("No reader was given for this document.");
        } else if (regularFile) {
            // Unpacking is parsing: a reader does it, and hands back each member's text by name.
            text = rules_.readers->readParts(fd, options, parts);
        } else {
            std::string bytes;
            if (!readToEnd(fd, headBytes, space, bytes, error))
                return failure(describeFileError(error));
            text = rules_.readers->readBytesParts(bytes, options, parts);
        }
        parts.finish();
        part_.clear();
        if (text.cancelled)
            return result;
        if (!text.ok)
            return failure(std::move(text.error));
        result.warning = std::move(text.warning);
        return result;
    }
    // Plain text, and anything unrecognised: its bytes are the text.
    std::size_t got = *head;
    left -= std::min(left, got);
    while (got > 0) {
        for (const std::string_view address : stream_.commit(got))
            keep(address, result);
        if (left == 0 || stop.load(std::memory_order_relaxed))
            break;
        space = stream_.space();
        const std::optional<std::size_t> more = readAtLeast(fd, space, 1, error);
        if (!more) {
            stream_.finish();
            return failure(describeFileError(error));
        }
        got = *more;
        left -= std::min(left, got);
    }
    for (const std::string_view address : stream_.finish())
        keep(address, result);
    return result;
}

} // namespace tessaly::cli

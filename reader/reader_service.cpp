#include "reader/reader_service.h"

#include "document/document_format.h"
#include "document/document_loader.h"
#include "document/file_descriptor.h"
#include "document/file_reader.h"
#include "document/helper_reservation.h"
#include "reader/allocation_watch.h"
#include "reader/protocol.h"
#include "reader/reader_pool.h"
#include "reader/test_faults.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>

namespace tessaly::reader {
namespace {

std::uint64_t cpuMilliseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<std::uint64_t>(t.tv_sec) * 1000 + static_cast<std::uint64_t>(t.tv_usec) / 1000;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Sends the result, then the text in chunks. False when the program is gone.
bool answer(int socket, const DocumentText& text)
{
    Result result;
    result.outcome = text.ok ? Outcome::Ok : Outcome::Failed;
    result.message = text.ok ? text.warning : text.error;
    result.textSize = text.ok ? text.text.size() : 0;
    result.cpuMilliseconds = cpuMilliseconds();
    if (!sendFrame(socket, encode(result)))
        return false;
    std::string frame;
    for (std::size_t at = 0; at < result.textSize; at += kMaxTextChunk) {
        const std::size_t size = std::min(kMaxTextChunk, text.text.size() - at);
        frame.assign(1, static_cast<char>(FrameType::Text));
        frame.append(text.text, at, size);
        if (!sendFrame(socket, frame))
            return false;
    }
    return true;
}

// Sends a document's text part by part as it is read, each part's name first, so that the program
// scans one member while the next is unpacked. Text comes in full frames: a mailbox of many small
// messages hands over many small pieces, each of which would otherwise cost a frame.
class PartFrames : public DocumentTextSink {
public:
    explicit PartFrames(int socket)
        : socket_(socket)
    {
        text_.assign(1, static_cast<char>(FrameType::Text));
    }

    void beginPart(std::string_view name) override
    {
        flush();
        frame_.assign(1, static_cast<char>(FrameType::Part));
        frame_.append(name.substr(0, kMaxTextChunk));
        sendFrame(socket_, frame_);
    }

    void append(std::string_view text) override
    {
        while (!text.empty()) {
            const std::size_t room = 1 + kMaxTextChunk - text_.size();
            text_.append(text.substr(0, room));
            text.remove_prefix(std::min(room, text.size()));
            if (text_.size() == 1 + kMaxTextChunk)
                flush();
        }
    }

    // Sends the text held back; done before the result.
    void flush()
    {
        if (text_.size() > 1)
            sendFrame(socket_, text_);
        text_.resize(1);
    }

private:
    int socket_;
    std::string frame_;
    std::string text_; // a Text frame being filled
};

// Whether the regular file open at `fd` is a mailbox, which is read from the file as it goes.
bool isMailbox(int fd)
{
    char head[kFormatSample];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    return got > 0
        && detectDocumentFormat(std::string_view(head, static_cast<std::size_t>(got)))
        == DocumentFormat::Mailbox;
}

DocumentText readDocument(int socket, int fd, const Request& request)
{
    LoadOptions options;
    options.readByOcr = request.readByOcr;
    options.maxDecodedText = request.maxDecodedText;
    options.readArchives = request.readArchives;
    if (request.maxUnpackedBytes != 0) {
        options.unpackLimits.maxUnpackedBytes = request.maxUnpackedBytes;
        options.unpackLimits.maxMembers = request.maxMembers;
        options.unpackLimits.maxDepth = static_cast<int>(std::min<std::uint32_t>(request.maxDepth, 64));
        options.unpackLimits.maxRatio = request.maxRatio;
    }
    options.progress = [socket](int done, int total) {
        sendFrame(socket,
            encode(Progress {ProgressKind::Pages, static_cast<std::uint64_t>(std::max(done, 0)),
                static_cast<std::uint64_t>(std::max(total, 0))}));
    };
    // The program ends a reader that shows no sign of life for a while; a long PDF of typed pages
    // says it is still reading, often enough to be seen and seldom enough to cost nothing.
    options.pageRead = [socket, last = std::chrono::steady_clock::now()]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::seconds(1))
            return;
        last = now;
        sendFrame(socket, encode(Progress {ProgressKind::Working, 0, 0}));
    };
    if (request.shareCount > 1) {
        // A share of an archive read beside other readers: the program holds the budget they all
        // draw from, and is asked for it.
        options.memberShare.index = request.shareIndex;
        options.memberShare.count = request.shareCount;
        options.unpackGrants = [socket](std::uint64_t wanted, std::string& reason) -> std::uint64_t {
            std::string frame;
            if (!sendFrame(socket, encode(Grant {wanted, {}}))
                || receiveFrame(socket, frame) != Receipt::Frame)
                return 0;
            const std::optional<Grant> grant = decodeGrant(frame);
            if (!grant)
                return 0;
            reason = grant->reason;
            return std::min(grant->bytes, wanted);
        };
    }
    // A mailbox sent on in parts is read a message at a time, never held whole: mailboxes grow
    // larger than a reader's memory.
    if (request.parts && request.shareCount <= 1 && isMailbox(fd)) {
        PartFrames parts(socket);
        DocumentText text = streamMailboxFile(fd, options, parts);
        parts.flush();
        return text;
    }
    FileBytes file = readOpenRegularFile(fd);
    if (!file.ok)
        return documentFailure(std::move(file.error));
    // Worth a message only where reading took a while.
    constexpr std::uint64_t kLargeDocument = std::uint64_t {1} << 20;
    const std::uint64_t size = file.bytes.size();
    if (size >= kLargeDocument)
        sendFrame(socket, encode(Progress {ProgressKind::Bytes, size, size}));
    actOnTestFault(file.bytes);

    DocumentText text;
    if (request.parts) {
        PartFrames parts(socket);
        // Each member of the share is announced after the text before it.
        options.memberShare.started = [&parts, socket](std::uint64_t index) {
            parts.flush();
            sendFrame(socket, encode(MemberMark {false, index}));
        };
        options.memberShare.finished = [&parts, socket](std::uint64_t count) {
            parts.flush();
            sendFrame(socket, encode(MemberMark {true, count}));
        };
        text = documentTextFromBytes(std::move(file.bytes), options, parts);
        parts.flush();
        text.text.clear(); // all of it went out as the parts were read
    } else {
        text = documentTextFromBytes(std::move(file.bytes), options);
    }
    // A library that gave up on a picture or a part it had no memory for says only that it
    // found nothing.
    if (!text.ok && allocationFailedSince())
        text.error = kReaderOutOfMemoryError;
    return text;
}

} // namespace

int serveDocuments(int socket)
{
    std::string frame;
    while (true) {
        int fd = -1;
        const Receipt receipt = receiveFrame(socket, frame, &fd);
        FileDescriptor document(fd);
        if (receipt == Receipt::Closed)
            return 0;
        if (receipt != Receipt::Frame)
            return 1;
        const std::optional<Request> request = decodeRequest(frame);
        if (!request || document.get() < 0)
            return 1;
        forgetFailedAllocations();
        HelperReservation::setBudget(static_cast<int>(std::min<std::uint32_t>(request->helperThreads, 256)));
        if (!answer(socket, readDocument(socket, document.get(), *request)))
            return 1;
    }
}

} // namespace tessaly::reader

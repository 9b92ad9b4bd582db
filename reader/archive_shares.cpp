// A large zip archive read by several readers at once, each unpacking its share of the members,
// their text handed on in member order, all of them drawing from one unpacking budget held here.
#include "document/file_reader.h"
#include "reader/pool_outcomes.h"
#include "reader/protocol.h"
#include "reader/reader_pool.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {
namespace {

using namespace reader;
using Clock = std::chrono::steady_clock;

// Smaller archives are read faster by one reader than shared out.
constexpr std::uint64_t kShareFrom = std::uint64_t {4} << 20;
constexpr unsigned kMostShares = 4;

// A zip archive that is no office package (those are one document each, read by one reader).
bool isSharedArchive(int fd)
{
    char bytes[4096];
    const ssize_t got = ::pread(fd, bytes, sizeof(bytes), 0);
    if (got < 30)
        return false;
    const std::string_view head(bytes, static_cast<std::size_t>(got));
    return head.starts_with("PK\x03\x04") && head.find("[Content_Types].xml") == std::string_view::npos
        && head.substr(30, 8) != "mimetype";
}

// One reader's share of the archive, read frame by frame as the merge needs it.
struct Share {
    explicit Share(std::unique_ptr<ReaderProcess> process)
        : reader(std::move(process))
    {
    }

    std::unique_ptr<ReaderProcess> reader;
    std::optional<std::uint64_t> next; // the member it announced and whose text comes next
    std::optional<Result> result; // once it ended
    bool failed = false; // it died or broke the protocol: `error` says why
    std::string error;
    bool outOfMemory = false;
    Clock::time_point lastSign;
};

// The budget the shares draw from, held here as a load's own budget is held by the load.
class HeldBudget {
public:
    HeldBudget(std::uint64_t packed, const UnpackLimits& limits)
        : packed_(packed)
        , limits_(limits)
    {
    }

    Grant grant(std::uint64_t wanted)
    {
        if (reason_.empty()) {
            if (std::optional<std::string> over
                = UnpackBudget::overLimit(granted_ + wanted, packed_, limits_))
                reason_ = std::move(*over);
        }
        if (!reason_.empty())
            return {0, reason_};
        granted_ += wanted;
        return {wanted, {}};
    }

    // Nothing more is granted: the reading has stopped.
    void close() { reason_ = kClosedReason; }

    static constexpr const char* kClosedReason = "the reading of the archive had stopped";

private:
    const std::uint64_t packed_;
    const UnpackLimits limits_;
    std::uint64_t granted_ = 0;
    std::string reason_;
};

class ShareMerge {
public:
    static constexpr int kDone = -1;
    static constexpr int kCancelled = -2;

    ShareMerge(std::vector<Share>& shares, HeldBudget& budget, const LoadOptions& options,
        const ReaderPoolSettings& settings, std::uint64_t textBound, DocumentTextSink& sink)
        : shares_(shares)
        , budget_(budget)
        , options_(options)
        , settings_(settings)
        , textBound_(textBound)
        , sink_(sink)
    {
    }

    // Hands on the members' text in member order, up to the first member no share read: kDone,
    // kCancelled, or the index of a share that failed on the way (and so fails the document).
    int run()
    {
        const std::size_t count = shares_.size();
        for (std::uint64_t member = 0;; ++member) {
            const int index = static_cast<int>(member % count);
            Share& share = shares_[static_cast<std::size_t>(index)];
            while (!share.next && !share.result && !share.failed && !cancelled_ && !plain_ && member < limit_)
                readMark(share, member == 0 && index == 0);
            if (cancelled_)
                return kCancelled;
            if (share.failed)
                return index;
            if (plain_) {
                // Not shared out after all (not read as an archive): the first share reads it all.
                forward(share);
                return cancelled_ ? kCancelled : share.failed ? index : kDone;
            }
            if (member >= limit_)
                return kDone;
            if (!share.next) {
                // Ended without saying how far the archive went: nothing after this member counts.
                limit_ = member;
                return kDone;
            }
            if (*share.next != member) {
                fail(share, kReaderStoppedError);
                return index;
            }
            share.next.reset();
            forward(share);
            if (cancelled_)
                return kCancelled;
            if (share.failed)
                return index;
        }
    }

    // Reads what the shares still send until each ends, granting nothing more: what they read
    // past the end of the reading is dropped.
    void drain()
    {
        budget_.close();
        for (Share& share : shares_) {
            std::string frame;
            while (!share.result && !share.failed && !cancelled_) {
                const std::optional<FrameType> type = nextFrame(share, frame);
                if (type == FrameType::Result)
                    share.result = decodeResult(frame);
                else if (type != FrameType::Part && type != FrameType::Text && type != FrameType::Member)
                    fail(share, kReaderStoppedError);
            }
        }
    }

    bool cancelled() const { return cancelled_; }

private:
    // Reads one frame of `share` that tells where its members stand.
    void readMark(Share& share, bool first)
    {
        std::string frame;
        const std::optional<FrameType> type = nextFrame(share, frame);
        if (type == FrameType::Member) {
            mark(share, frame);
        } else if (type == FrameType::Result) {
            share.result = decodeResult(frame);
            if (!share.result || share.result->textSize != 0)
                fail(share, kReaderStoppedError);
        } else if (first && (type == FrameType::Part || type == FrameType::Text)) {
            plain_ = true;
            if (!pass(*type, frame))
                fail(share, kReaderStoppedError);
        } else if (type) {
            fail(share, kReaderStoppedError);
        }
    }

    void mark(Share& share, std::string_view frame)
    {
        const std::optional<MemberMark> mark = decodeMember(frame);
        if (!mark)
            fail(share, kReaderStoppedError);
        else if (mark->end)
            limit_ = std::min(limit_, mark->index);
        else
            share.next = mark->index;
    }

    // Passes on the text of `share` until its next member, the end of its members or its end.
    void forward(Share& share)
    {
        std::string frame;
        while (!share.failed && !cancelled_) {
            const std::optional<FrameType> type = nextFrame(share, frame);
            if (!type)
                return;
            if (type == FrameType::Part || type == FrameType::Text) {
                if (!pass(*type, frame))
                    fail(share, kReaderStoppedError);
            } else if (type == FrameType::Member && !plain_) {
                mark(share, frame);
                return;
            } else if (type == FrameType::Result) {
                share.result = decodeResult(frame);
                if (!share.result || share.result->textSize != 0)
                    fail(share, kReaderStoppedError);
                return;
            } else {
                fail(share, kReaderStoppedError);
            }
        }
    }

    bool pass(FrameType type, std::string_view frame)
    {
        const std::string_view content = frame.substr(1);
        streamed_ += content.size();
        if (streamed_ > textBound_)
            return false;
        if (type == FrameType::Part)
            sink_.beginPart(content);
        else
            sink_.append(content);
        return true;
    }

    // The next frame of `share` that the merge needs, answering its requests for unpacking on the
    // way; std::nullopt once it failed or the load was cancelled.
    std::optional<FrameType> nextFrame(Share& share, std::string& frame)
    {
        // A share is judged by how long it keeps the merge waiting, not by how long the merge
        // was busy with the others.
        share.lastSign = Clock::now();
        while (!share.failed) {
            if (options_.cancelRequested()) {
                cancelled_ = true;
                return std::nullopt;
            }
            const Clock::time_point now = Clock::now();
            if (now - share.lastSign > settings_.noProgressLimit
                || (settings_.totalLimit.count() > 0 && now - started_ > settings_.totalLimit)) {
                fail(share, kReaderTookTooLongError);
                return std::nullopt;
            }
            pollfd wait {share.reader->socket(), POLLIN, 0};
            const int ready = ::poll(&wait, 1, kPollMilliseconds);
            if (ready < 0 && errno != EINTR) {
                fail(share, kReaderStoppedError);
                return std::nullopt;
            }
            if (ready <= 0)
                continue;
            const Receipt receipt = receiveFrame(share.reader->socket(), frame);
            if (receipt != Receipt::Frame) {
                fail(share,
                    receipt == Receipt::Invalid ? std::string(kReaderStoppedError)
                                                : deathReason(share.reader->reap(), share.outOfMemory));
                return std::nullopt;
            }
            share.lastSign = Clock::now();
            const std::optional<FrameType> type = frameType(frame);
            if (type == FrameType::Grant) {
                const std::optional<Grant> asked = decodeGrant(frame);
                if (!asked || !sendFrame(share.reader->socket(), encode(budget_.grant(asked->bytes)))) {
                    fail(share, kReaderStoppedError);
                    return std::nullopt;
                }
            } else if (type == FrameType::Fault) {
                const std::optional<Fault> fault = decodeFault(frame);
                share.outOfMemory = fault && fault->kind == FaultKind::OutOfMemory;
            } else if (type != FrameType::Progress) {
                return type;
            }
        }
        return std::nullopt;
    }

    void fail(Share& share, std::string reason)
    {
        if (share.failed)
            return;
        share.failed = true;
        share.error = std::move(reason);
        share.reader->kill();
    }

    std::vector<Share>& shares_;
    HeldBudget& budget_;
    const LoadOptions& options_;
    const ReaderPoolSettings& settings_;
    const std::uint64_t textBound_;
    DocumentTextSink& sink_;
    const Clock::time_point started_ = Clock::now();
    std::uint64_t streamed_ = 0;
    std::uint64_t limit_ = UINT64_MAX; // the members the archive held, once a share told
    bool plain_ = false;
    bool cancelled_ = false;
};

} // namespace

std::optional<DocumentText> ReaderPool::readShared(
    int fd, const LoadOptions& options, DocumentTextSink& parts)
{
    struct stat info { };
    const unsigned most = std::min(settings_.archiveShares, kMostShares);
    if (most < 2 || !options.readArchives || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::uint64_t>(info.st_size) < kShareFrom || !isSharedArchive(fd))
        return std::nullopt;
    // One reader as any document gets one, and as many more as are free now: a reader waited for
    // here could be held by another document waiting for this one's.
    std::string error;
    std::vector<Share> shares;
    if (Reader first = acquire(options, error))
        shares.emplace_back(std::move(first));
    else
        return options.cancelRequested() ? cancelledLoad() : documentFailure(error);
    while (shares.size() < most) {
        Reader more = tryAcquire();
        if (!more)
            break;
        shares.emplace_back(std::move(more));
    }
    if (shares.size() < 2) {
        release(std::move(shares.front().reader));
        return std::nullopt;
    }

    const auto size = static_cast<std::uint64_t>(info.st_size);
    for (std::size_t i = 0; i < shares.size(); ++i) {
        Request request = requestFor(options, true, 0);
        request.shareIndex = static_cast<std::uint32_t>(i);
        request.shareCount = static_cast<std::uint32_t>(shares.size());
        if (!sendFrame(shares[i].reader->socket(), encode(request), fd)) {
            for (Share& share : shares)
                retire(std::move(share.reader));
            return documentFailure(kReaderStoppedError);
        }
    }
    HeldBudget budget(size, options.unpackLimits);
    ShareMerge merge(shares, budget, options, settings_, textBound(size, options), parts);
    const int ended = merge.run();
    merge.drain();

    DocumentText outcome;
    if (ended == ShareMerge::kCancelled || merge.cancelled()) {
        outcome = cancelledLoad();
    } else if (ended >= 0) {
        outcome = documentFailure(shares[static_cast<std::size_t>(ended)].error);
    } else if (shares.front().result && shares.front().result->outcome == Outcome::Failed) {
        const std::string& message = shares.front().result->message;
        outcome = documentFailure(message.empty() ? kReaderStoppedError : message);
    } else {
        // What the shares could not read is told in share order, each problem naming its member;
        // those that stopped only because the reading had are not news.
        outcome.ok = true;
        for (const Share& share : shares) {
            if (!share.result)
                continue;
            const std::string& message = share.result->message;
            for (std::size_t start = 0; start < message.size();) {
                const std::size_t end = std::min(message.find('\n', start), message.size());
                const std::string_view line = std::string_view(message).substr(start, end - start);
                start = end + 1;
                if (line.empty() || line.find(HeldBudget::kClosedReason) != std::string_view::npos
                    || outcome.warning.find(line) != std::string::npos)
                    continue;
                if (!outcome.warning.empty())
                    outcome.warning += '\n';
                outcome.warning += line;
            }
        }
    }
    for (Share& share : shares) {
        const bool reusable = !share.failed && share.result && share.result->outcome == Outcome::Ok
            && share.result->cpuMilliseconds < settings_.cpuSeconds * 500;
        if (reusable) {
            share.reader->cpuMilliseconds = share.result->cpuMilliseconds;
            release(std::move(share.reader));
        } else {
            retire(std::move(share.reader));
        }
    }
    return outcome;
}

ReaderPool::Reader ReaderPool::tryAcquire()
{
    std::unique_lock lock(mutex_);
    if (!idle_.empty()) {
        Reader reader = std::move(idle_.back());
        idle_.pop_back();
        return reader;
    }
    if (live_ >= std::max(settings_.readers, settings_.archiveShares))
        return nullptr;
    ++live_;
    lock.unlock();
    std::string error;
    Reader reader;
    try {
        reader = startReader(error);
    } catch (...) {
        reader = nullptr;
    }
    if (!reader) {
        lock.lock();
        --live_;
        released_.notify_one();
    }
    return reader;
}

} // namespace tessaly

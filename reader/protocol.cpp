/*
 * Encodes and decodes the frames a program and its readers exchange, and carries one frame per
 * call over a socket, optionally with a passed descriptor. Writer starts a frame with its type
 * byte and appends fixed-size fields. Parser reads them back in the same order and fails for good
 * at the first short field, so a decoder can read every field and then check once with complete().
 * Each decoder also rejects flag or enum bytes outside their defined values, so a cast never
 * yields an undefined enumerator.
 */
#include "reader/protocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly::reader {
namespace {

// Fields are written in the machine's own byte order: both ends are the same build.
class Writer {
public:
    explicit Writer(FrameType type) { bytes_.push_back(static_cast<char>(type)); }
    // The value's bytes are copied as they are, so T must be trivially copyable. Callers write
    // bools as explicit uint8_t so that the decoders can insist on 0 or 1.
    template<typename T> Writer& put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.append(raw, sizeof(T));
        return *this;
    }
    // Text goes in with no length before it, so it can only be the last field of a frame, which
    // the decoders take back with rest().
    Writer& put(std::string_view text)
    {
        bytes_.append(text);
        return *this;
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class Parser {
public:
    // A frame whose first byte is not the expected type starts out failed: every get then returns
    // a zero value and complete() is false.
    Parser(std::string_view frame, FrameType type)
        : frame_(frame)
        , ok_(!frame.empty() && frame.front() == static_cast<char>(type))
        , at_(1)
    {
    }
    template<typename T> T get()
    {
        T value {};
        // at_ never passes frame_.size(), so the subtraction cannot wrap. For example, with at_ 1
        // in a 5-byte frame, 4 bytes are left and a uint64_t read fails.
        if (!ok_ || frame_.size() - at_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, frame_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    std::string_view rest()
    {
        if (!ok_)
            return {};
        // Taking everything to the end leaves at_ at the size, so complete() holds after rest().
        const std::string_view tail = frame_.substr(at_);
        at_ = frame_.size();
        return tail;
    }
    // True when every field was there and nothing is left over.
    bool complete() const { return ok_ && at_ == frame_.size(); }

private:
    std::string_view frame_;
    bool ok_;
    std::size_t at_;
};

} // namespace

std::string encode(const Request& request)
{
    // The field order here must match the order of the get calls in decodeRequest exactly. A new
    // field has to be added to both at the same place.
    return Writer(FrameType::Request)
        .put<std::uint8_t>(request.readByOcr ? 1 : 0)
        .put(request.helperThreads)
        .put(request.maxDecodedText)
        .put<std::uint8_t>(request.readArchives ? 1 : 0)
        .put<std::uint8_t>(request.parts ? 1 : 0)
        .put(request.maxUnpackedBytes)
        .put(request.maxMembers)
        .put(request.maxDepth)
        .put(request.maxRatio)
        .put(request.shareIndex)
        .put(request.shareCount)
        .take();
}

std::string encode(const Hello& hello)
{
    return Writer(FrameType::Hello).put(hello.landlockAbi).put(hello.pid).take();
}

std::string encode(const Progress& progress)
{
    return Writer(FrameType::Progress)
        .put(static_cast<std::uint8_t>(progress.kind))
        .put(progress.done)
        .put(progress.total)
        .take();
}

std::string encode(const Result& result)
{
    return Writer(FrameType::Result)
        .put(static_cast<std::uint8_t>(result.outcome))
        .put(result.textSize)
        .put(result.cpuMilliseconds)
        .put(std::string_view(result.message).substr(0, kMaxMessage))
        .take();
}

std::string encodeSpawn()
{
    return Writer(FrameType::Spawn).take();
}

std::string encode(const MemberMark& mark)
{
    return Writer(FrameType::Member).put<std::uint8_t>(mark.end ? 1 : 0).put(mark.index).take();
}

std::string encode(const Grant& grant)
{
    return Writer(FrameType::Grant)
        .put(grant.bytes)
        .put(std::string_view(grant.reason).substr(0, kMaxMessage))
        .take();
}

std::optional<MemberMark> decodeMember(std::string_view frame)
{
    Parser in(frame, FrameType::Member);
    const auto end = in.get<std::uint8_t>();
    MemberMark mark;
    mark.index = in.get<std::uint64_t>();
    // The end byte is read before the index but checked only here: any value other than 0 or 1
    // rejects the frame.
    if (!in.complete() || end > 1)
        return std::nullopt;
    mark.end = end == 1;
    return mark;
}

std::optional<Grant> decodeGrant(std::string_view frame)
{
    Parser in(frame, FrameType::Grant);
    Grant grant;
    grant.bytes = in.get<std::uint64_t>();
    const std::string_view reason = in.rest();
    // The same bound that encode(Grant) cuts to. A longer reason means the frame did not come from
    // encode.
    if (!in.complete() || reason.size() > kMaxMessage)
        return std::nullopt;
    grant.reason = reason;
    return grant;
}

std::optional<Request> decodeRequest(std::string_view frame)
{
    Parser in(frame, FrameType::Request);
    Request request;
    const auto ocr = in.get<std::uint8_t>();
    request.readByOcr = ocr != 0;
    request.helperThreads = in.get<std::uint32_t>();
    request.maxDecodedText = in.get<std::uint64_t>();
    const auto archives = in.get<std::uint8_t>();
    const auto parts = in.get<std::uint8_t>();
    request.readArchives = archives != 0;
    request.parts = parts != 0;
    request.maxUnpackedBytes = in.get<std::uint64_t>();
    request.maxMembers = in.get<std::uint64_t>();
    request.maxDepth = in.get<std::uint32_t>();
    request.maxRatio = in.get<std::uint64_t>();
    request.shareIndex = in.get<std::uint32_t>();
    request.shareCount = in.get<std::uint32_t>();
    // A share count of zero, or an index not below the count, is refused. Index 2 of count 2
    // fails, so a decoded request always names one of its shares.
    if (!in.complete() || ocr > 1 || archives > 1 || parts > 1 || request.shareCount == 0
        || request.shareIndex >= request.shareCount)
        return std::nullopt;
    return request;
}

std::optional<Hello> decodeHello(std::string_view frame)
{
    Parser in(frame, FrameType::Hello);
    Hello hello;
    hello.landlockAbi = in.get<std::uint32_t>();
    hello.pid = in.get<std::uint32_t>();
    if (!in.complete())
        return std::nullopt;
    return hello;
}

std::optional<Progress> decodeProgress(std::string_view frame)
{
    Parser in(frame, FrameType::Progress);
    Progress progress;
    const auto kind = in.get<std::uint8_t>();
    progress.done = in.get<std::uint64_t>();
    progress.total = in.get<std::uint64_t>();
    // The kind must be one of the three enumerators before the cast below is made.
    if (!in.complete()
        || (kind != static_cast<std::uint8_t>(ProgressKind::Pages)
            && kind != static_cast<std::uint8_t>(ProgressKind::Bytes)
            && kind != static_cast<std::uint8_t>(ProgressKind::Working)))
        return std::nullopt;
    progress.kind = static_cast<ProgressKind>(kind);
    return progress;
}

std::optional<Result> decodeResult(std::string_view frame)
{
    Parser in(frame, FrameType::Result);
    Result result;
    const auto outcome = in.get<std::uint8_t>();
    result.textSize = in.get<std::uint64_t>();
    result.cpuMilliseconds = in.get<std::uint64_t>();
    const std::string_view message = in.rest();
    if (!in.complete() || message.size() > kMaxMessage
        || (outcome != static_cast<std::uint8_t>(Outcome::Ok)
            && outcome != static_cast<std::uint8_t>(Outcome::Failed)))
        return std::nullopt;
    result.outcome = static_cast<Outcome>(outcome);
    result.message = message;
    return result;
}

std::optional<Fault> decodeFault(std::string_view frame)
{
    Parser in(frame, FrameType::Fault);
    const auto kind = in.get<std::uint8_t>();
    if (!in.complete()
        || (kind != static_cast<std::uint8_t>(FaultKind::Crashed)
            && kind != static_cast<std::uint8_t>(FaultKind::OutOfMemory)))
        return std::nullopt;
    return Fault {static_cast<FaultKind>(kind)};
}

bool sendFrame(int socket, std::string_view frame, int fd)
{
    // iovec takes a non-const pointer, and sendmsg only reads through it.
    iovec part {const_cast<char*>(frame.data()), frame.size()};
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The control buffer holds room for exactly one descriptor. It is attached only when fd is not
    // -1, so a plain frame carries no control data.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    while (true) {
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        // A send shorter than the frame counts as a failure. MSG_NOSIGNAL makes a closed peer
        // return EPIPE here instead of raising SIGPIPE.
        if (sent >= 0)
            return static_cast<std::size_t>(sent) == frame.size();
        if (errno != EINTR)
            return false;
    }
}

Receipt receiveFrame(int socket, std::string& frame, int* fd)
{
    if (fd != nullptr)
        *fd = -1;
    // Received into a buffer of the thread's own, then copied as long as it is: a string sized
    // for the largest frame would be filled with zeros for every small one.
    thread_local char buffer[kMaxFrame + 1];
    // The buffer is one byte past kMaxFrame, so a frame over the limit either sets MSG_TRUNC or
    // comes in longer than kMaxFrame. Both are caught below as Invalid.
    iovec part {buffer, sizeof(buffer)};
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    if (fd != nullptr) {
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
    }
    ssize_t got = 0;
    do
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        frame.clear();
        // A reset connection counts as the peer gone, like an orderly close. Any other error is
        // Failed.
        return errno == ECONNRESET ? Receipt::Closed : Receipt::Failed;
    }
    frame.assign(buffer, static_cast<std::size_t>(got));
    if (got == 0)
        return Receipt::Closed;
    // Without a control buffer the kernel closes any descriptors sent along; with one, a
    // descriptor is only taken from a frame that holds exactly one.
    if (fd != nullptr) {
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            // The count comes from the header length less its own size: two descriptors give 2,
            // and both are closed below, leaving *fd at -1.
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int passed = -1;
                std::memcpy(&passed, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                // Every descriptor that is not kept is closed here, so none stays open unseen.
                if (*fd < 0 && count == 1)
                    *fd = passed;
                else
                    ::close(passed);
            }
        }
    }
    // Truncated data, or truncated control data whose descriptors were dropped, makes the frame
    // Invalid. A descriptor already taken is closed, so the caller never holds one from a rejected
    // frame.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || frame.size() > kMaxFrame) {
        if (fd != nullptr && *fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
        return Receipt::Invalid;
    }
    return Receipt::Frame;
}

} // namespace tessaly::reader

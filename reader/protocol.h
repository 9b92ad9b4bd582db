#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a program and its readers say to each other over a SOCK_SEQPACKET socket pair: one frame
// per message, a type byte then fixed-size fields, at most kMaxFrame bytes. The program trusts
// nothing a reader says: every frame is checked for its size and every text for its bound.
namespace tessaly::reader {

inline constexpr std::size_t kMaxTextChunk = 60 * 1024;
inline constexpr std::size_t kMaxFrame = kMaxTextChunk + 64;
// A reason or warning longer than this is cut: the program shows it, it never needs more.
inline constexpr std::size_t kMaxMessage = 4096;

enum class FrameType : std::uint8_t {
    Request = 'Q', // program -> reader, with the document's descriptor
    Hello = 'H', // reader -> program, once it is confined and ready
    Progress = 'P',
    Result = 'R', // followed by the text, in Text frames
    Text = 'T',
    // reader -> program, before the result when the request asked for parts: the Text frames
    // that follow are the part's whose name is the rest of this frame.
    Part = 'N',
    Fault = 'F', // a reader's last word as it dies of a signal
    // program -> warm reader that copies itself, with the socket of the reader to start
    Spawn = 'S',
    // reader -> program, when it reads a share of an archive's members: the member that starts
    Member = 'M',
    // reader -> program: unpacking wanted from the document's budget; program -> reader: granted
    Grant = 'G',
};

struct Request {
    bool readByOcr = true;
    std::uint32_t helperThreads = 0;
    std::uint64_t maxDecodedText = 0;
    bool readArchives = true;
    // The text comes back part by part as it is read, each archive member named in a Part frame
    // before its Text frames, and the result last.
    bool parts = false;
    std::uint64_t maxUnpackedBytes = 0;
    std::uint64_t maxMembers = 0;
    std::uint32_t maxDepth = 0;
    std::uint64_t maxRatio = 0;
    // The share of a top-level archive's members to read (MemberShare), each one announced in a
    // Member frame; unpacking is then granted by the program.
    std::uint32_t shareIndex = 0;
    std::uint32_t shareCount = 1;
};

struct Grant {
    std::uint64_t bytes = 0; // asked, or granted (0: refused, for `reason`)
    std::string reason;
};

struct Hello {
    std::uint32_t landlockAbi = 0; // 0: the kernel offers none, or it is switched off
    std::uint32_t pid = 0; // the reader's process, which a program that did not start it needs
};

// Working: a sign of life from a long read that counts nothing the user is shown.
enum class ProgressKind : std::uint8_t { Pages = 1, Bytes = 2, Working = 3 };
struct Progress {
    ProgressKind kind = ProgressKind::Pages;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

enum class Outcome : std::uint8_t { Ok = 1, Failed = 2 };
struct Result {
    Outcome outcome = Outcome::Failed;
    std::uint64_t textSize = 0; // the bytes of text that follow in Text frames
    std::uint64_t cpuMilliseconds = 0; // the reader's own, over its whole life
    std::string message; // the warning when ok, the reason when not
};

enum class FaultKind : std::uint8_t { Crashed = 1, OutOfMemory = 2 };
struct Fault {
    FaultKind kind = FaultKind::Crashed;
};

std::string encode(const Request& request);
std::string encode(const Hello& hello);
std::string encode(const Progress& progress);
std::string encode(const Result& result);
std::string encodeSpawn();
// A member of a share that starts, or the end of the share's members: how many the archive held
// as far as it was read.
struct MemberMark {
    bool end = false;
    std::uint64_t index = 0; // the member that starts, or the count at the end
};
std::string encode(const MemberMark& mark);
std::string encode(const Grant& grant);

// Each returns std::nullopt for a frame of another type or of the wrong size.
std::optional<Request> decodeRequest(std::string_view frame);
std::optional<Hello> decodeHello(std::string_view frame);
std::optional<Progress> decodeProgress(std::string_view frame);
std::optional<Result> decodeResult(std::string_view frame);
std::optional<Fault> decodeFault(std::string_view frame);
std::optional<MemberMark> decodeMember(std::string_view frame);
std::optional<Grant> decodeGrant(std::string_view frame);

inline std::optional<FrameType> frameType(std::string_view frame)
{
    if (frame.empty())
        return std::nullopt;
    return static_cast<FrameType>(frame.front());
}

// Sends one frame, with `fd` passed along when it is not -1. False when the peer is gone.
bool sendFrame(int socket, std::string_view frame, int fd = -1);

enum class Receipt { Frame, Closed, Invalid, Failed };
// Receives one frame into `frame`; a frame too large, or one carrying descriptors the receiver
// did not ask for, is Invalid. `fd`, when given, takes a passed descriptor (or -1).
Receipt receiveFrame(int socket, std::string& frame, int* fd = nullptr);

} // namespace tessaly::reader

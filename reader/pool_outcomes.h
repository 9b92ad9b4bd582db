#pragma once

// What the pool's ways of reading a document tell alike: the request for a load's options, and
// the outcomes of a reader that ended.
#include "document/load_options.h"
#include "reader/protocol.h"
#include "reader/reader_pool.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/wait.h>

namespace tessaly::reader {

// How often a waiting load looks at its cancel flag and its reader's deadlines: Cancel returns
// well within a second.
inline constexpr int kPollMilliseconds = 100;

inline DocumentText cancelledLoad()
{
    DocumentText result = documentFailure(kLoadCancelledError);
    result.cancelled = true;
    return result;
}

inline std::string deathReason(int status, bool outOfMemory)
{
    if (outOfMemory)
        return kReaderOutOfMemoryError;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return kReaderTookTooLongError;
    return kReaderStoppedError;
}

// The most text a reader may send for a document of `size` bytes: its own text (UTF-16 grows
// by half as UTF-8, a PDF's compressed streams more) and the decoded text it is allowed.
inline std::uint64_t textBound(std::uint64_t size, const LoadOptions& options)
{
    std::uint64_t bound = 8 * size + options.maxDecodedText + (std::uint64_t {1} << 20);
    // What archives unpack to, and the names of their members, as many as may be read.
    if (options.readArchives)
        bound += 2 * options.unpackLimits.maxUnpackedBytes + options.unpackLimits.maxMembers * 4096;
    return bound;
}

inline Request requestFor(const LoadOptions& options, bool parts, unsigned helperThreads)
{
    Request request;
    request.readByOcr = options.readByOcr;
    request.maxDecodedText = options.maxDecodedText;
    request.readArchives = options.readArchives;
    request.parts = parts;
    request.maxUnpackedBytes = options.unpackLimits.maxUnpackedBytes;
    request.maxMembers = options.unpackLimits.maxMembers;
    request.maxDepth = static_cast<std::uint32_t>(std::max(options.unpackLimits.maxDepth, 0));
    request.maxRatio = options.unpackLimits.maxRatio;
    request.helperThreads = helperThreads;
    return request;
}

} // namespace tessaly::reader

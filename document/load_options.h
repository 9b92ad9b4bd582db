#pragma once

#include "document/unpack_budget.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace tessaly {

// How far a load that reads pages by OCR has come: `done` of `total` pages read.
using LoadProgress = std::function<void(int done, int total)>;

// At most this much decoded text is added to the file's own text of a mail, mailbox or web page.
inline constexpr std::uint64_t kMaxDecodedText = std::uint64_t {1} << 30; // 1 GiB

// Which members of a top-level archive a load reads when several loads share the archive (readers
// reading it side by side): those whose index, counting its regular files from 0 in the archive's
// order, leaves `index` when divided by `count`. `started` is told each one's index before it is
// read. Any other document is read whole by the share of index 0 and not at all by the others.
struct MemberShare {
    unsigned index = 0;
    unsigned count = 1;
    std::function<void(std::uint64_t member)> started;
    // Told, once the archive's members have been gone through, how many it held as far as they
    // were read: every share counts the same members, unless a limit stopped it early.
    std::function<void(std::uint64_t count)> finished;
};

// What a caller may ask of a load besides the path.
struct LoadOptions {
    // Pictures and PDF pages without a text layer are read by OCR; when off they give no text.
    bool readByOcr = true;
    // Called only by a load that reads pages by OCR: once as OCR starts, then after each page read
    // (a PDF counts its typed pages too), from whichever thread read it, never two calls at once.
    LoadProgress progress;
    // Called after each page of a PDF's text layer, pages that report no progress: a reader
    // watched for signs of life shows them while a long document is read. From whichever thread
    // read the page, never two calls at once.
    std::function<void()> pageRead;
    // Either one, set from any thread, stops the load; it then fails with `cancelled` set.
    const std::atomic<bool>* cancel = nullptr;
    std::stop_token stop;
    std::uint64_t maxDecodedText = kMaxDecodedText;
    // Archives and compressed files are read member by member; when off they are read as plain files.
    bool readArchives = true;
    // What one top-level document may unpack, archives and attachments together.
    UnpackLimits unpackLimits;
    MemberShare memberShare;
    // When set, the top-level document's unpacking budget is held by the caller, who is asked
    // for grants (UnpackBudget::drawFrom), and checks the limits itself.
    UnpackGrants unpackGrants;

    bool cancelRequested() const
    {
        return (cancel != nullptr && cancel->load(std::memory_order_relaxed)) || stop.stop_requested();
    }
};

inline constexpr const char* kLoadCancelledError = "The load was cancelled.";

} // namespace tessaly

/*
 * Tells mail messages and mailboxes apart from other bytes by their first lines. A message must
 * open with header field lines, with continuation lines allowed after the first field. The header
 * ends at an empty line, or at a field cut by the 64 KiB sample. It needs at least two fields and
 * one name from the common list. A mailbox is a "From " line followed by such a header.
 */
#include "document/mail/mail_signature.h"

#include "engine/ascii_case.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace tessaly {
namespace {

// How much of the file's start is read to tell a message by its header.
constexpr std::size_t kHeaderSample = 64 * 1024;

// Fields that every message carries, or nearly every one.
constexpr std::string_view kMailFields[] = {"from", "to", "subject", "date", "message-id", "received",
    "return-path", "mime-version", "content-type", "delivered-to", "reply-to", "cc", "sender"};

std::string_view lowerCaseCopy(std::string_view text, char* into, std::size_t capacity)
{
    // Names longer than the buffer are cut to its 16 bytes; no listed name is that long, so a cut
    // name never matches.
    const std::size_t size = std::min(text.size(), capacity);
    for (std::size_t i = 0; i < size; ++i)
        into[i] = foldAsciiCase(text[i]);
    return {into, size};
}

} // namespace

bool isHeaderFieldLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':')
        ++i;
    // "Subject: hi" stops at the colon with i = 7 and passes; "From x" stops at the space and
    // fails, as does a line that starts with ':'.
    return i > 0 && i < line.size() && line[i] == ':';
}

bool looksLikeMailMessage(std::string_view bytes)
{
    bytes = bytes.substr(0, kHeaderSample);
    std::size_t fields = 0;
    bool mailField = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        const bool complete = end != std::string_view::npos;
        if (!complete)
            end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        at = end + 1;
        if (line.empty())
            return fields >= 2 && mailField;
        if (line.front() == ' ' || line.front() == '\t') {
            if (fields == 0)
                return false;
            continue;
        }
        if (!isHeaderFieldLine(line))
            return !complete && fields >= 2 && mailField; // a field cut by the end of the sample
        ++fields;
        char name[16];
        const std::string_view field = lowerCaseCopy(line.substr(0, line.find(':')), name, sizeof name);
        mailField = mailField
            || std::find(std::begin(kMailFields), std::end(kMailFields), field) != std::end(kMailFields);
    }
    return fields >= 2 && mailField;
}

bool looksLikeMailbox(std::string_view bytes)
{
    if (!bytes.starts_with("From "))
        return false;
    const std::size_t next = bytes.find('\n');
    return next != std::string_view::npos && looksLikeMailMessage(bytes.substr(next + 1));
}

} // namespace tessaly

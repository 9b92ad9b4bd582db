#include "document/mail/mbox_text.h"

#include "document/mail/mail_signature.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tessaly {
namespace {

std::string_view lineAt(std::string_view text, std::size_t at)
{
    std::string_view line = text.substr(at, text.find('\n', at) - at);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Whether a message starts at `at`, the start of a line: "From " and a header field on the next line.
bool startsMessage(std::string_view mailbox, std::size_t at)
{
    if (mailbox.substr(at, 5) != "From ")
        return false;
    const std::size_t next = mailbox.find('\n', at);
    return next != std::string_view::npos && isHeaderFieldLine(lineAt(mailbox, next + 1));
}

// The start of the next message after `from`, or the mailbox's end.
std::size_t nextMessage(std::string_view mailbox, std::size_t from)
{
    while (from < mailbox.size()) {
        const void* found = ::memmem(mailbox.data() + from, mailbox.size() - from, "\nFrom ", 6);
        if (found == nullptr)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - mailbox.data()) + 1;
        if (startsMessage(mailbox, at))
            return at;
        from = at;
    }
    return mailbox.size();
}

// The message with one ">" taken from each line that starts with ">From ", ">>From ", ...
void unquote(std::string_view message, std::string& out)
{
    out.clear();
    std::size_t at = 0;
    while (at < message.size()) {
        const void* found = ::memmem(message.data() + at, message.size() - at, "\n>", 2);
        if (found == nullptr)
            break;
        const std::size_t quote
            = static_cast<std::size_t>(static_cast<const char*>(found) - message.data()) + 1;
        std::size_t from = quote;
        while (from < message.size() && message[from] == '>')
            ++from;
        const bool quotedFromLine = message.substr(from, 5) == "From ";
        out.append(message.substr(at, quotedFromLine ? quote - at : quote + 1 - at));
        at = quote + 1;
    }
    out.append(message.substr(at));
}

} // namespace

void appendMailboxMessage(std::string_view message, const AttachedDocumentReader& readAttachment,
    ReaderText& out, std::string& scratch)
{
    const std::size_t headers = message.find('\n') + 1; // past the "From " line
    unquote(message.substr(headers), scratch);
    appendMessageText(scratch, readAttachment, out);
    out.lineBreak();
}

void appendMailboxText(
    std::string_view mailbox, const AttachedDocumentReader& readAttachment, ReaderText& out)
{
    std::string message;
    std::size_t start = startsMessage(mailbox, 0) ? 0 : nextMessage(mailbox, 0);
    while (start < mailbox.size() && !out.full()) {
        const std::size_t end = nextMessage(mailbox, start + 1);
        appendMailboxMessage(mailbox.substr(start, end - start), readAttachment, out, message);
        start = end;
    }
}

void MailboxMessages::add(std::string_view block, const MessageSeen& message)
{
    pending_.append(block);
    cut(false, message);
}

void MailboxMessages::finish(const MessageSeen& message)
{
    cut(true, message);
    if (inMessage_ && !pending_.empty())
        message(pending_);
    pending_.clear();
    inMessage_ = false;
    searched_ = 0;
}

namespace {

// Whether the "From " line at `at` can be judged as appendMailboxText judges it: once it and the
// line after it are whole, or the mailbox has ended.
bool judgeable(std::string_view box, std::size_t at, bool ended)
{
    const std::size_t lineEnd = box.find('\n', at);
    return ended
        || (lineEnd != std::string_view::npos && box.find('\n', lineEnd + 1) != std::string_view::npos);
}

} // namespace

void MailboxMessages::cut(bool ended, const MessageSeen& message)
{
    // The messages handed on are dropped from the held text once, at the end: dropping each in
    // turn would move the rest of the block as many times as it holds messages.
    std::size_t begin = 0;
    if (!inMessage_) {
        // What comes before the first message is no message.
        if (!judgeable(pending_, 0, ended))
            return;
        if (!startsMessage(pending_, 0)) {
            begin = nextJudgedMessage(pending_, ended);
            if (begin == std::string::npos)
                return;
        }
        inMessage_ = true;
        searched_ = 0;
    }
    while (true) {
        const std::string_view rest = std::string_view(pending_).substr(begin);
        const std::size_t next = nextJudgedMessage(rest, ended);
        if (next == std::string::npos)
            break;
        message(rest.substr(0, next));
        begin += next;
    }
    pending_.erase(0, begin);
}

// The start of the first message after the start of `box` whose "From " line can be judged yet;
// npos when none is seen, `searched_` then marking where in `box` to go on once more is read.
std::size_t MailboxMessages::nextJudgedMessage(std::string_view box, bool ended)
{
    std::size_t from = std::max<std::size_t>(searched_, 1);
    while (from < box.size()) {
        const void* found = ::memmem(box.data() + from, box.size() - from, "\nFrom ", 6);
        if (found == nullptr)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - box.data()) + 1;
        if (!judgeable(box, at, ended)) {
            searched_ = at - 1;
            return std::string::npos;
        }
        if (startsMessage(box, at)) {
            searched_ = 0;
            return at;
        }
        from = at;
    }
    // "\nFrom" may be cut by the block's end: the last five bytes are searched again.
    searched_ = box.size() > 5 ? box.size() - 5 : 0;
    return std::string::npos;
}

} // namespace tessaly

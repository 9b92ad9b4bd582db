#include "document/mail/mbox_text.h"

#include "document/mail/mail_signature.h"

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

void appendMailboxText(std::string_view mailbox, const AttachedDocumentReader& readAttachment,
    ReaderText& out, const MailboxMessageRead& messageRead)
{
    std::string message;
    std::size_t start = startsMessage(mailbox, 0) ? 0 : nextMessage(mailbox, 0);
    while (start < mailbox.size() && !out.full()) {
        const std::size_t end = nextMessage(mailbox, start + 1);
        const std::size_t headers = mailbox.find('\n', start) + 1; // past the "From " line
        unquote(mailbox.substr(headers, end - headers), message);
        appendMessageText(message, readAttachment, out);
        out.lineBreak();
        if (messageRead && !messageRead(out))
            break;
        start = end;
    }
}

} // namespace tessaly

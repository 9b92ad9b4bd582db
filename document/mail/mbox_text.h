#pragma once

#include "document/mail/mime_message_text.h"

#include <functional>
#include <string>
#include <string_view>

namespace tessaly {

// Appends the text a reader sees in every message of the mailbox (mbox: a line that starts with "From "
// and is followed by a header field begins a message), each as appendMessageText does. Body lines
// quoted as ">From " (">>From ", ...) lose one ">", as the program that wrote them added it.
void appendMailboxText(
    std::string_view mailbox, const AttachedDocumentReader& readAttachment, ReaderText& out);

// Appends the text of one message of a mailbox, its "From " line first, as appendMailboxText does
// for each. `scratch` is room the call may reuse.
void appendMailboxMessage(std::string_view message, const AttachedDocumentReader& readAttachment,
    ReaderText& out, std::string& scratch);

// Cuts a mailbox that is read a block at a time into the messages appendMailboxText would read,
// holding only the message being read: a message is handed on once the next one's start is seen.
class MailboxMessages {
public:
    using MessageSeen = std::function<void(std::string_view message)>;
    // Takes the next block of the mailbox; `message` is called with each message it completes.
    void add(std::string_view block, const MessageSeen& message);
    // The mailbox's end: `message` is called with the messages still held.
    void finish(const MessageSeen& message);

private:
    void cut(bool ended, const MessageSeen& message);
    std::size_t nextJudgedMessage(std::string_view box, bool ended);
    std::string pending_; // the message being read, or what is read before the first one
    bool inMessage_ = false;
    std::size_t searched_ = 0; // where the search for the next message's start goes on
};

} // namespace tessaly

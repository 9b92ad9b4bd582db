#pragma once

#include "document/mail/mime_message_text.h"

#include <functional>
#include <string_view>

namespace tessaly {

// Appends the text a reader sees in every message of the mailbox (mbox: a line that starts with "From "
// and is followed by a header field begins a message), each as appendMessageText does. Body lines
// quoted as ">From " (">>From ", ...) lose one ">", as the program that wrote them added it.
// `messageRead`, when given, is called after each message's text is appended (it may drain `out`
// to pass the text on); the reading stops when it returns false.
using MailboxMessageRead = std::function<bool(ReaderText& out)>;
void appendMailboxText(std::string_view mailbox, const AttachedDocumentReader& readAttachment,
    ReaderText& out, const MailboxMessageRead& messageRead = {});

} // namespace tessaly

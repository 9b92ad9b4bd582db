#pragma once

#include "document/mail/mime_message_text.h"

#include <string_view>

namespace tessaly {

// Whether the bytes are a mailbox: a "From " line, then the header of a message.
bool looksLikeMailbox(std::string_view bytes);

// Appends the text a reader sees in every message of the mailbox (mbox: a line that starts with "From "
// and is followed by a header field begins a message), each as appendMessageText does. Body lines
// quoted as ">From " (">>From ", ...) lose one ">", as the program that wrote them added it.
void appendMailboxText(
    std::string_view mailbox, const AttachedDocumentReader& readAttachment, ReaderText& out);

} // namespace tessaly

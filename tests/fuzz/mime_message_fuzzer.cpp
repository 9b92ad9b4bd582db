// libFuzzer target: mail messages and mailboxes, with their HTML parts, on arbitrary bytes.
#include "document/mail/mbox_text.h"
#include "document/mail/mime_message_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Attached documents are taken as text, one level deep, so that the attachment path runs too.
    int attachments = 0;
    const tessaly::AttachedDocumentReader readAttachment
        = [&](std::string_view inner, tessaly::ReaderText& out) {
              if (++attachments < 64)
                  out.append(inner);
          };
    constexpr std::uint64_t kLimit = 64 * 1024 * 1024;
    tessaly::ReaderText message(kLimit);
    tessaly::appendMessageText(bytes, readAttachment, message);
    tessaly::ReaderText mailbox(kLimit);
    tessaly::appendMailboxText(bytes, readAttachment, mailbox);
    if (message.text().size() > kLimit || mailbox.text().size() > kLimit)
        __builtin_trap();
    return 0;
}

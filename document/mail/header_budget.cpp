#include "document/mail/header_budget.h"

#include "document/mail/mail_signature.h"
#include "document/mail/mime_message_text.h"

#include <cstring>

namespace tessaly {
namespace {

// Copies the message into `bounded` as pieces are left out of it; copies nothing until one is.
class Trimmer {
public:
    Trimmer(std::string_view message, std::string& bounded)
        : message_(message)
        , bounded_(bounded)
    {
    }

    // Leaves out [from, to).
    void drop(std::size_t from, std::size_t to)
    {
        if (from >= to)
            return;
        if (!trimming_) {
            trimming_ = true;
            bounded_.clear();
        }
        bounded_.append(message_.substr(copied_, from - copied_));
        copied_ = to;
    }

    void finish()
    {
        if (trimming_)
            bounded_.append(message_.substr(copied_));
    }

private:
    std::string_view message_;
    std::string& bounded_;
    std::size_t copied_ = 0;
    bool trimming_ = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

std::size_t lineEnd(std::string_view text, std::size_t at)
{
    const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
    return found == nullptr ? text.size()
                            : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

std::string_view withoutLineEnd(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

bool startsWithCaseless(std::string_view text, std::string_view start)
{
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if ((text[i] | 0x20) != start[i])
            return false;
    return true;
}

// Whether a Content-Type field's line declares an attached message, whose own header follows the
// part's.
bool declaresMessage(std::string_view line)
{
    if (!startsWithCaseless(line, "content-type:"))
        return false;
    std::size_t at = line.find_first_not_of(" \t", 13);
    return at != std::string_view::npos && startsWithCaseless(line.substr(at), "message/rfc822");
}

// Bounds the header block that starts at `at`; returns where it ends (at its empty line, or at the
// first line that is not a header field). `embedsMessage` tells whether the block declares an
// attached message.
std::size_t boundBlock(
    std::string_view message, std::size_t at, Trimmer& trimmer, HeaderCuts& cuts, bool& embedsMessage)
{
    embedsMessage = false;
    std::size_t blockBytes = 0;
    std::size_t fieldBytes = 0;
    bool inField = false;
    bool fieldFull = false;
    while (at < message.size()) {
        const std::size_t end = lineEnd(message, at);
        const std::string_view line = withoutLineEnd(message.substr(at, end - at));
        const bool continuation = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (line.empty() || (!continuation && !isHeaderFieldLine(line)) || (continuation && !inField))
            return at; // the block's end: what follows is a body
        if (!continuation) {
            embedsMessage = embedsMessage || declaresMessage(line);
            inField = true;
            fieldFull = false;
            fieldBytes = 0;
        }
        if (blockBytes >= kMostHeaderBlockBytes || fieldFull) {
            cuts.block = cuts.block || !fieldFull;
            trimmer.drop(at, end);
        } else {
            const std::size_t allowed
                = std::min(kMostHeaderFieldBytes - fieldBytes, kMostHeaderBlockBytes - blockBytes);
            if (line.size() <= allowed) {
                fieldBytes += end - at;
                blockBytes += end - at;
            } else {
                // Cut at the last blank within the allowance; without one the line goes whole.
                std::size_t cut = allowed;
                while (cut > 0 && !isBlank(line[cut - 1]))
                    --cut;
                trimmer.drop(at + cut, at + line.size());
                fieldFull = true;
                if (fieldBytes + line.size() > kMostHeaderFieldBytes)
                    cuts.field = true;
                else
                    cuts.block = true;
                blockBytes += cut + 1;
                fieldBytes += cut + 1;
            }
        }
        at = end;
    }
    return at;
}

} // namespace

namespace {

// Bounds the header block at `at` and those of the messages it declares attached, one within the
// other; returns where the last one ends.
std::size_t boundBlocks(std::string_view message, std::size_t at, Trimmer& trimmer, HeaderCuts& cuts)
{
    bool embedsMessage = false;
    at = boundBlock(message, at, trimmer, cuts, embedsMessage);
    while (embedsMessage && at < message.size())
        at = boundBlock(message, lineEnd(message, at), trimmer, cuts, embedsMessage);
    return at;
}

} // namespace

HeaderCuts boundHeaders(std::string_view message, std::string& bounded)
{
    HeaderCuts cuts;
    Trimmer trimmer(message, bounded);
    std::size_t at = boundBlocks(message, 0, trimmer, cuts);
    // Each part's header follows its delimiter line.
    while (at < message.size()) {
        const void* found = ::memmem(message.data() + at, message.size() - at, "\n--", 3);
        if (found == nullptr)
            break;
        const std::size_t delimiter
            = static_cast<std::size_t>(static_cast<const char*>(found) - message.data()) + 1;
        at = boundBlocks(message, lineEnd(message, delimiter), trimmer, cuts);
    }
    trimmer.finish();
    return cuts;
}

} // namespace tessaly

#include "document/mail/mime_message_text.h"

#include "document/mail/header_budget.h"
#include "document/web/html_text.h"

#include <algorithm>
#include <cstring>
#include <gmime/gmime.h>
#include <mutex>
#include <string>

namespace tessaly {
namespace {

// Multiparts and attached messages nested deeper than this are not followed.
constexpr int kMaxNesting = 64;

void ensureInitialised()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { g_mime_init(); });
}

// Releases a GObject at the end of a scope.
template<typename T> class Owned {
public:
    explicit Owned(T* object)
        : object_(object)
    {
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (object_ != nullptr)
            g_object_unref(object_);
    }
    T* get() const { return object_; }

private:
    T* object_;
};

// Parts under boundaries that match no delimiter are found again by parsing their body once more; a
// message whose parts repeat the damage level after level would be parsed once a level. What is
// parsed again stays within the message's size and this much: one level mended whole, or several
// small ones.
constexpr std::size_t kMostMendedBytes = std::size_t {1} << 20;

// A field's raw value, at most kMostHeaderFieldBytes of it, cut after a blank; empty when the field is
// shorter (the value is read as it is).
std::string cutField(std::string_view raw)
{
    if (raw.size() <= kMostHeaderFieldBytes)
        return {};
    std::size_t cut = kMostHeaderFieldBytes;
    while (
        cut > 0 && raw[cut - 1] != ' ' && raw[cut - 1] != '\t' && raw[cut - 1] != '\n' && raw[cut - 1] != ',')
        --cut;
    return std::string(raw.substr(0, cut));
}

class MessageWalker {
public:
    MessageWalker(const AttachedDocumentReader& readAttachment, ReaderText& out, std::size_t messageBytes)
        : readAttachment_(readAttachment)
        , out_(out)
        , mendingBudget_(messageBytes + kMostMendedBytes)
    {
    }

    void message(GMimeMessage* message, int depth)
    {
        if (message == nullptr || depth > kMaxNesting || out_.full())
            return;
        headers(GMIME_OBJECT(message));
        object(g_mime_message_get_mime_part(message), depth + 1);
    }

private:
    void headers(GMimeObject* object)
    {
        GMimeHeaderList* list = g_mime_object_get_header_list(object);
        const int count = list == nullptr ? 0 : g_mime_header_list_get_count(list);
        for (int i = 0; i < count; ++i) {
            GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
            const char* raw = g_mime_header_get_raw_value(header);
            if (raw == nullptr)
                continue;
            // The message's own header is cut before it is parsed; an attached message's is cut here.
            const std::string cut = cutField(raw);
            if (!cut.empty()) {
                out_.warn(kHeaderFieldCutWarning);
                raw = cut.c_str();
            }
            char* decoded = g_mime_utils_header_decode_text(nullptr, raw);
            out_.append(g_mime_header_get_name(header));
            out_.append(":");
            out_.append(decoded != nullptr ? decoded : raw);
            g_free(decoded);
            out_.lineBreak();
        }
        out_.append("\n");
    }

    void object(GMimeObject* part, int depth)
    {
        if (part == nullptr || depth > kMaxNesting || out_.full())
            return;
        if (GMIME_IS_MESSAGE_PART(part)) {
            message(g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)), depth);
        } else if (GMIME_IS_MULTIPART(part)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(part);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count && !out_.full(); ++i)
                object(g_mime_multipart_get_part(multipart, i), depth + 1);
            if (count == 0)
                partsByTheirDelimiters(multipart, depth + 1);
        } else if (GMIME_IS_PART(part)) {
            leaf(GMIME_PART(part));
        }
        out_.lineBreak();
    }

    // A stream that converts what is written to it from `charset` to UTF-8 into `into`; nothing when
    // the text needs no conversion or the charset is unknown.
    static GMimeStream* charsetConversion(GMimeStream* into, const char* charset)
    {
        if (charset == nullptr || g_ascii_strcasecmp(charset, "utf-8") == 0
            || g_ascii_strcasecmp(charset, "us-ascii") == 0)
            return nullptr;
        GMimeFilter* conversion = g_mime_filter_charset_new(charset, "UTF-8");
        if (conversion == nullptr)
            return nullptr;
        GMimeStream* filtered = g_mime_stream_filter_new(into);
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), conversion);
        g_object_unref(conversion);
        return filtered;
    }

    // The part's content with its transfer encoding undone and, for text, converted to UTF-8.
    static std::string content(GMimePart* part, const char* charset)
    {
        GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
        if (wrapper == nullptr)
            return {};
        const Owned<GMimeStream> memory(g_mime_stream_mem_new());
        const Owned<GMimeStream> filtered(charsetConversion(memory.get(), charset));
        GMimeStream* target = filtered.get() != nullptr ? filtered.get() : memory.get();
        g_mime_data_wrapper_write_to_stream(wrapper, target);
        g_mime_stream_flush(target);
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
        return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
    }

    void leaf(GMimePart* part)
    {
        GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
        if (GMIME_IS_TEXT_PART(part)) {
            const char* charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(part));
            const std::string text = content(part, charset);
            if (type == nullptr || g_mime_content_type_is_type(type, "text", "plain")) {
                out_.append(text);
                uudecodedBlocks(text);
            } else if (g_mime_content_type_is_type(type, "text", "html")) {
                // Without a charset in the part's header, the page's own declaration counts.
                out_.append(htmlText(text, charset != nullptr ? HtmlEncoding::Utf8 : HtmlEncoding::Declared));
            } else {
                readAttachment_(text, out_); // text/rtf, text/enriched, ...: read by their content
            }
            return;
        }
        if (type != nullptr && g_mime_content_type_is_type(type, "multipart", "*"))
            return; // a multipart the parser could not split: its raw text is already read
        const std::string bytes = content(part, nullptr);
        out_.lineBreak();
        const char* name = g_mime_part_get_filename(part);
        readAttachment(bytes, name != nullptr ? name : "");
    }

    // Reads an attached document; what could not be read of it is told by its `name`.
    void readAttachment(std::string_view bytes, std::string_view name)
    {
        const std::size_t problems = out_.problemCount();
        readAttachment_(bytes, out_);
        if (!name.empty())
            out_.nameProblemsSince(problems, name);
    }

    // A multipart whose declared boundary matches none of its delimiter lines (a parameter written
    // without its semicolon, a boundary changed on the way) holds all of its body as text before the
    // first part. The first line that looks like a delimiter gives the boundary it was written with.
    void partsByTheirDelimiters(GMimeMultipart* unsplit, int depth)
    {
        const char* body = g_mime_multipart_get_prologue(unsplit);
        if (body == nullptr || depth > kMaxNesting)
            return;
        const std::string_view text(body);
        std::size_t at = text.starts_with("--") ? 0 : text.find("\n--");
        if (at == std::string_view::npos)
            return;
        at += text[at] == '\n' ? 3 : 2;
        if (text.size() > mendingBudget_) {
            if (!mendingCut_)
                out_.warn(kMendingTooDeepWarning);
            mendingCut_ = true;
            return;
        }
        mendingBudget_ -= text.size();
        std::string_view boundary = text.substr(at, text.find('\n', at) - at);
        while (!boundary.empty()
            && (boundary.back() == ' ' || boundary.back() == '\t' || boundary.back() == '\r'))
            boundary.remove_suffix(1);
        if (boundary.empty() || boundary.find('"') != std::string_view::npos || text.size() > G_MAXUINT / 2)
            return;
        // Built where the stream keeps it, which a buffer of its own would copy.
        const std::string header
            = "Content-Type: multipart/mixed; boundary=\"" + std::string(boundary) + "\"\n\n";
        GByteArray* multipart = g_byte_array_sized_new(static_cast<guint>(header.size() + text.size()));
        g_byte_array_append(
            multipart, reinterpret_cast<const guint8*>(header.data()), static_cast<guint>(header.size()));
        g_byte_array_append(
            multipart, reinterpret_cast<const guint8*>(text.data()), static_cast<guint>(text.size()));
        // Read already as the raw text; dropped so that the levels of a deep mending do not each
        // hold a copy of it.
        g_mime_multipart_set_prologue(unsplit, nullptr);
        const Owned<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(multipart));
        const Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        const Owned<GMimeObject> parsed(g_mime_parser_construct_part(parser.get(), nullptr));
        if (parsed.get() != nullptr && GMIME_IS_MULTIPART(parsed.get())
            && g_mime_multipart_get_count(GMIME_MULTIPART(parsed.get())) > 0)
            object(parsed.get(), depth);
    }

    // Reads each "begin <mode> <name>" ... "end" block of a plain body as an attached document.
    void uudecodedBlocks(std::string_view text)
    {
        std::size_t at = 0;
        while (!out_.full()) {
            const std::size_t begin = text.find("begin ", at);
            if (begin == std::string_view::npos)
                return;
            at = begin + 6;
            if (begin != 0 && text[begin - 1] != '\n')
                continue;
            std::size_t digits = at;
            while (digits < text.size() && text[digits] >= '0' && text[digits] <= '7')
                ++digits;
            if (digits - at < 3 || digits - at > 4 || digits >= text.size() || text[digits] != ' ')
                continue;
            const std::size_t lineEnd = text.find('\n', digits);
            if (lineEnd == std::string_view::npos)
                return;
            std::size_t end = text.find("\nend", lineEnd);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view encoded = text.substr(lineEnd + 1, end - lineEnd);
            std::string decoded(encoded.size(), '\0');
            int state = GMIME_UUDECODE_STATE_BEGIN;
            guint32 save = 0;
            const std::size_t size
                = g_mime_encoding_uudecode_step(reinterpret_cast<const unsigned char*>(encoded.data()),
                    encoded.size(), reinterpret_cast<unsigned char*>(decoded.data()), &state, &save);
            decoded.resize(std::min(size, decoded.size()));
            out_.lineBreak();
            std::string_view name = text.substr(digits + 1, lineEnd - digits - 1);
            if (name.ends_with('\r'))
                name.remove_suffix(1);
            readAttachment(decoded, name);
            at = end;
        }
    }

    const AttachedDocumentReader& readAttachment_;
    ReaderText& out_;
    std::size_t mendingBudget_;
    bool mendingCut_ = false;
};

} // namespace

void appendMessageText(
    std::string_view message, const AttachedDocumentReader& readAttachment, ReaderText& out)
{
    ensureInitialised();
    std::string bounded;
    const HeaderCuts cuts = boundHeaders(message, bounded);
    if (cuts.field)
        out.warn(kHeaderFieldCutWarning);
    if (cuts.block)
        out.warn(kHeaderBlockCutWarning);
    if (cuts.field || cuts.block)
        message = bounded;
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    Owned<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    MessageWalker(readAttachment, out, message.size()).message(parsed.get(), 0);
}

} // namespace tessaly

/*
 * Turns raw archive member paths into one-line UTF-8 text: each character is checked by hand
 * against UTF-8's rules, and anything that fails, as well as any control character, becomes one
 * replacement character.
 */
#include "document/archive/member_name.h"

#include <archive_entry.h>
#include <cstdint>

namespace tessaly {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 character at the start of `bytes`, or 0.
std::size_t utf8Length(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Needs a non-empty view: every caller passes only the remainder from a position still inside
    // its input.
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t code = 0;
    // Leads 0xC0 and 0xC1 can only start overlong two-byte forms, so this range begins at 0xC2;
    // code points past the upper limit under lead 0xF4 are rejected after decoding.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // For example, ED A0 80 builds 0xD800, a surrogate, so it yields 0; E0 80 80 builds 0, which
    // is overlong for three bytes.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool isUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8Length(bytes.substr(at));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace

std::string displayableUtf8(std::string_view bytes)
{
    std::string shown;
    shown.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8Length(bytes.substr(at));
        const auto lead = static_cast<std::uint8_t>(bytes[at]);
        // An invalid byte is replaced on its own and skipped by one, so "a", an invalid byte, "b"
        // gives a, a replacement, b; a valid control character is replaced whole.
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            shown.append(kReplacement);
            at += length == 0 ? 1 : length;
            continue;
        }
        shown.append(bytes.substr(at, length));
        at += length;
    }
    return shown;
}

std::string memberName(struct archive_entry* entry)
{
    const char* raw = archive_entry_pathname(entry);
    if (raw != nullptr && isUtf8(raw))
        return displayableUtf8(raw);
    if (const char* converted = archive_entry_pathname_utf8(entry))
        return displayableUtf8(converted);
    if (raw != nullptr)
        return displayableUtf8(raw);
    return displayableUtf8("?");
}

} // namespace tessaly

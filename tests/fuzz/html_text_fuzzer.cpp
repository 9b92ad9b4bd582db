// libFuzzer target: web page text on arbitrary bytes.
#include "document/web/html_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    // A reference grows at most from "&#0" to "&#xFFFD;".
    if (tessaly::normalizeCharacterReferences(page).size() > 3 * size)
        __builtin_trap();
    // Text is never invented: each byte of the page gives at most a few bytes of text (three after the
    // rewriting, each of them two when a page that is not UTF-8 is read as Latin-1).
    const std::string text = tessaly::htmlText(page);
    const std::string converted = tessaly::htmlText(page, tessaly::HtmlEncoding::Utf8);
    if (text.size() > 8 * size + 64 || converted.size() > 8 * size + 64)
        __builtin_trap();
    return 0;
}

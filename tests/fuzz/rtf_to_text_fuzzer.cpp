// libFuzzer target: the RTF converter on arbitrary bytes.
#include "document/rtf/rtf_to_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    const std::string text = tessaly::rtfToText(rtf);
    // Text is never invented: every output byte comes from at most a few input bytes.
    if (text.size() > 4 * size + 16)
        __builtin_trap();
    return 0;
}

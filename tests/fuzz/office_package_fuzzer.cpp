// libFuzzer target: zip archives and the office XML inside them.
#include "document/office/office_package_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Small limits keep decompression bombs quick while still reaching the limit checks.
    const auto document = tessaly::officePackageText(bytes, {.text = 16 << 20, .unpacked = 64 << 20});
    if (document && !document->ok && document->error.empty())
        __builtin_trap();
    if (document && document->ok && !document->warning.empty() && document->text.empty())
        __builtin_trap(); // a damaged document with nothing read is an error, not a warning
    return 0;
}

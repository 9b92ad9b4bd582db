// libFuzzer target: zip archives and the office XML inside them.
#include "document/office_package_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A small limit keeps decompression bombs quick while still reaching the limit checks.
    const auto document = tessaly::officePackageText(bytes, 64 * 1024 * 1024);
    if (document && !document->ok && document->error.empty())
        __builtin_trap();
    return 0;
}

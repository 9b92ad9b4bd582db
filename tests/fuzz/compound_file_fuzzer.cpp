// libFuzzer target: the compound file directory reader on arbitrary bytes.
#include "document/office/compound_file_directory.h"
#include "document/office/compound_file_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto directory = tessaly::compoundFileDirectory(bytes);
    // The directory chain is followed at most once a sector the file holds, so there are never
    // more entries than 128-byte pieces of the file.
    if (directory && directory->size() > size / 128)
        __builtin_trap();
    tessaly::isEncryptedPackage(bytes);
    return 0;
}

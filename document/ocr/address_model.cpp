#include "document/ocr/address_model.h"

// The model's bytes, taken into the object file as they are. TESSALY_ADDRESS_MODEL_FILE is the
// model's full path, set by the build.
asm(".pushsection .rodata.tessaly_address_model, \"a\"\n"
    ".balign 16\n"
    ".globl tessaly_address_model_begin\n"
    ".hidden tessaly_address_model_begin\n"
    "tessaly_address_model_begin:\n"
    ".incbin \"" TESSALY_ADDRESS_MODEL_FILE "\"\n"
    ".globl tessaly_address_model_end\n"
    ".hidden tessaly_address_model_end\n"
    "tessaly_address_model_end:\n"
    ".popsection\n");

extern "C" const unsigned char tessaly_address_model_begin[];
extern "C" const unsigned char tessaly_address_model_end[];

namespace tessaly {

std::span<const unsigned char> addressModelData()
{
    return {tessaly_address_model_begin, tessaly_address_model_end};
}

} // namespace tessaly

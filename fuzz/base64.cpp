// Base64 text as the engine decodes it from files (tile layers, embedded data).
#include "FuzzTarget.h"

#include "gx/GXPointMath.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    unsigned char* out = nullptr;
    const unsigned int n = base64Decode(data, static_cast<unsigned int>(size), &out);
    if (out && n > 0)
        (void)base64Encode(out, n);
    delete[] out;
    return 0;
}

// Compressed data as the engine unpacks it from resource files: zlib streams
// in memory (with and without a size hint), gzip files and the engine's GXZ
// container. The first byte picks the reader; the rest is its input.
#include "FuzzFiles.h"
#include "FuzzTarget.h"

#include "gx/ZipUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t kind = data[0] % 4;
    // A copy, since the in-memory readers take a non-const buffer.
    std::basic_string<unsigned char> rest(data + 1, size - 1);
    unsigned char* out = nullptr;
    switch (kind) {
    case 0:
        gx::ZipUtils::gxInflateMemory(rest.data(), static_cast<unsigned int>(rest.size()), &out);
        delete[] out;
        break;
    case 1: {
        // The hint is whatever the caller believed; take it from the input.
        const unsigned int hint = rest.size() >= 2 ? (rest[0] << 8 | rest[1]) : 0;
        gx::ZipUtils::gxInflateMemoryWithHint(rest.data(), static_cast<unsigned int>(rest.size()), &out, hint);
        delete[] out;
        break;
    }
    case 2:
    case 3: {
        static kvfuzz::ScratchFile file(".gz");
        const std::string& path = file.write(rest.data(), rest.size());
        if (path.empty())
            return 0;
        if (kind == 2)
            gx::ZipUtils::gxInflateGZipFile(path.c_str(), &out);
        else
            gx::ZipUtils::gxInflateGXZFile(path.c_str(), &out);
        std::free(out);
        break;
    }
    }
    return 0;
}

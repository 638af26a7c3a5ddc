// PowerVR texture files of both versions, as the texture cache reads them
// from a resource folder (parsing only; no GL is needed).
#include "FuzzTarget.h"

#include "gx/GXTexturePVR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    gx::GXTexturePVR v2;
    if (v2.unpackPVRv2Data(data, size))
        for (unsigned int i = 0; i < v2.getNumberOfMipmaps(); ++i)
            (void)v2.getMipmap(i);
    gx::GXTexturePVR v3;
    v3.unpackPVRv3Data(data, size);
    return 0;
}

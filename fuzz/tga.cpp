// TGA pictures (tile map layouts), as the tile map atlas reads them.
#include "FuzzTarget.h"

#include "gx/GXTGAlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    gx::sImageTGA* tga = gx::gxTGALoadBuffer(data, size);
    gx::gxTGADestroy(tga);
    return 0;
}

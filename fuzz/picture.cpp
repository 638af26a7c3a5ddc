// PNG and JPEG pictures, as textures and downloaded avatars are decoded:
// the format is told by the signature, as for a file of unknown kind.
#include "FuzzTarget.h"

#include "gx/GXImage.h"
#include "gx/GXLog.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = (gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    if (size > INT_MAX)
        return 0;
    auto image = gx::GXObjectPtr<gx::GXImage>::adopt(new gx::GXImage());
    // Written back as the screenshot code does; only small pictures, to keep the runs fast.
    if (image->initWithImageData(data, static_cast<int>(size)) && image->getDataLen() <= (1 << 20))
        (void)image->encodeToPNG(false);
    return 0;
}

// Property-list files (sprite frames, animations, configuration) as the
// engine reads them, both as a dictionary and as an array, and written back.
#include "FuzzFiles.h"
#include "FuzzTarget.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static kvfuzz::ScratchFile file(".plist");
    static kvfuzz::ScratchFile written(".out.plist");
    static const bool quiet = (gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    const std::string& path = file.write(data, size);
    if (path.empty())
        return 0;
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    if (gx::GXDictionary* dict = files->createGXDictionaryWithContentsOfFile(path)) {
        dict->writeToFile(written.path().c_str());
        dict->release();
    }
    if (gx::GXArray* array = files->createGXArrayWithContentsOfFile(path))
        array->release();
    return 0;
}

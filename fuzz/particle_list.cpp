// Particle lists (property lists of an effect, with a named or an embedded
// Base64 + zlib/gzip picture), read and run for a few steps as the particle
// system does; without a window no texture is drawn.
#include "FuzzFiles.h"
#include "FuzzTarget.h"

#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXObject.h"
#include "gx/GXParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace gx;
    static kvfuzz::ScratchFile file(".plist");
    static const bool quiet = (setLogSink([](LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    const std::string& path = file.write(data, size);
    if (path.empty())
        return 0;
    GXDictionary* dict = GXFileUtils::sharedFileUtils()->createGXDictionaryWithContentsOfFile(path);
    if (!dict)
        return 0;
    GXPoolManager::sharedPoolManager()->push();
    {
        auto system = GXObjectPtr<GXParticleSystem>::adopt(new GXParticleSystem());
        // Named pictures are looked for in an empty folder.
        if (system->initWithDictionary(dict, "/nonexistent/kvfuzz/"))
            for (float dt : {0.f, 0.1f, 0.7f, 3.f})
                system->update(dt);
    }
    dict->release();
    GXPoolManager::sharedPoolManager()->pop();
    return 0;
}

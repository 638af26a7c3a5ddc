// TMX tile maps (the Tiled editor's XML) as the tile map reads them: layers
// with base64, zlib and gzip data, tilesets, object groups and properties.
// External tilesets are looked for in an empty folder.
#include "FuzzTarget.h"

#include "gx/GXLog.h"
#include "gx/GXObject.h"
#include "gx/GXTMXXMLParser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace gx;
    static const bool quiet = (setLogSink([](LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    GXPoolManager::sharedPoolManager()->push();
    (void)GXTMXMapInfo::formatWithXML(text.c_str(), "/nonexistent/kvfuzz/");
    GXPoolManager::sharedPoolManager()->pop();
    return 0;
}

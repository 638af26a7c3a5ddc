// The user-defaults file ("UserDefault.xml") as the engine reads it at start:
// a damaged file keeps its readable entries; every query and the next write
// then work on what was kept.
#include "FuzzFiles.h"
#include "FuzzTarget.h"

#include "gx/GXLog.h"
#include "gx/UserDefaultDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static kvfuzz::ScratchFile file(".xml");
    static const bool quiet = (gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    const std::string& path = file.write(data, size);
    if (path.empty())
        return 0;
    gx::UserDefaultDocument& doc = gx::UserDefaultDocument::instance();
    doc.reset();
    doc.clearLoadStatus();
    doc.load(path);
    for (const char* key : {"displayMode", "hostname", "a", "userDefaultRoot", ""}) {
        (void)doc.hasValue(key);
        (void)doc.getBool(key, false);
        (void)doc.getInteger(key, 0);
        (void)doc.getDouble(key, 0);
        (void)doc.getString(key, "");
    }
    doc.setValueForKey("fuzzKey", "1");
    doc.removeKey("displayMode");
    (void)doc.print();
    doc.reset();
    return 0;
}

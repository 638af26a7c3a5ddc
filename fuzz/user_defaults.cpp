// The user-defaults file ("UserDefault.xml") as the engine reads it at start,
// from its in-memory copy of the save folder: a damaged file keeps its
// readable entries; every query and the next write then work on what was
// kept. Nothing is written to disk (the virtual files are never flushed).
#include "FuzzTarget.h"

#include "gx/GXLog.h"
#include "gx/GXStream.h"
#include "gx/UserDefaultDocument.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {});
        // Keeps the engine away from the user's own save folder.
        setenv("XDG_DATA_HOME", "/tmp/kvfuzz-data", 1);
        // A name in the save folder: the only place the virtual files write.
        return std::string("FuzzUserDefault.xml");
    }();
    {
        gx::ofstream out(path, std::ios_base::out | std::ios_base::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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

// The trackers' files as a start finds them in the writable folder: the
// first byte picks the tracker cache ("TrackerCache.json", a property tree)
// or the activity counts ("CacheTracking.json"), the rest is the file. A
// damaged file is kept aside; the folder is a scratch one, emptied after
// each input.
#include "FuzzTarget.h"

#include "gx/GXFileUtils.h"
#include "gx/GXObject.h"
#include "gxmanagers/TrackerCacheFileManager.h"
#include "gxmanagers/UserActivityTracking.h"

#include <boost/log/core.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The program's data folder for this process only, removed at exit.
class ScratchDataHome {
public:
    ScratchDataHome() : _path("/tmp/kvfuzz-" + std::to_string(::getpid()) + "-data")
    {
        fs::create_directories(_path);
        ::setenv("XDG_DATA_HOME", _path.c_str(), 1);
    }
    ~ScratchDataHome()
    {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    // Removes every file the last input left.
    void empty(const std::string& folder) const
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            fs::remove_all(entry.path(), ec);
    }

private:
    std::string _path;
};

void restoreTrackerCache(const std::string& path)
{
    gx::extension::TrackerCacheFileManagerVFS cache;
    cache.setFilePath(path);
    (void)cache.getCache().size();
}

void loadActivity()
{
    gx::GXObjectPtr<gx::UserActivityTracking> tracking(new gx::UserActivityTracking());
    tracking->release();
    tracking->setup("CacheTracking.json", 5.0f);
    tracking->setClock([] { return std::int64_t(1700000000); });
    tracking->load();
    (void)tracking->getActiveTime("kv");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const ScratchDataHome home;
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false), true);
    (void)quiet;
    if (size == 0)
        return 0;
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    const std::string folder = files->getWritablePath();
    const bool cache = data[0] % 2 == 0;
    const std::string path = folder + (cache ? "TrackerCache.json" : "CacheTracking.json");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    files->getVirtualFilesManager().restore("");
    if (cache)
        restoreTrackerCache(path);
    else
        loadActivity();
    files->getVirtualFilesManager().clear();
    home.empty(folder);
    return 0;
}

// Local leaderboard files as a table loads them from the writable folder
// (one serialised table, entries best first), then its entries as the
// leaderboard screen reads them. The folder is a scratch one.
#include "FuzzTarget.h"

#include "leaderboards/PersistentLeaderboard.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <boost/log/core.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class Table : public gx::PersistentLeaderboard {
public:
    Table() : PersistentLeaderboard("fuzz") {}
    std::string getOnlineLeaderboardId() const override { return ""; }

protected:
    std::string getGameCode() const override { return "kv"; }
};

// The writable folder's root, made at the first input and removed at exit.
struct ScratchHome {
    std::filesystem::path path = "/tmp/kvfuzz-" + std::to_string(::getpid()) + "-home";
    ScratchHome() { setenv("XDG_DATA_HOME", path.c_str(), 1); }
    ~ScratchHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static ScratchHome home;
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false),
                               gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    Table table;
    const std::string path = table.getFilePath();
    if (path.empty())
        return 0;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return 0;
    }
    if (table.load())
        for (const auto& entry : table.getEntries())
            (void)(entry->playerName.size() + entry->variant.size());
    return 0;
}

// The achievements cache file (the done identifiers kept between runs), as
// the achievements manager reads it at start; read from memory.
#include "FuzzTarget.h"

#include "webservices/Achievements.h"

#include <boost/log/core.hpp>

#include <sstream>
#include <string>

namespace {

// Hands the input to the reader; nothing is written.
class MemoryLoader : public VRN::StreamLoader {
public:
    explicit MemoryLoader(std::string bytes) : _bytes(std::move(bytes)) {}
    bool load(const std::string&, const Reader& reader) override
    {
        std::istringstream in(_bytes);
        return reader(in);
    }
    bool save(const std::string&, const Writer&) override { return false; }

private:
    std::string _bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false), true);
    (void)quiet;
    MemoryLoader loader(std::string(reinterpret_cast<const char*>(data), size));
    VRN::AchievementsCacheFile cache("achievements.cache", loader);
    for (const std::string& id : cache.getIdentifiers())
        (void)cache.contains(id);
    return 0;
}

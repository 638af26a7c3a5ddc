// The maker's news feed (RSS 2.0 as downloaded): items with their titles,
// RFC 822 dates and contents, each turned into the page the news box shows.
#include "FuzzTarget.h"

#include "gxmanagers/RssFeedManager.h"

#include "gx/GXLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = (gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    gx::RssFeedManager feed;
    if (!feed.parseFeed(reinterpret_cast<const char*>(data), size))
        return 0;
    for (const auto& item : feed.items())
        (void)item->makeHTML();
    return 0;
}

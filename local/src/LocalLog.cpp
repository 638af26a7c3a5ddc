/*
 * Builds each channel logger on first use as a function-local static, so callers share one
 * instance whose initialization is thread-safe.
 */
#include "LocalLog.h"

#include <boost/log/keywords/channel.hpp>

namespace VRN {
namespace locallog {

ChannelLogger& peer()
{
    static ChannelLogger logger(boost::log::keywords::channel = std::string("LocalPeerGeneric"));
    return logger;
}

ChannelLogger& mdns()
{
    static ChannelLogger logger(boost::log::keywords::channel = std::string("Mdns"));
    return logger;
}

} // namespace locallog
} // namespace VRN

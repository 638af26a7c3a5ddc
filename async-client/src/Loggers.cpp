/*
 * Keeps one logger per channel as a function-local static, built on the first call and shared by
 * later callers. Calling an accessor before another static is built makes its logger outlive that
 * static at exit.
 */
#include "Loggers.h"

namespace async::detail {

VRN::ChannelLogger& clientLog()
{
    static VRN::ChannelLogger log(boost::log::keywords::channel = "AsyncClient");
    return log;
}

VRN::ChannelLogger& sessionLog()
{
    static VRN::ChannelLogger log(boost::log::keywords::channel = "AsyncSession");
    return log;
}

VRN::ChannelLogger& connectorLog()
{
    static VRN::ChannelLogger log(boost::log::keywords::channel = "AsyncConnector");
    return log;
}

VRN::ChannelLogger& sendLog()
{
    static VRN::ChannelLogger log(boost::log::keywords::channel = "SendRequest");
    return log;
}

VRN::ChannelLogger& receiveLog()
{
    static VRN::ChannelLogger log(boost::log::keywords::channel = "ReceiveRequest");
    return log;
}

} // namespace async::detail

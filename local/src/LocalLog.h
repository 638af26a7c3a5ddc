#pragma once
// Loggers of local-network play: the general trivial logger plus two
// channel loggers for the peer transport and multicast DNS.
#include <boost/log/sources/global_logger_storage.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <boost/log/trivial.hpp>
#include <string>

namespace VRN {
namespace locallog {
using ChannelLogger =
    boost::log::sources::severity_channel_logger_mt<boost::log::trivial::severity_level, std::string>;
ChannelLogger& peer();
ChannelLogger& mdns();
} // namespace locallog
} // namespace VRN

#define LOCAL_PEER_LOG(lvl) BOOST_LOG_SEV(::VRN::locallog::peer(), ::boost::log::trivial::lvl)
#define LOCAL_MDNS_LOG(lvl) BOOST_LOG_SEV(::VRN::locallog::mdns(), ::boost::log::trivial::lvl)

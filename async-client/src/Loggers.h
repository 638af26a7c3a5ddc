/*
 * Declares one accessor per channel; each returns a reference to a shared logger, ready for
 * BOOST_LOG_SEV with a Severity.
 */
#pragma once
// The online client's log channels.
#include <VRN/Logging.h>
#include <boost/log/sources/record_ostream.hpp>

namespace async::detail {

using Severity = boost::log::trivial::severity_level;

VRN::ChannelLogger& clientLog();
VRN::ChannelLogger& sessionLog();
VRN::ChannelLogger& connectorLog();
VRN::ChannelLogger& sendLog();
VRN::ChannelLogger& receiveLog();

} // namespace async::detail

/*
 * Building an exception from a message logs it at once, whether or not it is thrown.
 */
#include "VRN/Exception.h"

#include <boost/log/trivial.hpp>

namespace VRN {

Exception::Exception(const std::string& message) : _message(message) { _log(); }

Exception::~Exception() = default;

void Exception::_log() const { BOOST_LOG_TRIVIAL(error) << "[Exception]: " << _message << "\n"; }

} // namespace VRN

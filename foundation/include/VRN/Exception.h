#pragma once
// The foundation's exception for failures in the system's own data. Not a
// std::exception: handlers catch it by const reference or with catch (...),
// and a handler for std::exception lets it through. Readers of data from
// outside (other machines, saved files) catch it themselves and refuse the
// data. Building one (but not copying it) writes "[Exception]: <message>" at
// error severity, so swallowed failures still leave a trace in the log.
#include "VRN/StringUtils.h"

#include <string>
#include <utility>

namespace VRN {

class Exception {
public:
    explicit Exception(const std::string& message);
    explicit Exception(const char* message) : Exception(std::string(message ? message : "")) {}
    // printf-style message built with StringUtils::format.
    template <typename Arg, typename... Args>
    Exception(const char* fmt, const Arg& arg, const Args&... args) : _message(StringUtils::format(fmt, arg, args...))
    {
        _log();
    }
    Exception(const Exception& other) : _message(other._message) {}
    Exception& operator=(const Exception&) = default;
    virtual ~Exception();

    const std::string& message() const { return _message; }

private:
    void _log() const;
    std::string _message;
};

} // namespace VRN

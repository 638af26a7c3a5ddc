#pragma once
// The foundation's exception for failures in the system's own data. A
// std::exception (what() is the message), so that every reader of outside
// data that catches std::exception also catches the rules' refusals.
// Building one (but not copying it) writes "[Exception]: <message>" at error
// severity, so swallowed failures still leave a trace in the log.
#include "VRN/StringUtils.h"

#include <exception>
#include <string>
#include <utility>

namespace VRN {

class Exception : public std::exception {
public:
    explicit Exception(const std::string& message);
    explicit Exception(const char* message) : Exception(std::string(message ? message : "")) {}
    // printf-style message built with StringUtils::format.
    template <typename Arg, typename... Args>
    Exception(const char* fmt, const Arg& arg, const Args&... args) : _message(StringUtils::format(fmt, arg, args...))
    {
        _log();
    }
    Exception(const Exception& other) : std::exception(other), _message(other._message) {}
    Exception& operator=(const Exception&) = default;
    virtual ~Exception();

    const std::string& message() const { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    void _log() const;
    std::string _message;
};

} // namespace VRN

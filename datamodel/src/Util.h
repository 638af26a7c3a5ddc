#pragma once
// Small helpers shared by the rules sources.
#include <cstdarg>
#include <string>

namespace kvdm {
namespace detail {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Throws VRN::Exception with the message (logged by the exception itself).
[[noreturn]] void raise(const std::string& message);
// Element access that fails the way the rules expect for a bad index.
[[noreturn]] void outOfRange();

template <class V>
auto& at(V& v, long long i)
{
    if (i < 0 || static_cast<size_t>(i) >= v.size())
        outOfRange();
    return v[static_cast<size_t>(i)];
}

} // namespace detail
} // namespace kvdm

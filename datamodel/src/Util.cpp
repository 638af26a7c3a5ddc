/*
 * Formats printf-style text and throws the rules' errors, as VRN::Exception with a message or as
 * std::out_of_range for a bad index.
 */
#include "Util.h"

#include <VRN/Exception.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kvdm {
namespace detail {

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // Measuring consumes a va_list, so it works on a copy and leaves args for the writing pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return fmt;
    }
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    va_end(args);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

void raise(const std::string& message)
{
    throw VRN::Exception(message);
}

void outOfRange()
{
    throw std::out_of_range("invalid vector<T> subscript");
}

} // namespace detail
} // namespace kvdm

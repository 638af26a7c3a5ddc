#pragma once
// Engine logging. Messages go to a replaceable sink so that the application can
// route them into its own logger; the default sink writes to stderr.

#include <functional>
#include <stdexcept>
#include <string>

namespace gx {

enum class LogSeverity { trace = 0, debug, info, warning, error, fatal };

// channel is empty for the global logger ("FileUtils", "StringPool", ... otherwise).
using LogSink = std::function<void(LogSeverity, const std::string& channel, const std::string& message)>;

void setLogSink(LogSink sink);
void log(LogSeverity severity, const std::string& channel, const std::string& message);
void GXLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Raised by the parsers of layout values; logs its message when made.
class GXException : public std::runtime_error {
public:
    explicit GXException(const std::string& message);
};

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace gx

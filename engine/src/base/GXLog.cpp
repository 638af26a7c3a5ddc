/*
 * Formats printf-style text and hands each message to one replaceable sink, or to standard error
 * while no sink is set. GXLog and the GXException constructor both end in log, so building an
 * exception reports it even if it is never thrown.
 */
#include "gx/GXLog.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace gx {

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkRef() {
    static LogSink sink;
    return sink;
}
// The severity's value is the table index, so the names must keep the order of the enumerators,
// starting at 0.
const char* severityName(LogSeverity s) {
    static const char* names[] = {"trace", "debug", "info", "warning", "error", "fatal"};
    return names[static_cast<int>(s)];
}

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so the first pass takes a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}
} // namespace

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sinkRef() = std::move(sink);
}

void log(LogSeverity severity, const std::string& channel, const std::string& message) {
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        // The sink is copied and then called unlocked, so a sink may itself call log or setLogSink
        // without deadlocking.
        sink = sinkRef();
    }
    if (sink) {
        sink(severity, channel, message);
        return;
    }
    if (severity < LogSeverity::info) return;
    std::cerr << "[" << severityName(severity) << "]" << (channel.empty() ? "" : " [" + channel + "]") << " "
              << message << "\n";
}

void GXLog(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    log(LogSeverity::info, "", s);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    return s;
}

GXException::GXException(const std::string& message) : std::runtime_error(message) {
    log(LogSeverity::error, "", "[Exception]: " + message);
}

} // namespace gx

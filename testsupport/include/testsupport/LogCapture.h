#pragma once
// Collects every log record written while it lives, from any thread, so a
// test can check what was logged. Records keep their order; each keeps its
// channel (empty when none), severity and message text as written.
#include <boost/log/trivial.hpp>
#include <boost/shared_ptr.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct LogLine {
    std::string channel;
    bool hasSeverity = false;
    boost::log::trivial::severity_level severity = boost::log::trivial::info;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Each record as "<channel>|<severity>|<message>".
    std::vector<std::string> records() const;
    // Number of records whose text starts with the prefix (and is on the
    // channel, unless the channel is "*").
    int count(const std::string& prefix, const std::string& channel = "*") const;
    bool has(const std::string& prefix, const std::string& channel = "*") const { return count(prefix, channel) > 0; }

private:
    class Backend;
    struct Sink;

    void _add(LogLine line);

    mutable std::mutex _mutex;
    std::vector<LogLine> _lines;
    boost::shared_ptr<Sink> _sink;
};

} // namespace testsupport

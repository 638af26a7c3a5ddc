// Log capture through a sink of its own on the logging core.
#include "testsupport/LogCapture.h"

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <sstream>

namespace testsupport {

// Synchronized feeding means the sink frontend holds its lock around consume, so _owner needs no
// lock of its own as long as detach runs under the same one.
class LogCapture::Backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
public:
    explicit Backend(LogCapture* owner) : _owner(owner) {}

    // Called under the sink's lock, as consume is.
    void detach() { _owner = nullptr; }

    void consume(const boost::log::record_view& rec)
    {
        if (!_owner)
            return;
        LogLine line;
        if (auto channel = boost::log::extract<std::string>("Channel", rec))
            line.channel = *channel;
        // A record without the attribute, or with one of another type, yields nothing here;
        // hasSeverity then tells a missing severity from a real one.
        if (auto severity = boost::log::extract<boost::log::trivial::severity_level>("Severity", rec)) {
            line.hasSeverity = true;
            line.severity = *severity;
        }
        if (auto message = boost::log::extract<std::string>("Message", rec))
            line.text = *message;
        _owner->_add(std::move(line));
    }

private:
    LogCapture* _owner;
};

struct LogCapture::Sink : boost::log::sinks::synchronous_sink<Backend> {
    using boost::log::sinks::synchronous_sink<Backend>::synchronous_sink;
};

LogCapture::LogCapture()
{
    _sink = boost::make_shared<Sink>(boost::make_shared<Backend>(this));
    // Records can arrive from other threads as soon as the sink is added, so this comes last.
    boost::log::core::get()->add_sink(_sink);
}

LogCapture::~LogCapture()
{
    // A record opened on another thread before the sink left the core is
    // still fed to it after: it must find no owner, not a destroyed one.
    boost::log::core::get()->remove_sink(_sink);
    // Taking the locked backend waits for a consume still running, and the lock is held until
    // detach has returned.
    _sink->locked_backend()->detach();
}

void LogCapture::_add(LogLine line)
{
    // The sink's lock covers only the feeding side; this mutex is what keeps lines() and count()
    // apart from a record being added.
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.push_back(std::move(line));
}

std::vector<LogLine> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

// Formats a copy taken by lines(), so logging is not held up meanwhile. The separators stay when a
// part is missing: channel "net" and text "up" without a severity give "net||up".
std::vector<std::string> LogCapture::records() const
{
    std::vector<std::string> out;
    for (const LogLine& line : lines()) {
        std::ostringstream record;
        record << line.channel << "|";
        if (line.hasSeverity)
            record << line.severity;
        record << "|" << line.text;
        out.push_back(record.str());
    }
    return out;
}

// The prefix must stand at the very start of the text, and an empty one matches every line. A
// channel of "*" takes them all; otherwise the whole name must be equal.
int LogCapture::count(const std::string& prefix, const std::string& channel) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) {
        return l.text.rfind(prefix, 0) == 0 && (channel == "*" || l.channel == channel);
    }));
}

} // namespace testsupport

/*
 * Registers a synchronous sink with the process-wide Boost.Log core and copies what reaches it
 * into a list that tests can query. Records arrive in consume() on the logging thread, while tests
 * call lines(), count() or has() from their own, so fMutex guards the list on both sides.
 * Registration lasts exactly as long as the LogCapture object.
 */
#pragma once
// Collects formatted log records (with their channel) while alive.
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace localtest {

struct LogLine {
    std::string channel;
    boost::log::trivial::severity_level severity;
    std::string text;
};

class LogCapture {
    class Backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
    public:
        explicit Backend(LogCapture* owner) : fOwner(owner) {}
        void consume(const boost::log::record_view& rec)
        {
            LogLine line;
            // Without a string Channel attribute the field stays empty, and such a record matches
            // count() only with "*" or an empty channel.
            if (auto ch = boost::log::extract<std::string>("Channel", rec))
                line.channel = *ch;
            if (auto sev = boost::log::extract<boost::log::trivial::severity_level>("Severity", rec))
                line.severity = *sev;
            if (auto msg = boost::log::extract<std::string>("Message", rec))
                line.text = *msg;
            // synchronized_feeding serialises consume() calls only against each other; this lock
            // keeps out the readers.
            std::lock_guard<std::mutex> lock(fOwner->fMutex);
            fOwner->fLines.push_back(std::move(line));
        }

    private:
        LogCapture* fOwner;
    };
    using Sink = boost::log::sinks::synchronous_sink<Backend>;

public:
    LogCapture()
    {
        fSink = boost::make_shared<Sink>(boost::make_shared<Backend>(this));
        boost::log::core::get()->add_sink(fSink);
    }
    ~LogCapture()
    {
        // Unregistering comes first, so that the core routes no new records to a backend whose
        // fOwner is going away.
        boost::log::core::get()->remove_sink(fSink);
        fSink->flush();
    }
    std::vector<LogLine> lines()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fLines;
    }
    // Number of records whose text starts with the prefix (and is on the channel, when given).
    int count(const std::string& prefix, const std::string& channel = "*")
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // rfind with position 0 tests the start of the text only. The prefix "up : 1" would also
        // count "up : 10".
        return static_cast<int>(std::count_if(fLines.begin(), fLines.end(), [&](const LogLine& l) {
            return l.text.rfind(prefix, 0) == 0 && (channel == "*" || l.channel == channel);
        }));
    }
    // Takes no lock itself, because count() does and std::mutex is not recursive.
    bool has(const std::string& prefix, const std::string& channel = "*") { return count(prefix, channel) > 0; }

private:
    std::mutex fMutex;
    std::vector<LogLine> fLines;
    boost::shared_ptr<Sink> fSink;
};

} // namespace localtest

/*
 * Adds a text sink to the process-wide Boost.Log core on construction and takes it out again on
 * destruction. In between, the formatter writes each record into a shared string stream, and
 * records() splits that text back into a list that grows from call to call.
 */
#pragma once
// Collects the records written while it lives, as "<channel>|<severity>|<message>".
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/make_shared.hpp>
#include <sstream>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture()
    {
        namespace logging = boost::log;
        _stream = boost::make_shared<std::ostringstream>();
        auto backend = boost::make_shared<logging::sinks::text_ostream_backend>();
        backend->add_stream(_stream);
        _sink = boost::make_shared<Sink>(backend);
        _sink->set_formatter([](const logging::record_view& rec, logging::formatting_ostream& out) {
            // An absent attribute leaves its field empty but keeps the bar, so a record without a
            // channel reads "|error|text".
            if (auto channel = logging::extract<std::string>("Channel", rec))
                out << *channel;
            out << "|";
            if (auto severity = logging::extract<logging::trivial::severity_level>("Severity", rec))
                out << *severity;
            out << "|";
            if (auto message = logging::extract<std::string>("Message", rec))
                out << *message;
            // A control character ends the record, because a message may itself contain line
            // breaks.
            out << '\x1e';
        });
        logging::core::get()->add_sink(_sink);
    }
    // The core shares ownership of the sink, which would go on collecting if it were not removed.
    ~LogCapture() { boost::log::core::get()->remove_sink(_sink); }

    std::vector<std::string> records() const
    {
        _sink->flush();
        std::vector<std::string> out;
        std::string all = _stream->str();
        std::string::size_type start = 0, pos;
        while ((pos = all.find('\x1e', start)) != std::string::npos) {
            std::string record = all.substr(start, pos - start);
            out.push_back(record);
            start = pos + 1;
            if (start < all.size() && all[start] == '\n')
                ++start; // the backend's own line break
        }
        return out;
    }

private:
    using Sink = boost::log::sinks::synchronous_sink<boost::log::sinks::text_ostream_backend>;
    boost::shared_ptr<std::ostringstream> _stream;
    boost::shared_ptr<Sink> _sink;
};

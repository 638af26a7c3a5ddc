/*
 * Sets up process-wide logging with Boost.Log and finds the folders for it. initLogging either
 * adds two default sinks, one for network traffic and one for general messages, or builds the
 * sinks from a "boostlog.ini". A default sink first moves the log of the previous run to an ".old"
 * name, and its filter then decides which records reach it. With no folder given, logs go to a
 * per-user state folder, or beside the program when that cannot be had.
 */
#include "VRN/Logging.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/locale/generator.hpp>
#include <boost/locale/util.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/log/utility/setup/filter_parser.hpp>
#include <boost/log/utility/setup/formatter_parser.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/log/utility/setup/from_settings.hpp>
#include <boost/log/utility/setup/settings_parser.hpp>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace logging = boost::log;
namespace bfs = boost::filesystem;
using boost::log::trivial::severity_level;

namespace VRN {

namespace {

using FileSink = logging::sinks::synchronous_sink<logging::sinks::text_file_backend>;

void writeTimeStamp(const logging::record_view& rec, logging::formatting_ostream& out)
{
    auto stamp = logging::extract<boost::posix_time::ptime>("TimeStamp", rec);
    out << "<";
    // A special value such as not-a-date-time has no calendar fields to print, so the brackets
    // stay empty.
    if (stamp && !stamp->is_special()) {
        const auto date = stamp->date();
        const auto time = stamp->time_of_day();
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(date.year()), int(date.month()),
                      int(date.day()), int(time.hours()), int(time.minutes()), int(time.seconds()));
        out << text;
    }
    out << ">";
}

void writeLine(const logging::record_view& rec, logging::formatting_ostream& out, bool withThread)
{
    // A full line has the form "<time> {SendRequest,debug} [0x0000002a] ---- text". A missing
    // attribute leaves its place empty, so the marks around it stay where a reader expects them.
    writeTimeStamp(rec, out);
    out << " {";
    if (auto channel = logging::extract<std::string>("Channel", rec))
        out << *channel;
    out << ",";
    if (auto severity = logging::extract<severity_level>("Severity", rec))
        out << *severity; // prints the name, or the number outside 0..5
    out << "}";
    if (withThread) {
        out << " [";
        if (auto id = logging::extract<logging::attributes::current_thread_id::value_type>("ThreadID", rec)) {
            char text[16];
            // Only the low 32 bits are shown: "0x", eight digits and the closing zero take 11 of
            // the 16 characters.
            std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(id->native_id() & 0xffffffffu));
            out << text;
        }
        out << "]";
    }
    out << " ---- ";
    if (auto message = logging::extract<std::string>("Message", rec))
        out << *message;
}

void moveToOld(const bfs::path& logFile, const bfs::path& oldFile)
{
    // Errors are ignored because a first run has no log to move, and logging should start in any
    // case. Only one earlier log is kept.
    boost::system::error_code ignored;
    bfs::remove(oldFile, ignored);
    bfs::rename(logFile, oldFile, ignored);
}

boost::shared_ptr<FileSink> makeFileSink(const bfs::path& directory, const char* name, const char* oldName)
{
    const bfs::path logFile = directory / name;
    // This has to come before the first record, which would truncate the log of the previous run.
    moveToOld(logFile, directory / oldName);
    // The backend opens (and truncates) the file when the first record arrives.
    auto backend = boost::make_shared<logging::sinks::text_file_backend>();
    // The name is a pattern: a literal '%' in the folder must not act as a placeholder.
    backend->set_file_name_pattern(boost::algorithm::replace_all_copy(logFile.string(), "%", "%%"));
    // Records may wait in the stream's buffer until flushLog is called or the file is closed,
    // which saves a flush for each record.
    backend->auto_flush(false);
    // A message ending in a line break is followed by an empty line.
    backend->set_auto_newline_mode(logging::sinks::auto_newline_mode::always_insert);
    auto sink = boost::make_shared<FileSink>(backend);
    // A file that cannot be written must not make every logging statement throw.
    sink->set_exception_handler(logging::make_exception_suppressor());
    return sink;
}

// Relative file names in the settings file are taken in the log folder, not
// from wherever the program was started.
void anchorSinkFiles(logging::settings& settings, const bfs::path& directory)
{
    // The reference leads into the settings tree itself, so the changes below are what
    // init_from_settings sees.
    auto sinks = settings.property_tree().get_child_optional("Sinks");
    if (!sinks)
        return;
    for (auto& sink : *sinks) {
        for (const char* key : {"FileName", "Target"}) {
            auto value = sink.second.get_optional<std::string>(key);
            // An absolute name is the user's own choice of place and stays as written.
            if (!value || value->empty() || !bfs::path(*value).is_relative())
                continue;
            // FileName is a pattern: the folder's own '%' must stay literal.
            const std::string folder = std::string(key) == "FileName"
                                           ? boost::algorithm::replace_all_copy(directory.string(), "%", "%%")
                                           : directory.string();
            // With the folder "/logs/50%" and the FileName "my_%N.log" this stores
            // "/logs/50%%/my_%N.log". The "%N" still acts as a placeholder.
            sink.second.put(key, (bfs::path(folder) / *value).string());
        }
    }
}

std::string utf8LocaleName()
{
    // The system's language and country, always with a UTF-8 narrow encoding.
    std::string name = boost::locale::util::get_system_locale();
    // For "de_DE.ISO-8859-1@euro" the base is "de_DE" and the result "de_DE.UTF-8@euro".
    const auto dot = name.find('.');
    std::string base = name.substr(0, dot);
    const auto at = name.find('@');
    // These names carry no language, so a fixed one stands in: "C.UTF-8" becomes "en_US.UTF-8".
    if (base.empty() || base == "C" || base == "POSIX")
        base = "en_US";
    return base + ".UTF-8" + (at == std::string::npos ? "" : name.substr(at));
}

} // namespace

std::string programNameOf(const std::string& exePath)
{
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole text is the name.
    std::string name = exePath.substr(exePath.rfind('/') + 1);
    // Linux adds this to the /proc/self/exe link when the running file has been removed or
    // replaced. Left in, it would lead the same program to a different state folder.
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.erase(name.size() - deleted.size());
    // Only the last extension goes, so "game.v1.bin" gives "game.v1". A dot in first place is part
    // of the name, so ".game" stays whole.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string getStateDirectory()
{
    bfs::path base;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules call for absolute paths, so a relative value is passed over and HOME is tried
    // instead.
    if (state && state[0] == '/')
        base = state;
    else if (home && home[0] == '/')
        base = bfs::path(home) / ".local" / "state";
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // An empty result tells the caller that there is no state folder to use. getLogDirectory then
    // falls back to the program's folder.
    if (base.empty() || length <= 0)
        return std::string();
    // The maker's folder, as the data folder has it.
    const bfs::path folder = base / "Vornhale" / programNameOf(std::string(buffer, static_cast<size_t>(length)));
    boost::system::error_code error;
    // A folder that already exists is no error here, so later runs pass as well.
    bfs::create_directories(folder, error);
    return !error && bfs::is_directory(folder, error) ? folder.string() : std::string();
}

std::string getLogDirectory()
{
    const std::string state = getStateDirectory();
    return state.empty() ? getExecutableDirectory() : state;
}

std::string getExecutableDirectory()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    // readlink does not end the text with a zero, so the string is built from the length it
    // returned.
    return bfs::path(std::string(buffer, static_cast<size_t>(length))).parent_path().string();
}

void addNetworkLogSink(const std::string& directory)
{
    auto sink = makeFileSink(bfs::path(directory), "network.log", "network.old");
    sink->set_formatter(
        [](const logging::record_view& rec, logging::formatting_ostream& out) { writeLine(rec, out, true); });
    sink->set_filter([](const logging::attribute_value_set& values) {
        auto severity = logging::extract<severity_level>("Severity", values);
        // A record without a severity is dropped. The bound lets in everything from debug upwards,
        // which leaves out trace.
        if (!severity || *severity < severity_level::debug)
            return false;
        auto channel = logging::extract<std::string>("Channel", values);
        // Both channel names must match exactly, and a record without a channel does not reach
        // this file.
        return channel && (*channel == "ReceiveRequest" || *channel == "SendRequest");
    });
    logging::core::get()->add_sink(sink);
}

void addInfoLogSink(const std::string& directory)
{
    auto sink = makeFileSink(bfs::path(directory), "info.log", "info.old");
    sink->set_formatter(
        [](const logging::record_view& rec, logging::formatting_ostream& out) { writeLine(rec, out, false); });
    // The channel is not looked at, so network records of info or higher appear in this file as
    // well as in the network log.
    sink->set_filter([](const logging::attribute_value_set& values) {
        auto severity = logging::extract<severity_level>("Severity", values);
        return severity && *severity >= severity_level::info;
    });
    logging::core::get()->add_sink(sink);
}

void initLogging(const std::string& directory)
{
    // An installed "boostlog.ini" sits with the program; the logs are the user's.
    const bfs::path dir = directory.empty() ? bfs::path(getExecutableDirectory()) : bfs::path(directory);
    const bfs::path logDir = directory.empty() ? bfs::path(getLogDirectory()) : bfs::path(directory);

    boost::locale::generator generator;
    // Streams take the global locale when they are built, so it is set before the sinks exist.
    // Wide text such as the test line at the end needs it to come out as UTF-8.
    std::locale::global(generator(utf8LocaleName()));

    // This adds the time stamp and the thread id that writeLine looks for. Without it those places
    // would stay empty.
    logging::add_common_attributes();
    // These two let the settings file print and compare severities by name, so they must be in
    // place before init_from_settings reads it.
    logging::register_simple_formatter_factory<severity_level, char>("Severity");
    logging::register_simple_filter_factory<severity_level, char>("Severity");

    const bfs::path settingsPath = dir / "boostlog.ini";
    std::ifstream settings(settingsPath.string());
    // A settings file that exists but cannot be opened is treated like a missing one.
    if (!settings.good()) {
        addNetworkLogSink(logDir.string());
        addInfoLogSink(logDir.string());
    } else {
        try {
            logging::settings parsed = logging::parse_settings(settings);
            // The names must be changed before the next call, which builds the sinks from them.
            anchorSinkFiles(parsed, logDir);
            logging::init_from_settings(parsed);
            BOOST_LOG_TRIVIAL(info) << settingsPath.string() << " loaded\n";
        } catch (const boost::exception& e) {
            // The default sinks are not added in this case. If no sink was set up at all,
            // Boost.Log falls back to its own console output.
            BOOST_LOG_TRIVIAL(error) << "Cannot parse boostlog.ini: " << boost::diagnostic_information(e) << "\n";
        }
    }
    BOOST_LOG_TRIVIAL(info) << L"Testing Wide non ASCII: \u201c\u00e9\u201d\n";
}

void flushLog()
{
    // The record is written before the flush, so it reaches the file too and marks where the flush
    // took place.
    BOOST_LOG_TRIVIAL(info) << "flushLog";
    logging::core::get()->flush();
}

void VRNLog(const char* format, ...)
{
    static ChannelLogger logger(logging::keywords::channel = "VrnLogger");
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // At most 1023 characters and the closing zero are stored, so a longer message is cut off
    // instead of overrunning the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Every message goes out as an error, whatever its text. With the default sinks it lands in
    // the info log, since its channel is not one that the network log takes.
    BOOST_LOG_SEV(logger, severity_level::error) << buffer;
}

} // namespace VRN

#pragma once
// Process-wide logging set-up. Components write through the global trivial
// logger (BOOST_LOG_TRIVIAL(info) << "Class::method - ..."); a few keep a
// severity channel logger of their own.
#include <boost/log/sources/severity_channel_logger.hpp>
#include <boost/log/trivial.hpp>
#include <string>

namespace VRN {

using ChannelLogger = boost::log::sources::severity_channel_logger_mt<boost::log::trivial::severity_level, std::string>;

// Sets the global locale, the common attributes and the sinks: those of
// "boostlog.ini" in the directory when it can be read, else the built-in
// "network.log" and "info.log" in the directory. An empty directory means
// "boostlog.ini" beside the executable and the log files in the user's state
// folder (getLogDirectory()), so neither the current directory nor other
// programs sharing the executable's folder decide where logs go. Relative
// file names in the settings file are taken in the log files' folder.
void initLogging(const std::string& directory);

// The built-in file sinks; each run moves the previous file to ".old".
void addNetworkLogSink(const std::string& directory);
void addInfoLogSink(const std::string& directory);

// Writes "flushLog" and flushes every sink.
void flushLog();

// printf-style error record on the "VrnLogger" channel, cut at 1,023 characters.
void VRNLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Folder holding the running executable (no trailing slash); empty if unknown.
std::string getExecutableDirectory();

// The name a program's folders carry: the executable's file name without its
// extension, and without the " (deleted)" the kernel appends once the running
// binary was replaced (an update).
std::string programNameOf(const std::string& exePath);

// The user's state folder of this program, created on demand (no trailing
// slash): $XDG_STATE_HOME, or else $HOME/.local/state (each only when it is
// an absolute path), followed by "/Vornhale/<program>", beside the program's
// data folder under $XDG_DATA_HOME. Empty when neither is set or the folder
// cannot be made.
std::string getStateDirectory();

// Where initLogging("") writes its files: the state folder, or the
// executable's folder when there is none.
std::string getLogDirectory();

} // namespace VRN

using VRN::flushLog;
using VRN::initLogging;

// Soft assertion: logs the failed condition and carries on.
#define VRN_SOFT_ASSERT(cond)                                                                        \
    do {                                                                                             \
        if (!(cond))                                                                                 \
            ::VRN::VRNLog("%s:%d - this expression: [%s] should be TRUE", __FILE__, __LINE__, #cond); \
    } while (0)

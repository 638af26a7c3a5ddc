/*
 * Answers questions about the host (files, date, monitor size, system version, locale, default
 * route) and opens web addresses in an external program. Most functions are stateless reads of
 * system calls or kernel text files. Two parts keep process-wide state in function-local statics:
 * the opener command with its lock and waiting thread, and the connectivity watcher. openURL forks
 * a helper process, which forks the opener, and a worker thread turns the helper's exit code into
 * the callback. hasInternetConnection measures on the caller's thread and starts the polling
 * thread; the setters alone start no polling.
 */
#include "VRN/SystemUtils.h"

#include "VRN/StringUtils.h"
#include "VRN/URL.h"
#include "VRN/Worker.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VRN {

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

// ---------------------------------------------------------------- time

std::string currentTimeISOString()
{
    return boost::posix_time::to_iso_extended_string(boost::posix_time::microsec_clock::local_time());
}

// Works by subtracting two counts made on the same scale, so the scale's own origin cancels out.
// 1900-01-01 gives 0, 1900-01-02 gives 1 and 1970-01-01 gives 25567.
int getDayNumber(int year, int month, int day)
{
    // Days from the civil date, counted from 1900-01-01.
    auto daysFromCivil = [](long y, long m, long d) {
        // January and February count as the last months of the previous year, which puts the leap
        // day at the very end of a year and keeps the month formula free of leap cases.
        y -= m <= 2;
        // Division truncates toward zero, so negative years are shifted by 399 first: year -1 must
        // fall in era -1, not 0.
        const long era = (y >= 0 ? y : y - 399) / 400;
        const long yoe = y - era * 400;
        // Day of the year counted from March 1: March 1 gives 0, January 1 gives (153 * 10 + 2) /
        // 5 = 306 and February 29 gives 337 + 28 = 365.
        const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    return static_cast<int>(daysFromCivil(year, month, day) - daysFromCivil(1900, 1, 1));
}

int getLocalDayNumber()
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills our own struct, where localtime would share a static one between threads.
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
    std::tm local{};
    localtime_r(&now, &local);
    return getDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int32_t getCurrentTimeSeconds() { return static_cast<int32_t>(std::time(nullptr)); }

// ---------------------------------------------------------------- device

bool getLargestMonitorSizeFrom(const std::string& drmDirectory, int& width, int& height)
{
    // Each connector is a folder "cardN-NAME" with "status" and "modes"
    // (the preferred mode first, as "WIDTHxHEIGHT").
    std::vector<std::string> connectors;
    // A directory that can't be opened leaves the list empty, and the function then returns false.
    if (DIR* dir = ::opendir(drmDirectory.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            if (name.compare(0, 4, "card") == 0 && name.find('-') != std::string::npos)
                connectors.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order. Sorting makes the result repeatable when two monitors have the
    // same area, as the first name then wins.
    std::sort(connectors.begin(), connectors.end());
    long bestWidth = 0, bestHeight = 0;
    for (const std::string& connector : connectors) {
        std::ifstream status(drmDirectory + "/" + connector + "/status");
        std::string state;
        // The whole line must match; a search for the word would also accept "disconnected".
        if (!std::getline(status, state) || state != "connected")
            continue;
        std::ifstream modes(drmDirectory + "/" + connector + "/modes");
        std::string mode;
        long w = 0, h = 0;
        char x = 0;
        if (!std::getline(modes, mode))
            continue;
        std::istringstream parse(mode);
        // "1920x1080" reads as 1920, 'x', 1080, and text after the height is ignored. The upper
        // bound keeps the later casts to int lossless.
        if (!(parse >> w >> x >> h) || x != 'x' || w <= 0 || h <= 0 || w > 100000 || h > 100000)
            continue;
        // Size means area: 2560x1440 (3686400) beats 1920x1080 (2073600). The comparison is
        // strict, so a tie keeps the earlier connector.
        if (w * h > bestWidth * bestHeight) {
            bestWidth = w;
            bestHeight = h;
        }
    }
    // On failure width and height keep the caller's values.
    if (bestWidth == 0 || bestHeight == 0)
        return false;
    width = static_cast<int>(bestWidth);
    height = static_cast<int>(bestHeight);
    return true;
}

bool getLargestMonitorSize(int& width, int& height)
{
    return getLargestMonitorSizeFrom("/sys/class/drm", width, height);
}

std::string getOSVersion()
{
    struct utsname names;
    if (::uname(&names) != 0)
        return "0.0";
    int major = 0, minor = 0;
    // Reads only the leading numbers, so "6.8.0-45-generic" becomes "6.8". One number is enough;
    // the minor part then stays 0.
    if (std::sscanf(names.release, "%d.%d", &major, &minor) < 1)
        return "0.0";
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string getLocaleName()
{
    const char* value = nullptr;
    // The order is the usual POSIX precedence for message language. An empty variable counts as
    // unset, and since the last one tried may be empty too, the value is tested again after the
    // loop.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(variable);
        if (value && *value)
            break;
    }
    if (!value || !*value)
        return "N/A";
    std::string name(value);
    // Cuts the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE", and the loop below turns
    // that into "de-DE".
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX" || name.size() > 84)
        return "N/A";
    for (char& c : name) {
        if (c == '_')
            c = '-';
        else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return "N/A"; // the name travels in a request header
    }
    return name;
}

std::string getUserAgent(const std::string& applicationName, const std::string& version)
{
    // A 32-bit build on a 64-bit kernel, the counterpart of WOW64.
    bool compat = false;
    struct utsname names;
    // The pointer size is tested first, so a 64-bit build never calls uname here.
    if (sizeof(void*) == 4 && ::uname(&names) == 0) {
        const std::string machine = names.machine;
        compat = machine == "x86_64" || machine == "aarch64";
    }
    // With compat false this gives, for example, "App/1.0 (X11; U; Linux 6.8; en-US)".
    return applicationName + "/" + version + " (X11; U; Linux " + getOSVersion() + "; " + (compat ? " WOW64; " : "") +
           getLocaleName() + ")";
}

// ---------------------------------------------------------------- browser

namespace {
std::mutex& browserMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& browserCommand()
{
    static std::string command = "xdg-open";
    return command;
}

// Resolves a command before fork, because the child uses execv, which does no PATH search. An
// empty result means that nothing executable was found.
std::string findProgram(const std::string& program)
{
    // A name with a slash is taken as a path and not checked here; if it can't be executed, the
    // child exits with 127 and the open is reported as failed.
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    for (const std::string& dir : StringUtils::split(path ? path : "/usr/local/bin:/usr/bin:/bin", ":")) {
        // An empty PATH entry stands for the current directory.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}
} // namespace

// Stores the name unchecked. The PATH search happens in each openURL call, so a change applies
// from the next call on.
void setBrowserCommand(const std::string& program)
{
    std::lock_guard<std::mutex> lock(browserMutex());
    browserCommand() = program;
}

namespace {
// How long the opener may run before it counts as started: one that fails
// (no browser behind it) gives up well within this.
constexpr int kOpenerCheckMilliseconds = 5000;

// Only async-signal-safe calls: this runs between fork and exec or _exit.
[[noreturn]] void runOpener(char* const argv[], long maxFd)
{
    // A second fork lets this helper time the opener while the application only has to wait for
    // the helper.
    const pid_t opener = ::fork();
    if (opener == 0) {
        ::setsid();
        // The browser gets none of our files or sockets.
        if (::close_range(3, ~0U, 0) != 0)
            for (long fd = 3; fd < maxFd && fd < 65536; ++fd)
                ::close(static_cast<int>(fd));
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    if (opener < 0)
        ::_exit(1);
    // An opener still running at the end has handed the address on; init reaps it.
    const timespec step{0, 50 * 1000 * 1000};
    // At most 100 polls of 50 ms. With WNOHANG waitpid returns 0 while the opener still runs, so
    // only its pid means that it has ended.
    for (int waited = 0; waited < kOpenerCheckMilliseconds; waited += 50) {
        int status = 0;
        if (::waitpid(opener, &status, WNOHANG) == opener)
            ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
        ::nanosleep(&step, nullptr);
    }
    ::_exit(0);
}

// Created on first use. Its one thread waits for openers in turn, so the verdict on a second
// address can be delayed by the first.
Worker& openerWatch()
{
    static Worker worker("BrowserOpener");
    return worker;
}

// Calling an empty std::function throws, so callers who want no answer may pass none.
void report(const std::function<void(bool)>& done, bool opened)
{
    if (done)
        done(opened);
}
} // namespace

// Early failures call done on the caller's thread before returning; the opener's result arrives
// later on the worker thread. A callback must cope with both.
void openURL(const URL& url, std::function<void(bool opened)> done)
{
    const std::string& scheme = url.getScheme();
    if ((StringUtils::compareIgnoreCase(scheme, URL::SCHEME_HTTP) != 0 &&
         StringUtils::compareIgnoreCase(scheme, URL::SCHEME_HTTPS) != 0) ||
        url.getPath().empty()) {
        BOOST_LOG_TRIVIAL(warning) << "openURL - refused to open a non-web address with scheme '" << scheme << "'";
        return report(done, false);
    }
    std::string program;
    {
        // The lock covers only the lookup; program is a copy, so another thread may change the
        // command afterwards.
        std::lock_guard<std::mutex> lock(browserMutex());
        program = findProgram(browserCommand());
    }
    if (program.empty()) {
        BOOST_LOG_TRIVIAL(warning) << "openURL - no browser opener found";
        return report(done, false);
    }
    // Everything the child needs is prepared before fork.
    const std::string text = url.toString();
    // The pointers refer to program and text, which must stay alive and unchanged until the fork.
    // The address is one argument and passes through no shell, so '&' in a query has no special
    // meaning.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(text.c_str()), nullptr};
    const long maxFd = ::sysconf(_SC_OPEN_MAX);
    const pid_t child = ::fork();
    if (child < 0) {
        BOOST_LOG_TRIVIAL(warning) << "openURL - fork failed";
        return report(done, false);
    }
    if (child == 0)
        runOpener(argv.data(), maxFd);
    // The opener's verdict takes seconds: it is awaited off the caller's thread.
    const bool queued = openerWatch().post([child, done] {
        int status = 0;
        // A signal can interrupt the wait before the helper has ended, so EINTR means try again.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        const bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!opened)
            BOOST_LOG_TRIVIAL(warning) << "openURL - the browser opener failed";
        report(done, opened);
    });
    // A refused task never runs, so the callback is answered here instead.
    if (!queued)
        report(done, false);
}

// ---------------------------------------------------------------- connectivity

namespace {

// Looks only at the routing tables and sends nothing: true means that a default route exists, not
// that a remote host answers.
bool hasDefaultRoute()
{
    // IPv4: destination 00000000 with the route up, not on loopback.
    std::ifstream v4("/proc/net/route");
    std::string line;
    std::getline(v4, line); // header
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags))
            continue;
        // The flags are hexadecimal and bit 0 marks a route that is up: "0003" passes, "0002"
        // doesn't.
        if (iface != "lo" && destination == "00000000" && (std::strtoul(flags.c_str(), nullptr, 16) & 0x1))
            return true;
    }
    // IPv6: ::/0 up, not on loopback (unreachable defaults sit on "lo").
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >> flags >>
              iface))
            continue;
        // The table writes addresses as 32 hex digits without colons. The prefix length must be 00
        // too, since a longer prefix can share the all-zero address.
        if (iface != "lo" && prefix == "00" && destination == std::string(32, '0') &&
            (std::strtoul(flags.c_str(), nullptr, 16) & 0x1))
            return true;
    }
    return false;
}

// One per process, created by the first connectivity test and stopped and
// joined during static destruction. Everything the thread touches lives here.
class ConnectivityWatcher {
public:
    // The flag is set under the mutex so that it can't slip in between the thread's check and its
    // wait, which would lose the wake-up. The join must finish before the members are destroyed.
    ~ConnectivityWatcher()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_thread.joinable())
            _thread.join();
    }

    // Runs on the caller's thread as well as on the watcher's, so a probe must bear concurrent
    // calls. It is copied and then called without the lock, so a slow probe doesn't block the
    // setters.
    bool measure()
    {
        std::function<bool()> probe;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            probe = _probe;
        }
        return probe ? probe() : hasDefaultRoute();
    }

    // The caller's measurement becomes the baseline, so the first callback reports a change from
    // what the caller was told.
    void startOnce(bool state)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_started)
            return;
        _thread = std::thread([this, state] { _run(state); });
        // Set after the thread exists: if its creation throws, a later call can try again.
        _started = true;
    }

    void setCallback(std::function<void(bool)> callback)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _callback = std::move(callback);
    }
    void setProbe(std::function<bool()> probe)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _probe = std::move(probe);
    }
    // The interval is read at the start of each wait, so a wait in progress keeps its old
    // deadline.
    void setInterval(std::chrono::milliseconds interval)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _interval = interval;
    }

private:
    void _run(bool last)
    {
        pthread_setname_np(pthread_self(), "Connectivity");
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_stop) {
            const auto until = std::chrono::steady_clock::now() + _interval;
            // The predicate guards against spurious wake-ups, so a return means either a stop or a
            // full interval.
            _wake.wait_until(lock, until, [this] { return _stop.load(); });
            if (_stop)
                break;
            // measure() locks the same non-recursive mutex, so holding it here would deadlock.
            lock.unlock();
            const bool state = measure();
            if (state != last) {
                // Updated even when no callback is set; a callback installed later hears only of
                // later changes.
                last = state;
                std::function<void(bool)> callback;
                {
                    // The copy lets the callback run unlocked, so it may replace itself or change
                    // the interval.
                    std::lock_guard<std::mutex> guard(_mutex);
                    callback = _callback;
                }
                if (callback)
                    callback(state);
            }
            lock.lock();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    bool _started = false;
    std::chrono::milliseconds _interval{2000};
    std::function<void(bool)> _callback;
    std::function<bool()> _probe;
};

ConnectivityWatcher& watcher()
{
    static ConnectivityWatcher instance;
    return instance;
}

} // namespace

// Measures before starting the watcher, because the result is its baseline. Later calls measure
// afresh and leave the running thread alone.
bool hasInternetConnection()
{
    ConnectivityWatcher& w = watcher();
    const bool state = w.measure();
    w.startOnce(state);
    return state;
}

void setInternetConnectionCallback(std::function<void(bool)> callback) { watcher().setCallback(std::move(callback)); }

void setInternetConnectionProbe(std::function<bool()> probe) { watcher().setProbe(std::move(probe)); }

void setInternetConnectionPollInterval(std::chrono::milliseconds interval) { watcher().setInterval(interval); }

} // namespace VRN

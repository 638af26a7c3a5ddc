#pragma once
// File, time, device and connectivity helpers: the few things the rest of
// the system needs from the operating system.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace VRN {

class URL;

// Files
bool fileExists(const std::string& path); // a file or a directory
void removeFile(const std::string& path); // failures are ignored

// Time
// Local time, ISO 8601 extended, with ".ffffff" only when not on a whole second.
std::string currentTimeISOString();
// Days since 1900-01-01 of the current local date: consecutive dates always
// differ by exactly 1, also across the end of a leap year.
int getLocalDayNumber();
int getDayNumber(int year, int month, int day);
int32_t getCurrentTimeSeconds(); // seconds since 1970-01-01 UTC

// Device and locale
// Size in pixels of the connected monitor with the largest area (the first
// reported wins a tie); false when none is known.
bool getLargestMonitorSize(int& width, int& height);
bool getLargestMonitorSizeFrom(const std::string& drmDirectory, int& width, int& height);
std::string getOSVersion();  // kernel "major.minor"
std::string getLocaleName(); // "en-US" from the environment, "N/A" when unknown
std::string getUserAgent(const std::string& applicationName, const std::string& version);

// Browser: opens http and https addresses only, by starting the desktop's
// opener directly with the address as its one argument (no shell). done,
// when given, hears whether it worked: false at once for a refused address or
// no opener, else on the thread "BrowserOpener" once the opener has failed
// (false) or succeeded or kept running for 5 s (true).
void openURL(const URL& url, std::function<void(bool opened)> done = {});
void setBrowserCommand(const std::string& program); // "xdg-open" by default

// Connectivity: true when the system has a default route on a real
// interface. The first call starts a watcher thread that polls every 2 s and
// calls the callback, on its own thread, when the state changes.
bool hasInternetConnection();
void setInternetConnectionCallback(std::function<void(bool)> callback);
// Test seams: what is measured and how often.
void setInternetConnectionProbe(std::function<bool()> probe); // empty: the system's routes
void setInternetConnectionPollInterval(std::chrono::milliseconds interval);

} // namespace VRN

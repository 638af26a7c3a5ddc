#include "analytics/AnalyticsSettings.h"

#include <mutex>

namespace VRN {

namespace {

struct Settings {
    std::string host = "api.amplitude.com/";
    std::string apiKey = "00000000000000000000000000000000";
    std::chrono::milliseconds retryDelay{30000};
};

std::mutex& settingsMutex()
{
    static std::mutex m;
    return m;
}

Settings& settings()
{
    static Settings s;
    return s;
}

template <typename T>
T read(T Settings::*field)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    return settings().*field;
}

template <typename T>
void write(T Settings::*field, const T& value)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    settings().*field = value;
}

} // namespace

std::string AnalyticsSettings::host() { return read(&Settings::host); }
void AnalyticsSettings::setHost(const std::string& host) { write(&Settings::host, host); }
std::string AnalyticsSettings::apiKey() { return read(&Settings::apiKey); }
void AnalyticsSettings::setApiKey(const std::string& key) { write(&Settings::apiKey, key); }
std::chrono::milliseconds AnalyticsSettings::retryDelay() { return read(&Settings::retryDelay); }
void AnalyticsSettings::setRetryDelay(std::chrono::milliseconds delay) { write(&Settings::retryDelay, delay); }

void AnalyticsSettings::reset()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    settings() = Settings();
}

} // namespace VRN

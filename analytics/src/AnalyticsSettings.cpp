/*
 * Holds the upload host, key and retry delay in one shared settings object that is reached only
 * through GuardedSettings. Getters return copies, so a caller keeps its value when a setter runs
 * later.
 */
#include "analytics/AnalyticsSettings.h"

#include "VRN/GuardedSettings.h"

namespace VRN {

namespace {

struct Settings {
    std::string host = "api.amplitude.com/";
    std::string apiKey = "00000000000000000000000000000000";
    std::chrono::milliseconds retryDelay{30000};
};

// The member pointer picks the field and fixes the return type, so one template serves each
// setting.
template <typename T>
T read(T Settings::*field)
{
    return GuardedSettings<Settings>::read(field);
}

template <typename T>
void write(T Settings::*field, const T& value)
{
    GuardedSettings<Settings>::write(field, value);
}

} // namespace

std::string AnalyticsSettings::host() { return read(&Settings::host); }
void AnalyticsSettings::setHost(const std::string& host) { write(&Settings::host, host); }
std::string AnalyticsSettings::apiKey() { return read(&Settings::apiKey); }
void AnalyticsSettings::setApiKey(const std::string& key) { write(&Settings::apiKey, key); }
// One character other than '0' is enough to make a key count as configured: "000a" gives false.
bool AnalyticsSettings::isPlaceholderKey(const std::string& key)
{
    return key.find_first_not_of('0') == std::string::npos;
}
// The host is read on each call, so a change applies from the next event on.
bool AnalyticsSettings::uploadsWith(const std::string& key) { return !isPlaceholderKey(key) && !host().empty(); }
std::chrono::milliseconds AnalyticsSettings::retryDelay() { return read(&Settings::retryDelay); }
void AnalyticsSettings::setRetryDelay(std::chrono::milliseconds delay) { write(&Settings::retryDelay, delay); }

void AnalyticsSettings::reset()
{
    // Assigning a fresh Settings restores the initialisers above, so a field added there is reset
    // too.
    GuardedSettings<Settings>::update([](Settings& s) { s = Settings(); });
}

} // namespace VRN

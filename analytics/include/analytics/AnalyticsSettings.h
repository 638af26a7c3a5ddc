#pragma once
// Where analytics go: the collection service's host, the deployment's API
// key and how long a failed upload waits before its next try. Process-wide
// settings read when an upload is built, so the application (and tests)
// can replace them.
//
// Contract:
// - The host is appended directly after "https://" and ends with "/".
// - The API key defaults to a placeholder of 32 lower-case hexadecimal
//   digits; the application sets the deployment's key at launch. The key is
//   never logged.
// - Getters and setters may be called from any thread.
#include <chrono>
#include <string>

namespace VRN {

class AnalyticsSettings {
public:
    AnalyticsSettings() = delete;

    static std::string host(); // "api.amplitude.com/"
    static void setHost(const std::string& host);
    static std::string apiKey(); // "00000000000000000000000000000000"
    static void setApiKey(const std::string& key);
    // Wait before a failed upload is queued again (30 s).
    static std::chrono::milliseconds retryDelay();
    static void setRetryDelay(std::chrono::milliseconds delay);

    static void reset();
};

} // namespace VRN

#pragma once
// Where analytics go: the collection service's host, the deployment's API
// key and how long a failed upload waits before its next try. Process-wide
// settings read when an upload is built, so the application (and tests)
// can replace them.
//
// Contract:
// - The host is appended directly after "https://" and ends with "/".
// - The API key defaults to a placeholder of 32 zeros; the deployment sets
//   its own key before launch. With the placeholder or an empty key, or an
//   empty host (analytics turned off), nothing is uploaded or queued for
//   upload. The key is never logged.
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
    // True for the placeholder (zeros only) and for an empty key: no
    // deployment configured one, so no event may leave.
    static bool isPlaceholderKey(const std::string& key);
    // Whether events under this key may leave: a real key and a host.
    static bool uploadsWith(const std::string& key);
    // Wait before a failed upload is queued again (30 s); doubled for each
    // further failure of the same upload, up to 64 times.
    static std::chrono::milliseconds retryDelay();
    static void setRetryDelay(std::chrono::milliseconds delay);

    static void reset();
};

} // namespace VRN

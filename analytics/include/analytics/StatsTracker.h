#pragma once
// The stats tracker: the second analytics pipeline, named events with
// property maps. One tracker is installed for the process and reached
// through static operations that do nothing while none is installed. Before
// an event leaves, the tracker adds its header properties (run description)
// and hands over its user properties (lifetime totals). Beside it: event
// caches that learn the time spent in the background, lifetime counters kept
// in the tracker cache file, and the A/B group of the device.
//
// Contract:
// - Nothing is reported to callers: without a tracker every static
//   operation returns at once and logs nothing; a refused event is dropped.
// - trackEvent: a caller's key that is also a header property keeps the
//   caller's value; the name is sent upper case and logged as given.
// - Lines go to the "StatsTracker" channel, at info level; an unhandled
//   property type is logged at error level and left out of descriptions.
// - Main thread only; no lock.
#include "analytics/StatsProperties.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace VRN {

class TrackerCacheFileManager;

// Base of the event caches: learns the seconds spent paused.
class StatsTrackerEventsCacheData {
public:
    virtual ~StatsTrackerEventsCacheData();
    virtual void addPausedSeconds(std::int32_t seconds) = 0;

    void pause();  // pause start := now
    void resume(); // addPausedSeconds(now - pause start), then not paused
    std::int64_t getPauseStart() const { return _pauseStart; }

private:
    std::int64_t _pauseStart = 0;
};

class TutorialStepEventCacheData : public StatsTrackerEventsCacheData {
public:
    void addPausedSeconds(std::int32_t seconds) override { _pausedSeconds += seconds; }
    std::int64_t getPausedSeconds() const { return _pausedSeconds; }

private:
    std::int64_t _pausedSeconds = 0;
};

class MatchEventCacheData : public StatsTrackerEventsCacheData {
public:
    void addPausedSeconds(std::int32_t) override {}
    // Match id to Unix seconds.
    std::map<std::int64_t, std::int64_t> startTimes;
    std::map<std::int64_t, std::int64_t> endTimes;
};

class StatsTracker {
public:
    struct ApplicationInfo {
        std::string productId;
        std::string bundleId;
        std::string analyticsKey;
        std::string productIdAgain;
        std::string version;
        std::string firstParty;          // "steam", "macstore" or "direct"
        std::string subscriptionProgram; // "google NBO" or empty
    };
    struct DeviceInfo {
        std::string locale; // "N/A" when unknown
        std::string screenResolution;
        std::string deviceId;
        std::string osVersion;
        std::string platform;
    };

    virtual ~StatsTracker();
    virtual void startSession(const std::string& key) = 0;
    virtual void endSession() = 0;
    virtual bool sendEvent(const std::string& name, const StatsProperties& properties) = 0;
    virtual void setUserProperties(const StatsProperties& properties) = 0;
    virtual void setUserId(const std::string& userId) = 0;

    // Installs the tracker unless one is installed (then it is destroyed).
    static void init(std::unique_ptr<StatsTracker> tracker, const std::string& key);
    static StatsTracker* getInstance();
    static void trackEvent(const std::string& name, const StatsProperties& properties);
    static void trackUserId(const std::string& userId);
    static void setUserFirstPartyId(const std::string& userId);
    static void updateHeaderProperties(const ApplicationInfo& application, const DeviceInfo& device);
    // Writes the lifetime totals, flushes the cache file, ends the session
    // and uninstalls the tracker.
    static void shutdown();

    // Caches, lifetime counters and A/B group.
    static void setupCaches(const std::shared_ptr<TrackerCacheFileManager>& cacheFile);
    static void addCache(const std::string& key, std::unique_ptr<StatsTrackerEventsCacheData> cache);
    static StatsTrackerEventsCacheData* getCache(const std::string& key);
    static void pauseCaches();
    static void resumeCaches();
    static void setAbGroupCount(std::int32_t count);
    static void loadLifetimeCounters();
    static void flushCache();

    // The program's events.
    static void sendAppBootStat(const std::string& launchMethod);
    static void sendHeartbeatStat();
    // Nothing for an empty name; "name" in the extras never replaces it.
    static void sendScreenDisplay(const std::string& name, const StatsProperties* extra = nullptr);
    // For a scene: the name's last path component, the context or "outgame".
    static void sendSceneDisplay(const std::string& sceneName, const std::string& context);
    static void sendTableStart(std::int64_t matchId, const std::string& lobbySessionId, const std::string& launchMethod,
                               const StatsProperties& extra);

    // 1..N from the key (FNV-1a, then the minimal-standard generator);
    // stored under "ab_test_group" when a cache file is set.
    std::int32_t computeAbGroup(const std::string& key);
    // Sum of the match durations of the "match" cache, cut to 32 bits.
    std::int32_t computeSessionGameplay();

    const StatsProperties& getHeaderProperties() const { return _headerProperties; }
    std::int64_t getLifetimeTime() const { return _lifetimeTime; }
    std::int64_t getLifetimeGameplay() const { return _lifetimeGameplay; }
    const std::string& getUserFirstPartyId() const { return _firstPartyUserId; }
    const std::shared_ptr<TrackerCacheFileManager>& getCacheFile() const { return _cacheFile; }

    // " [key:(t)value]" per entry; unhandled types logged and skipped.
    static std::string describe(const StatsProperties& properties);

protected:
    StatsTracker();

private:
    void _setDynamicHeaderProperties();
    void _logHeaderProperties();
    std::int32_t _sessionStartSeconds();

    StatsProperties _headerProperties;
    StatsProperties _userProperties;
    std::map<std::string, std::unique_ptr<StatsTrackerEventsCacheData>> _caches;
    std::shared_ptr<TrackerCacheFileManager> _cacheFile;
    std::int32_t _sessionStart = 0;
    std::int64_t _sessionGameplay = 0;
    std::int64_t _lifetimeTime = 0;
    std::int64_t _lifetimeGameplay = 0;
    std::string _firstPartyUserId;
    std::int32_t _abGroupCount = 2;
    std::map<std::int64_t, std::int64_t> _matchGameplay;
};

// Event names and property keys of the program's stats events.
namespace StatsEvents {
constexpr const char* AppBoot = "app_boot";
constexpr const char* Heartbeat = "heartbeat";
constexpr const char* ScreenDisplay = "screen_display";
constexpr const char* TableStart = "table_start";
constexpr const char* CreatePellucornetAccount = "create_pellucornet_account";
constexpr const char* LaunchMethod = "launch_method";
constexpr const char* Name = "name";
constexpr const char* Context = "context";
constexpr const char* MatchSessionId = "match_session_id";
constexpr const char* LobbySessionId = "lobby_session_id";
constexpr const char* SigninSessionId = "signin_session_id";
constexpr const char* IsEmailOptIn = "is_email_opt_in";
constexpr const char* SignupPath = "signup_path";
constexpr const char* Outgame = "outgame";
constexpr const char* NotAvailable = "not_available";
} // namespace StatsEvents

// The platform's reachability status (1 none, 2 local network, 3 carrier
// data; anything else unknown). This platform layer reports 0.
int getReachabilityStatus();

} // namespace VRN

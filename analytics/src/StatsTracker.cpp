/*
 * Keeps the one installed tracker and adds session, device and lifetime data to each event before
 * the tracker's own sendEvent() gets it. init() comes first; without a tracker the static calls
 * that need one do nothing. setupCaches() then supplies the cache file and the match cache, and
 * loadLifetimeCounters() reads the saved totals from that file. Each event refreshes the header
 * and reports the loaded totals plus the current session. shutdown() writes those sums back, ends
 * the session and destroys the tracker.
 */
#include "analytics/StatsTracker.h"

#include "analytics/Tracker.h"

#include "VRN/Logging.h"
#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"
#include "VRN/TrackerCacheFileManager.h"

#include <boost/log/keywords/channel.hpp>

#include <cctype>
#include <locale>
#include <random>
#include <sstream>

namespace VRN {

namespace {

using boost::log::trivial::error;
using boost::log::trivial::info;

// Built on first use, so logging also works when another unit's static initialisation gets here
// early.
ChannelLogger& channel()
{
    static ChannelLogger logger(boost::log::keywords::channel = std::string("StatsTracker"));
    return logger;
}

// Returns a reference to the owning pointer, so that init() can fill it and shutdown() can empty
// it.
std::unique_ptr<StatsTracker>& installed()
{
    static std::unique_ptr<StatsTracker> tracker;
    return tracker;
}

std::int64_t nowSeconds() { return getCurrentTimeSeconds(); }

// Made once per process, so a tracker installed after a shutdown() reports the same boot id.
const std::string& bootSessionId()
{
    static const std::string id = Tracking::makeSessionId();
    return id;
}

// Any other status counts as not available, including the 0 that getReachabilityStatus() returns.
const char* connectionTypeName(int status)
{
    switch (status) {
    case 1:
        return "no_connection";
    case 2:
        return "local_area_network";
    case 3:
        return "carrier_data_network";
    default:
        return StatsEvents::NotAvailable;
    }
}

std::string upperCase(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // toupper() is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast to unsigned char.
    for (char c : text)
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// 32-bit FNV-1a: XOR the byte, then multiply with unsigned wraparound. Unlike std::hash the result
// is fixed by the bytes alone, so a key hashes the same in each run and on each platform.
std::uint32_t fnv1a(const std::string& key)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Uniform on 0..count-1 by rejection, so no group is favoured.
std::int32_t drawGroup(std::uint32_t seed, std::int32_t count)
{
    // The standard fixes this generator's sequence, so the same seed and count give the same group
    // everywhere. A standard distribution would not promise that.
    std::minstd_rand generator(seed);
    const std::uint64_t range = std::minstd_rand::max() - std::minstd_rand::min() + 1;
    // The largest multiple of count that fits in the range; count must be at least 1. The range is
    // 2147483646, so for 4 groups the limit is 2147483644 and the two values from there up are
    // drawn again.
    const std::uint64_t limit = range - range % static_cast<std::uint64_t>(count);
    for (;;) {
        // The generator's smallest value is 1, so this shifts the draw to start at 0.
        std::uint64_t value = generator() - std::minstd_rand::min();
        if (value < limit)
            return static_cast<std::int32_t>(value % static_cast<std::uint64_t>(count));
    }
}

std::int64_t readCounter(const boost::property_tree::ptree& tree, const char* key)
{
    // The default already covers a missing key and text that is not a number. The catch keeps
    // other errors in the cache from reaching the caller.
    try {
        return tree.get<std::int64_t>(key, 0);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

int getReachabilityStatus() { return 0; }

StatsTrackerEventsCacheData::~StatsTrackerEventsCacheData() = default;

void StatsTrackerEventsCacheData::pause() { _pauseStart = nowSeconds(); }

// Needs a pause() before it: _pauseStart is 0 after a resume, and the difference would then be the
// whole clock value instead of the length of a pause.
void StatsTrackerEventsCacheData::resume()
{
    addPausedSeconds(static_cast<std::int32_t>(nowSeconds() - _pauseStart));
    _pauseStart = 0;
}

StatsTracker::StatsTracker() = default;
StatsTracker::~StatsTracker() = default;

// The pointer does not own the tracker. It is null before init() and after shutdown().
StatsTracker* StatsTracker::getInstance() { return installed().get(); }

void StatsTracker::init(std::unique_ptr<StatsTracker> tracker, const std::string& key)
{
    // The first tracker stays; a later one is not installed and is destroyed with the parameter.
    if (installed() || !tracker)
        return;
    // Installed before startSession(), so code running inside it can already use getInstance().
    installed() = std::move(tracker);
    installed()->startSession(key);
    BOOST_LOG_SEV(channel(), info) << "StatsTracker - Init";
}

// Zero means not started yet. The first call fixes the start, and session times count from there.
std::int32_t StatsTracker::_sessionStartSeconds()
{
    if (_sessionStart == 0)
        _sessionStart = static_cast<std::int32_t>(nowSeconds());
    return _sessionStart;
}

void StatsTracker::_setDynamicHeaderProperties()
{
    auto& map = _headerProperties;
    setStatsProperty(map, "playfab_id", "not_applicable");
    setStatsProperty(map, "client_local_time", Tracking::localTimeText());
    setStatsProperty(map, "environment", "prod");
    setStatsProperty(map, "is_trial", false);
    setStatsProperty(map, "unity_sdk_version", "non-unity");
    setStatsProperty(map, "app_boot_session_id", bootSessionId());
    setStatsProperty(map, "connection_type", connectionTypeName(getReachabilityStatus()));
    setStatsProperty(map, "time_session",
                     static_cast<std::int32_t>(nowSeconds() - static_cast<std::int64_t>(_sessionStartSeconds())));
    // Also refreshes _sessionGameplay, which trackEvent() reads right after this method.
    setStatsProperty(map, "time_session_gameplay", computeSessionGameplay());
    _logHeaderProperties();
}

void StatsTracker::_logHeaderProperties()
{
    BOOST_LOG_SEV(channel(), info) << "StatsTracker - Header properties: " << describe(_headerProperties);
}

void StatsTracker::updateHeaderProperties(const ApplicationInfo& application, const DeviceInfo& device)
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    tracker->_setDynamicHeaderProperties();
    auto& map = tracker->_headerProperties;
    setStatsProperty(map, "screen_resolution", device.screenResolution);
    setStatsProperty(map, "first_party", application.firstParty);
    setStatsProperty(map, "subscription_program", application.subscriptionProgram);
    // Drawn only when a cache file is set, so setupCaches() must run earlier for the header to
    // carry a group.
    if (tracker->_cacheFile)
        setStatsProperty(map, "ab_test_group", tracker->computeAbGroup(device.deviceId));
    // The first log entry, made while the dynamic values were set, came before the device and
    // application values; this one shows them too.
    tracker->_logHeaderProperties();
}

void StatsTracker::trackEvent(const std::string& name, const StatsProperties& properties)
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    StatsProperties merged(properties);
    // Must come before the user properties below, because it brings _sessionGameplay up to date.
    tracker->_setDynamicHeaderProperties();
    const std::int64_t now = nowSeconds();
    const std::int64_t start = tracker->_sessionStartSeconds();
    // The loaded total itself is not changed, so repeated events count nothing twice: 1000 loaded
    // seconds and a session of 60 give 1060, and ten seconds later 1070.
    setStatsProperty(tracker->_userProperties, "time_ltd", tracker->_lifetimeTime + (now - start));
    setStatsProperty(tracker->_userProperties, "time_ltd_gameplay",
                     tracker->_lifetimeGameplay + tracker->_sessionGameplay);
    // Handed over before sendEvent(), so the tracker has the current totals when the event goes
    // out.
    tracker->setUserProperties(tracker->_userProperties);
    // insert() keeps what the caller set.
    merged.insert(tracker->_headerProperties.begin(), tracker->_headerProperties.end());
    // Only the sent name is in upper case. The log line below shows the caller's name and
    // properties, without the merged header.
    tracker->sendEvent(upperCase(name), merged);
    BOOST_LOG_SEV(channel(), info) << "StatsTracker - Send event: " << name << " - " << describe(properties);
}

void StatsTracker::trackUserId(const std::string& userId)
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    tracker->setUserId(userId);
    BOOST_LOG_SEV(channel(), info) << "StatsTracker - Set user id: " << userId;
}

void StatsTracker::setUserFirstPartyId(const std::string& userId)
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    tracker->_firstPartyUserId = userId;
    BOOST_LOG_SEV(channel(), info) << "StatsTracker - Set user first party id: " << userId;
}

void StatsTracker::shutdown()
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    if (tracker->_cacheFile) {
        const std::int64_t now = nowSeconds();
        const std::int64_t start = tracker->_sessionStartSeconds();
        auto& tree = tracker->_cacheFile->getCache();
        // put() replaces the stored total. The new value already includes the loaded one, so
        // adding to the stored number would count earlier sessions twice.
        tree.put("time_ltd", tracker->_lifetimeTime + (now - start));
        tree.put("time_ltd_gameplay", tracker->_lifetimeGameplay + tracker->_sessionGameplay);
        tracker->_cacheFile->flush();
    }
    // The session ends while the tracker still exists. The reset then destroys its caches, so
    // pointers obtained from getCache() must not be used afterwards.
    tracker->endSession();
    installed().reset();
    BOOST_LOG_SEV(channel(), info) << "StatsTracker - Shutdown";
}

// Types are matched exactly, as in the upload text. A property of any other type is missing from
// the result and logged as an error instead.
std::string StatsTracker::describe(const StatsProperties& properties)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (const auto& [key, value] : properties) {
        const auto& type = value.type();
        if (type == typeid(std::uint32_t))
            out << " [" << key << ":(i)" << boost::any_cast<std::uint32_t>(value) << "]";
        else if (type == typeid(std::int32_t))
            out << " [" << key << ":(i)" << boost::any_cast<std::int32_t>(value) << "]";
        else if (type == typeid(std::int64_t))
            out << " [" << key << ":(i)" << boost::any_cast<std::int64_t>(value) << "]";
        else if (type == typeid(float))
            out << " [" << key << ":(f)" << boost::any_cast<float>(value) << "]";
        else if (type == typeid(bool))
            out << " [" << key << ":(b)" << (boost::any_cast<bool>(value) ? "true" : "false") << "]";
        else if (type == typeid(std::string))
            out << " [" << key << ":(s)" << boost::any_cast<const std::string&>(value) << "]";
        else
            BOOST_LOG_SEV(channel(), error) << "StatsTracker - Unhandled property " << key << " of type " << type.name()
                                            << " -> only bool | int32 | float | string";
    }
    return out.str();
}

// Caches, lifetime counters and A/B group.

void StatsTracker::setupCaches(const std::shared_ptr<TrackerCacheFileManager>& cacheFile)
{
    // On a second call the existing caches stay, because addCache() keeps the first entry for a
    // key, but the cache file is replaced.
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    addCache("tutorial_step", std::make_unique<TutorialStepEventCacheData>());
    addCache("match", std::make_unique<MatchEventCacheData>());
    tracker->_cacheFile = cacheFile;
}

void StatsTracker::addCache(const std::string& key, std::unique_ptr<StatsTrackerEventsCacheData> cache)
{
    StatsTracker* tracker = getInstance();
    if (!tracker || !cache)
        return;
    tracker->_caches.emplace(key, std::move(cache)); // a taken key keeps the first
}

// The tracker keeps ownership; null means there is no tracker or no cache under that key.
StatsTrackerEventsCacheData* StatsTracker::getCache(const std::string& key)
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return nullptr;
    auto it = tracker->_caches.find(key);
    return it == tracker->_caches.end() ? nullptr : it->second.get();
}

void StatsTracker::pauseCaches()
{
    if (StatsTracker* tracker = getInstance())
        for (auto& entry : tracker->_caches)
            entry.second->pause();
}

void StatsTracker::resumeCaches()
{
    if (StatsTracker* tracker = getInstance())
        for (auto& entry : tracker->_caches)
            entry.second->resume();
}

// Takes effect at the next computeAbGroup(). A different count can move a device to another group,
// so set it before the header is updated.
void StatsTracker::setAbGroupCount(std::int32_t count)
{
    if (StatsTracker* tracker = getInstance())
        tracker->_abGroupCount = count;
}

void StatsTracker::loadLifetimeCounters()
{
    StatsTracker* tracker = getInstance();
    // Call this after setupCaches() and before shutdown(), which overwrites the stored totals with
    // the values loaded here plus the session.
    if (!tracker || !tracker->_cacheFile)
        return;
    tracker->_lifetimeTime = readCounter(tracker->_cacheFile->getCache(), "time_ltd");
    tracker->_lifetimeGameplay = readCounter(tracker->_cacheFile->getCache(), "time_ltd_gameplay");
}

void StatsTracker::flushCache()
{
    StatsTracker* tracker = getInstance();
    if (tracker && tracker->_cacheFile)
        tracker->_cacheFile->flush();
}

std::int32_t StatsTracker::computeAbGroup(const std::string& key)
{
    // A count below 1 would leave no group to draw: everyone is in group 1.
    const std::int32_t count = _abGroupCount < 1 ? 1 : _abGroupCount;
    // Reduces the hash to the generator's state range: a hash of 2147483650 gives seed 3. Zero is
    // not a usable state for this generator, so it becomes 1.
    std::uint32_t seed = fnv1a(key) % 2147483647u;
    if (seed == 0)
        seed = 1;
    // The draw is 0 to count-1, so groups run from 1 to count.
    const std::int32_t group = drawGroup(seed, count) + 1;
    // Changes the cached tree only; flushCache() or shutdown() flushes it later.
    if (_cacheFile)
        _cacheFile->getCache().put("ab_test_group", group);
    return group;
}

std::int32_t StatsTracker::computeSessionGameplay()
{
    auto it = _caches.find("match");
    if (it != _caches.end()) {
        // addCache() lets callers register any cache type under "match", so the type is checked
        // before its times are read.
        if (auto* match = dynamic_cast<MatchEventCacheData*>(it->second.get())) {
            const std::int64_t now = nowSeconds();
            for (const auto& [id, start] : match->startTimes) {
                auto end = match->endTimes.find(id);
                // A finished match counts to its end, a running one to now. Start 100 and end 160
                // give 60; start 170 with now at 190 gives 20, so the sum is 80. The entry is
                // assigned, not added to, so repeated calls do not inflate it, and a match no
                // longer in the cache keeps its last value.
                _matchGameplay[id] = (end == match->endTimes.end() ? now : end->second) - start;
            }
        }
    }
    std::int64_t sum = 0;
    for (const auto& entry : _matchGameplay)
        sum += entry.second;
    // The full 64-bit sum is kept for the lifetime totals; only the returned header value is
    // narrowed.
    _sessionGameplay = sum;
    return static_cast<std::int32_t>(sum);
}

// The program's events.

void StatsTracker::sendAppBootStat(const std::string& launchMethod)
{
    StatsProperties properties;
    setStatsProperty(properties, StatsEvents::LaunchMethod, launchMethod);
    trackEvent(StatsEvents::AppBoot, properties);
}

void StatsTracker::sendHeartbeatStat() { trackEvent(StatsEvents::Heartbeat, StatsProperties()); }

void StatsTracker::sendScreenDisplay(const std::string& name, const StatsProperties* extra)
{
    if (name.empty())
        return;
    StatsProperties properties;
    setStatsProperty(properties, StatsEvents::Name, name);
    // insert() does not replace existing keys, so extra cannot change the name set above.
    if (extra)
        properties.insert(extra->begin(), extra->end());
    trackEvent(StatsEvents::ScreenDisplay, properties);
}

void StatsTracker::sendSceneDisplay(const std::string& sceneName, const std::string& context)
{
    StatsProperties extra;
    setStatsProperty(extra, StatsEvents::Context, context.empty() ? std::string(StatsEvents::Outgame) : context);
    // The local map may be passed by address because its entries are copied during the call. If
    // the base name is empty, sendScreenDisplay() sends nothing.
    sendScreenDisplay(StringUtils::baseName(sceneName), &extra);
}

void StatsTracker::sendTableStart(std::int64_t matchId, const std::string& lobbySessionId,
                                  const std::string& launchMethod, const StatsProperties& extra)
{
    StatsTracker* tracker = getInstance();
    if (!tracker)
        return;
    const std::string id = std::to_string(matchId);
    // The id is only a decimal number without a dot, so the path names one direct child of the
    // tree, holding this match's launch method.
    if (tracker->_cacheFile)
        tracker->_cacheFile->getCache().put(boost::property_tree::ptree::path_type(id, '.'), launchMethod);
    // Flushed before the event is sent, so the launch method does not have to wait for shutdown()
    // to be written.
    flushCache();
    StatsProperties properties;
    setStatsProperty(properties, StatsEvents::MatchSessionId, id);
    setStatsProperty(properties, StatsEvents::LobbySessionId, lobbySessionId);
    setStatsProperty(properties, StatsEvents::LaunchMethod, launchMethod);
    // The three values above win over equal keys in extra, and extra in turn wins over the header
    // properties that trackEvent() merges in.
    properties.insert(extra.begin(), extra.end());
    trackEvent(StatsEvents::TableStart, properties);
}

} // namespace VRN

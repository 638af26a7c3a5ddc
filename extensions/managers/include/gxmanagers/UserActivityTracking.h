#pragma once
// How long the player is active in each game: every interval the
// application's provider names the ids active now (the game on screen), each
// gets one tick, and the counts with the time of their last tick are kept in
// a JSON file of the virtual files ("CacheTracking.json"). Ids inactive for
// two weeks are forgotten. StatsHeartBeatEventScheduler sends the analytics
// heartbeat at a fixed interval.
//
// Contract:
// - Main thread only; both run on the director's scheduler.
// - The file is loaded by start(), written after every tick with an active
//   id, after a pruning that removed something, and on destruction; each
//   write goes to disk through a temporary file renamed into place. Without
//   a path nothing is written. A missing file starts empty; so does a
//   damaged one (not JSON, nested deeper than 100 levels, no list of
//   records), which is logged and kept aside as "<file>.unreadable" (then
//   "-2", ...) in the writable folder.
// - getActiveTime: −1 for an unknown id, else whole seconds of the interval
//   times the tick count.
#include "gx/GXObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class UserActivityTracking : public GXObject {
public:
    struct ActivityRecord {
        std::int64_t counter = 0;
        std::int64_t lastModifTimestamp = 0;
    };
    // 32-bit FNV-1a over the id's bytes.
    struct IdHash {
        std::size_t operator()(const std::string& id) const;
    };
    using Provider = std::function<void(std::vector<std::string>&)>;
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kForgetAfterSeconds = 1209600;
    // A record of about 80 bytes per game active in the last two weeks:
    // about 50,000 of them, a game every 25 s around the clock.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    explicit UserActivityTracking(float interval = 5.0f);
    ~UserActivityTracking() override;

    void setup(const std::string& path, float interval);
    void setActiveIdsProvider(Provider provider) { _provider = std::move(provider); }
    void start();
    std::int64_t getActiveTime(const std::string& id) const;
    std::int64_t getActiveSeconds(const std::string& id) const { return getActiveTime(id); }
    void load();
    void save();
    void tick(float dt);

    // Test seam: seconds since 1970 (the system clock by default).
    void setClock(Clock clock) { _clock = std::move(clock); }
    const std::unordered_map<std::string, ActivityRecord, IdHash>& records() const { return _records; }
    float getInterval() const { return _interval; }
    const std::string& getFilePath() const { return _filePath; }

private:
    void keepDamagedFileAside(const std::string& why);

    Provider _provider;
    std::string _filePath;
    float _interval;
    std::unordered_map<std::string, ActivityRecord, IdHash> _records;
    Clock _clock;
};

namespace extension {

class StatsHeartBeatEventScheduler : public GXObject {
public:
    // What one beat sends: the analytics "heartbeat" event and the tracking
    // pack's "HEARTBEAT" record; installed by whoever owns the analytics.
    using Sender = std::function<void()>;
    // The platform's task runner for the tracking record; none runs it at once.
    using TaskRunner = std::function<void(std::function<void()>)>;

    static GXObjectPtr<StatsHeartBeatEventScheduler> create();
    ~StatsHeartBeatEventScheduler() override;
    void start(float interval);
    void heartBeat(float dt);

    void setEventSender(Sender sender) { _eventSender = std::move(sender); }
    void setTrackingSender(Sender sender) { _trackingSender = std::move(sender); }
    void setTaskRunner(TaskRunner runner) { _taskRunner = std::move(runner); }
    int beatCount() const { return _beats; }

private:
    StatsHeartBeatEventScheduler() = default;
    int _beats = 0;
    Sender _eventSender;
    Sender _trackingSender;
    TaskRunner _taskRunner;
};

} // namespace extension
} // namespace gx

/*
 * Counts how often ids were seen active, keeps the counts in a JSON file, and runs a separate
 * periodic heartbeat. start loads the stored records and schedules tick, which asks the provider
 * for the active ids, updates their records and saves them. getActiveTime turns a count back into
 * time through the interval. The path and interval belong before start, because loading and
 * scheduling use them. The heartbeat class shares no state with the tracker, only the helper that
 * finds the scheduler.
 */
#include "gxmanagers/UserActivityTracking.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXScheduler.h"
#include "gx/GXStream.h"

#include "VRN/BoundedJson.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <boost/log/trivial.hpp>

#include <chrono>
#include <iterator>

namespace gx {

namespace {

std::int64_t systemSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

using Records = std::unordered_map<std::string, UserActivityTracking::ActivityRecord, UserActivityTracking::IdHash>;

// The records of a parsed file; false when it is not a tracking file at all.
// Entries of the wrong shape are skipped.
bool readRecords(const rapidjson::Document& doc, Records& records)
{
    if (!doc.IsObject())
        return false;
    auto member = doc.FindMember("user_activity_tracking");
    if (member == doc.MemberEnd() || !member->value.IsArray())
        return false;
    for (const auto& element : member->value.GetArray()) {
        if (!element.IsObject())
            continue;
        auto id = element.FindMember("id");
        auto counter = element.FindMember("counter");
        auto stamp = element.FindMember("lastModifTimestamp");
        // IsInt64 also refuses fractions and numbers beyond 64 bits, so the getters below meet
        // only values of their own type.
        if (id == element.MemberEnd() || !id->value.IsString() || counter == element.MemberEnd() ||
            !counter->value.IsInt64() || stamp == element.MemberEnd() || !stamp->value.IsInt64())
            continue;
        // An id that occurs twice in the file keeps the values of its last entry.
        records[std::string(id->value.GetString(), id->value.GetStringLength())] = {counter->value.GetInt64(),
                                                                                    stamp->value.GetInt64()};
    }
    return true;
}

// Gives null when there is no director, which lets both destructors run after it has gone.
GXScheduler* scheduler()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getScheduler() : nullptr;
}

} // namespace

std::size_t UserActivityTracking::IdHash::operator()(const std::string& id) const
{
    // This is 32-bit FNV-1a: xor the byte in, then multiply, wrapping modulo 2^32. Reading the
    // bytes as unsigned char gives the same hash whether plain char is signed or not.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : id) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

UserActivityTracking::UserActivityTracking(float interval) : _interval(interval), _clock(systemSeconds) {}

// Saves the last counts, then unschedules, since the scheduler must not call tick on a destroyed
// object.
UserActivityTracking::~UserActivityTracking()
{
    save();
    if (GXScheduler* s = scheduler())
        s->unscheduleAllForTarget(this);
}

void UserActivityTracking::setup(const std::string& path, float interval)
{
    _filePath = path;
    _interval = interval;
}

void UserActivityTracking::start()
{
    load();
    GXDirector::sharedDirector()->getScheduler()->scheduleSelector(gxschedule_selector(UserActivityTracking::tick),
                                                                   this, _interval, false);
}

// Multiplies ticks by the interval, which is first cut to a whole number: interval 60 with counter
// 3 gives 180, but 2.5 with counter 4 gives 8. Old counts are valued at the present interval,
// whatever it was when they were made. An unknown id gives -1.
std::int64_t UserActivityTracking::getActiveTime(const std::string& id) const
{
    auto it = _records.find(id);
    if (it == _records.end())
        return -1;
    return static_cast<std::int64_t>(_interval) * it->second.counter;
}

void UserActivityTracking::tick(float)
{
    if (!_provider)
        return;
    const std::int64_t now = _clock();
    std::vector<std::string> ids;
    _provider(ids);
    for (const std::string& id : ids) {
        // Makes the record when the id is new. An id that the provider lists twice in one tick is
        // counted twice.
        ActivityRecord& record = _records[id];
        record.lastModifTimestamp = now;
        ++record.counter;
    }
    // Old records are looked for only on ticks with no active id; the other ticks save and stop
    // here.
    if (!ids.empty()) {
        save();
        return;
    }
    std::size_t removed = 0;
    for (auto it = _records.begin(); it != _records.end();) {
        // The comparison is strict: with a stamp of 1000 and a limit of 500, a record stays at
        // 1500 and goes at 1501. erase returns the next position, so the loop steps forward itself
        // only when it keeps a record.
        if (it->second.lastModifTimestamp + kForgetAfterSeconds < now) {
            it = _records.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed)
        save();
}

void UserActivityTracking::load()
{
    // Cleared first, so that an empty path or a file that cannot be opened leaves no records from
    // an earlier load.
    _records.clear();
    if (_filePath.empty())
        return;
    std::string text;
    {
        gx::ifstream in(_filePath);
        if (!in.is_open())
            return;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    rapidjson::Document doc;
    // The reason logged when the text is valid JSON but readRecords refuses its shape.
    std::string why = "no activity records";
    if (VRN::parseJsonDocument(doc, text.data(), text.size(), &why) && readRecords(doc, _records))
        return;
    _records.clear();
    keepDamagedFileAside(why);
}

// save truncates whatever is at _filePath, so a damaged file left in place would be lost at the
// next save. When it cannot be kept, the log gives the error instead of the new name.
void UserActivityTracking::keepDamagedFileAside(const std::string& why)
{
    std::string error;
    const std::string aside = GXFileUtils::sharedFileUtils()->keepDamagedFileAside(_filePath, &error);
    BOOST_LOG_TRIVIAL(error) << "UserActivityTracking::load - " << _filePath << " is damaged (" << why << "); "
                             << (aside.empty() ? error : "kept as " + aside);
}

void UserActivityTracking::save()
{
    if (_filePath.empty())
        return;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("user_activity_tracking");
    writer.StartArray();
    for (const auto& [id, record] : _records) {
        writer.StartObject();
        writer.Key("id");
        // The explicit length keeps ids that contain zero bytes whole, as readRecords does when it
        // reads them back.
        writer.String(id.c_str(), static_cast<rapidjson::SizeType>(id.size()));
        writer.Key("counter");
        writer.Int64(record.counter);
        writer.Key("lastModifTimestamp");
        writer.Int64(record.lastModifTimestamp);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    {
        // The text is complete in memory before this open empties the old file.
        gx::ofstream out(_filePath, std::ios_base::out | std::ios_base::trunc);
        if (!out.is_open()) {
            BOOST_LOG_TRIVIAL(error) << "UserActivityTracking::save - cannot write " << _filePath;
            return;
        }
        out.write(buffer.GetString(), static_cast<std::streamsize>(buffer.GetSize()));
        out.close();
    }
    GXFileUtils::sharedFileUtils()->flushVFS();
}

namespace extension {

GXObjectPtr<StatsHeartBeatEventScheduler> StatsHeartBeatEventScheduler::create()
{
    GXObjectPtr<StatsHeartBeatEventScheduler> scheduler(new StatsHeartBeatEventScheduler());
    // Gives up the count the object was created with, so that the returned pointer is its one
    // owner.
    scheduler->release();
    return scheduler;
}

StatsHeartBeatEventScheduler::~StatsHeartBeatEventScheduler()
{
    if (GXScheduler* s = scheduler())
        s->unscheduleAllForTarget(this);
}

void StatsHeartBeatEventScheduler::start(float interval)
{
    GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
        gxschedule_selector(StatsHeartBeatEventScheduler::heartBeat), this, interval, false);
}

// Counts the beat even when no sender is set. The event sender runs here directly, while the
// tracking sender goes through the task runner if there is one and is otherwise called in place.
void StatsHeartBeatEventScheduler::heartBeat(float)
{
    ++_beats;
    if (_eventSender)
        _eventSender();
    if (!_trackingSender)
        return;
    if (_taskRunner)
        _taskRunner(_trackingSender);
    else
        _trackingSender();
}

} // namespace extension
} // namespace gx

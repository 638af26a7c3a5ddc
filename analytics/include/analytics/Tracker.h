#pragma once
// The tracking pipeline's process-wide tracker: the current header, the
// latest value of every event field, and the outputs ("packs") that every
// event is handed to.
//
// Contract:
// - Producers write header and events directly, on the main thread; a
//   sender copies the header and its group's fields into one event and
//   hands it to every enabled pack, in the order the packs were added.
// - initialize() resets header and events to defaults, sets ip_address
//   "$remote" and unity_sdk_version "non-unity", and opens every pack,
//   enabled or not. Only initialize() resets field values.
// - The tracker never reports a failure; a pack keeps its failures.
// - No lock: everything but getInstance() runs on the main thread.
#include "analytics/TrackingEvents.h"

#include <memory>
#include <string>
#include <vector>

namespace Tracking {

// An output of the tracker. Destroyed through this interface.
class Packer {
public:
    virtual ~Packer();
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void pack(const Event& event) = 0;

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

private:
    bool _enabled = true;
};

class Tracker {
public:
    Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // The program's tracker, created on first use (safe when threads race).
    static Tracker& getInstance();

    void initialize();
    void addPacker(std::unique_ptr<Packer> pack);
    std::size_t packerCount() const { return _packs.size(); }
    // event_id + 1, event_type := name, client_local_time := local time.
    void beginEvent(const std::string& name);
    // is_asynchronous, is_private and is_ranked become "not applicable".
    void clearOnlineMatchFlags();
    void sendToPackers(const Event& event);

    void sendFindMe();
    void sendAppBoot();
    void sendHeartbeat();
    void sendMatchStart();
    void sendMatchStop();

    HeaderRecord header;
    EventRecord events;

private:
    template <class E>
    void _send();

    std::vector<std::unique_ptr<Packer>> _packs;
};

// A version-4 UUID (36 lower-case characters, from the system's random
// source) immediately followed by the Unix time in seconds.
std::string makeSessionId();
// Local wall-clock time, ISO 8601 extended, microseconds only when not zero.
std::string localTimeText();
// connection_type from a reachability status: 1 -> 2, 2 -> 1, 3 -> 0, else 3.
std::int32_t connectionTypeForReachability(int status);

} // namespace Tracking

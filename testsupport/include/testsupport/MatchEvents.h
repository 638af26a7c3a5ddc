#pragma once
// The match events of one kind the analytics tracker packs (MATCH_START,
// MATCH_STOP), recorded from the first use on, for tests that check how a
// match begins or ends.
//
// Contract: get() adds the recorder of that kind to the tracker once per
// process; events holds every event of the kind packed since (a test clears
// it when it starts). Main thread only, as the tracker.
#include "analytics/Tracker.h"

#include <memory>
#include <variant>
#include <vector>

namespace testsupport {

template <class Event>
class PackedMatchEvents : public Tracking::Packer {
public:
    static PackedMatchEvents& get()
    {
        static PackedMatchEvents* recorded = [] {
            auto pack = std::make_unique<PackedMatchEvents>();
            PackedMatchEvents* raw = pack.get();
            Tracking::Tracker::getInstance().addPacker(std::move(pack));
            return raw;
        }();
        return *recorded;
    }
    void open() override {}
    void close() override {}
    void pack(const Tracking::Event& event) override
    {
        if (const auto* wanted = std::get_if<Event>(&event))
            events.push_back(*wanted);
    }
    std::vector<Event> events;
};

using MatchStarts = PackedMatchEvents<Tracking::MatchStartEvent>;
using MatchStops = PackedMatchEvents<Tracking::MatchStopEvent>;

} // namespace testsupport

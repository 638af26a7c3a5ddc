#pragma once
// The MATCH_STOP events the analytics tracker packs, recorded from the first
// use on, for tests that check how a match ends.
//
// Contract: get() adds the recorder to the tracker once per process; stops
// holds every MATCH_STOP packed since (a test clears it when it starts).
// Main thread only, as the tracker.
#include "analytics/Tracker.h"

#include <memory>
#include <variant>
#include <vector>

namespace testsupport {

class MatchStops : public Tracking::Packer {
public:
    static MatchStops& get()
    {
        static MatchStops* recorded = [] {
            auto pack = std::make_unique<MatchStops>();
            MatchStops* raw = pack.get();
            Tracking::Tracker::getInstance().addPacker(std::move(pack));
            return raw;
        }();
        return *recorded;
    }
    void open() override {}
    void close() override {}
    void pack(const Tracking::Event& event) override
    {
        if (const auto* stop = std::get_if<Tracking::MatchStopEvent>(&event))
            stops.push_back(*stop);
    }
    std::vector<Tracking::MatchStopEvent> stops;
};

} // namespace testsupport

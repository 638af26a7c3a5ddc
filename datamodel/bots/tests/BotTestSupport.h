#pragma once
// Shared helpers of the computer players' tests: the rules fixtures and the
// decoding of a bot's answer.
#include "testsupport/RulesFixture.h"

#include "kvbots/Bot.h"
#include "kvdm/ClientActionEncoding.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

namespace kvtest {

// The bots narrate every step at info severity; the tests only need warnings.
inline void quietLogs()
{
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
}

struct Answer {
    int id = 0;                      // 0 when the bot answered nothing
    const Token* token = nullptr;    // redeploy answers
    Location to;
};

// The first n regions, in board order, that can hold tokens (no sea, no lake).
inline std::vector<const Region*> landRegions(Fixture& f, size_t n)
{
    std::vector<const Region*> out;
    for (const Region* r : f.state->board().regions())
        if (r->terrain() != Region::Sea && r->terrain() != Region::Lake && out.size() < n)
            out.push_back(r);
    return out;
}

inline Answer decode(GameState& state, const std::unique_ptr<GameEventToServer>& event)
{
    Answer a;
    if (!event)
        return a;
    a.id = event->eventId();
    if (isRedeployTokenEvent(*event)) {
        auto decoded = decodeRedeployTokenEvent(state, *event);
        a.to = decoded.first;
        a.token = decoded.second;
    }
    return a;
}

} // namespace kvtest

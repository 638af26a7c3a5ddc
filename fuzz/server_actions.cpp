// Player actions as they arrive from another device: a list of client events
// (pb::BatchEvents), each decoded and applied in turn by the server rules of
// a fresh three-player base game as the seat to act. A refused action is a
// std::system_error and changes nothing; the events the server answers with
// are applied to a client replica, which must accept every one of them.
#include "FuzzTarget.h"

#include "kvdm/ClientRulesEngine.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/ServerRulesEngine.h"
#include "testsupport/RandomPlayDriver.h"

#include <VRN/NotificationCenter.h>

#include <boost/log/core.hpp>

#include <cstdlib>
#include <iostream>
#include <system_error>

#include "gameEvent.pb.h"

namespace {

// The game the seeded random driver starts with three players and seed 1,
// so that its recorded actions (the seeds) play as they were recorded.
constexpr uint32_t kSeed = 1;

std::shared_ptr<kvdm::GameBox> threePlayerBox()
{
    boost::log::core::get()->set_logging_enabled(false);
    kvdm::RandomPlayOptions o;
    o.players = 3;
    o.seed = kSeed;
    return kvdm::GameBox::create(kvdm::RandomPlayDriver::makeOptions(o));
}

void follow(kvdm::ClientRulesEngine& replica, kvdm::ServerRulesEngine::Events events)
{
    for (auto& e : events) {
        try {
            replica.applyEvent(std::move(e));
        } catch (const std::system_error& error) {
            // The server's own events must always fit its replicas.
            std::cerr << "replica refused a server event: " << error.what() << "\n";
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<kvdm::GameBox> box = threePlayerBox();
    pb::BatchEvents batch;
    if (!batch.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    kvdm::ServerRulesEngine server(box, [](const kvdm::Player&) { return true; });
    kvdm::ClientRulesEngine replica(box, [](std::unique_ptr<VRN::Notification>) {});
    follow(replica, server.addPlayers({{0, "Player 1"}, {1, "Player 2"}, {2, "Player 3"}}));
    server.setRandomSeed(kSeed);
    follow(replica, server.start());
    for (int i = 0; i < batch.event_size(); ++i) {
        const kvdm::Player* current = server.gameState().currentPlayer();
        auto action = kvdm::GameEventToServer::adopt(std::make_unique<pb::GameEvent>(batch.event(i)));
        try {
            follow(replica, server.apply(std::move(action), current ? current->seat() : -1));
        } catch (const std::system_error&) {
            // Refused before anything changed.
        }
    }
    return 0;
}

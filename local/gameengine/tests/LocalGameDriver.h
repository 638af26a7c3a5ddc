/*
 * Plays whole games between several devices on one thread and compares the results. Device::setUp
 * routes engine events into the game's queue, and playToEnd drains those queues, which lets the
 * game raise its notifications. A waiting notification for the device's own seat sets myTurn,
 * which playToEnd clears before it plays one random action. Errors gathered by the handler stop
 * the play. After an empty result from playToEnd, expectSameEnd checks that the devices agree.
 */
#pragma once
// Devices of a local-network game for the tests: each one a game object, its
// engine and a seeded random player for its seat, driven from the test thread.
#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvlocalengine/LocalGameEngine.h"
#include "kvdm/Notifications.h"
#include "testsupport/RandomPlayDriver.h"

#include <testsupport/Waiting.h>

#include <VRN/Exception.h>

#include <gtest/gtest.h>

#include "gameObjects.pb.h"
#include <VRN/RandomGenerator.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace localengine_test {

using namespace std::chrono_literals;
using testsupport::waitFor;

inline std::shared_ptr<kvdm::GameOptions> makeLocalGameOptions(int players, int32_t seed)
{
    // The result is dropped; the call is made for its effect, ahead of creating the options.
    kvdm::KVDataModelLib::getInstance();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = players;
    options->seed = seed;
    options->playMode = 1;
    return options;
}

// The handlers capture this, so a Device must stay in place and outlive their use. Its mutex
// already rules out copying and moving. The service is not owned.
struct Device {
    VRN::LocalService* service = nullptr;
    int seat = -1;
    std::shared_ptr<kvdm::LocalGameEngine> engine;
    std::shared_ptr<kvdm::Game> game;
    std::unique_ptr<VRN::LCGRandomGenerator> random;
    bool myTurn = false;
    int actions = 0;
    std::mutex errorMutex;
    std::vector<std::error_code> errors;

    std::vector<std::error_code> errorList()
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        return errors;
    }

    // The set-up order of the screens: engine, seat, listener, game object.
    void setUp(VRN::LocalService* s, int localSeat, std::shared_ptr<kvdm::GameOptions> options, uint32_t seed)
    {
        service = s;
        seat = localSeat;
        // This seed drives only the random player's choices; the game's own seed travels in the
        // options.
        random = std::make_unique<VRN::LCGRandomGenerator>(seed);
        game = kvdm::Game::create();
        engine = kvdm::LocalGameEngine::create(service);
        engine->setLocalSeat(seat);
        // The listener holds the game weakly, so an engine that keeps the listener does not keep
        // the game alive. Events that come after the game is gone are dropped.
        std::weak_ptr<kvdm::Game> weak = game;
        engine->setEventListener([weak](std::unique_ptr<kvdm::GameEventToClient> e) {
            if (auto g = weak.lock())
                g->enqueueServerEvent(std::move(e));
        });
        game->setEngine(engine);
        game->setNotificationHandler([this](std::unique_ptr<VRN::Notification> n) {
            if (n->getName() != kvdm::NotificationNames::WaitingForPlayer)
                return;
            auto* wait = dynamic_cast<kvdm::PlayerNotification*>(n.get());
            // Waiting notices about other seats are ignored, so myTurn concerns this device's seat
            // alone.
            if (wait && wait->player() && wait->player()->seat() == seat)
                myTurn = true;
        });
        game->setErrorHandler([this](std::error_code code) {
            std::lock_guard<std::mutex> lock(errorMutex);
            errors.push_back(code);
        });
        // Comes last, so that whatever the set-up triggers finds the engine and both handlers in
        // place.
        game->setup(std::move(options));
    }

    bool ended()
    {
        return game->getGameState().playerState() == kvdm::EPlayerState::AfterEnd &&
               game->getGameState().endOfGameOutcome() != nullptr;
    }

    // Writes seat:score#ranking for each result, so seat 0 with score 42 and rank 1 gives "0:42#1
    // ". A result without a player shows seat -1.
    std::string outcomeText()
    {
        auto outcome = game->getGameState().endOfGameOutcome();
        if (!outcome)
            return "none";
        std::ostringstream out;
        for (const auto& r : outcome->results())
            out << (r->player ? r->player->seat() : -1) << ":" << r->score << "#" << r->ranking << " ";
        return out.str();
    }
};

// Plays until every device shows the outcome. pump moves packets between
// devices (nothing to do when real services relay them).
inline std::string playToEnd(std::vector<Device*> devices, const std::function<void()>& pump,
                             std::chrono::milliseconds limit, int maxActions = 5000)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int total = 0;
    while (std::chrono::steady_clock::now() < end) {
        bool progressed = false;
        if (pump)
            pump();
        for (Device* d : devices)
            while (d->game->processNextEvent())
                progressed = true;
        // Errors are checked before the end, so a game that finished but reported an error still
        // fails.
        for (Device* d : devices) {
            const auto errors = d->errorList();
            if (!errors.empty())
                return "seat " + std::to_string(d->seat) + " reported: " + errors.front().message();
        }
        bool allEnded = true;
        for (Device* d : devices)
            allEnded = allEnded && d->ended();
        // An empty string means success. An empty device list also ends here, in the first round.
        if (allEnded)
            return {};
        for (Device* d : devices) {
            if (!d->myTurn || d->ended())
                continue;
            // Cleared before the action, so that a waiting notification raised while it is played
            // is not lost.
            d->myTurn = false;
            if (!d->game->isLocalPlayerTurn())
                return "seat " + std::to_string(d->seat) + " told to act out of turn";
            try {
                if (!kvdm::RandomPlayDriver::playOneAction(*d->game, *d->random))
                    return "seat " + std::to_string(d->seat) + " has no legal action";
            } catch (const VRN::Exception& e) {
                return "seat " + std::to_string(d->seat) + " refused: " + e.message();
            }
            ++d->actions;
            progressed = true;
            // The total covers all devices. With a limit of 5000, the 5001st action is still
            // played and then ends the run with this message.
            if (++total > maxActions)
                return "no outcome after " + std::to_string(maxActions) + " actions";
        }
        // Sleeps only after a round with no event and no action; packets moved by pump do not
        // count as progress.
        if (!progressed)
            std::this_thread::sleep_for(1ms);
    }
    std::ostringstream out;
    out << "time limit after " << total << " actions; states:";
    for (Device* d : devices)
        out << " seat " << d->seat << " state " << static_cast<int>(d->game->getGameState().playerState()) << " turn "
            << d->game->getGameState().turn();
    return out.str();
}

inline std::string stateOf(kvdm::Game& game) { return kvdm::comparableExport(game.getGameState()); }

// Every device shows the same final state and outcome; the one that played
// last still holds rules that agree with them.
inline void expectSameEnd(std::vector<Device*> devices)
{
    // Leaves this function on failure, which protects the devices[0] accesses below.
    ASSERT_FALSE(devices.empty());
    const std::string state = stateOf(*devices[0]->game);
    const std::string outcome = devices[0]->outcomeText();
    int withRules = 0;
    for (Device* d : devices) {
        EXPECT_TRUE(d->ended()) << "seat " << d->seat;
        EXPECT_EQ(stateOf(*d->game), state) << "seat " << d->seat;
        EXPECT_EQ(d->outcomeText(), outcome) << "seat " << d->seat;
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(d->errorList().empty()) << "seat " << d->seat << ": " << d->errorList().front().message();
        pb::GameState exported;
        d->engine->exportGameState(&exported);
        // The export is compared only where the engine holds rules; the other devices are judged
        // by their game state alone.
        if (d->engine->snapshot().hasRules) {
            ++withRules;
            EXPECT_EQ(kvdm::comparableExport(exported), state) << "rules of seat " << d->seat;
        }
    }
    EXPECT_EQ(withRules, 1) << "exactly the device that played last keeps the rules";
}

} // namespace localengine_test

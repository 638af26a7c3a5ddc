// The client replica: what each server event changes and tells.
#include "kvdm/ClientRulesEngine.h"
#include "testsupport/RandomPlayDriver.h"
#include "kvdm/ServerRulesEngine.h"

#include "kvdm/GameBox.h"
#include "kvdm/Notifications.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

// A server and a client replica playing on one shared box, with everything the replica announces
// recorded. Both sides use the same tokens, so events encoded from either state fit the replica.
struct Pair {
    std::shared_ptr<GameBox> box;
    std::unique_ptr<ServerRulesEngine> server;
    std::unique_ptr<ClientRulesEngine> replica;
    std::vector<std::string> names;
    std::vector<int> dieAtNotification;

    // The sink captures this, so a Pair must not be moved once built. Without a sink the replica
    // receives an empty function.
    explicit Pair(bool withSink = true)
    {
        RandomPlayOptions o;
        o.players = 3;
        o.seed = 8;
        box = GameBox::create(RandomPlayDriver::makeOptions(o));
        server = std::make_unique<ServerRulesEngine>(box, nullptr);
        ClientRulesEngine::Sink sink;
        if (withSink)
            sink = [this](std::unique_ptr<VRN::Notification> n) {
                names.push_back(n->getName());
                // Packs two facts into one number: the rolled value in the tens and the die value
                // the replica holds at that moment in the units.
                if (auto* d = dynamic_cast<DieRolledNotification*>(n.get()))
                    dieAtNotification.push_back(d->dieValue * 10 + replica->gameState().dieValue());
            };
        replica = std::make_unique<ClientRulesEngine>(box, sink);
        // The events of joining are fed before those of the start, in the order the server
        // produced them; the replica has no other source for the seats and names.
        feed(server->addPlayers({{0, "A"}, {1, "B"}, {2, "C"}}));
        feed(server->start());
    }
    // Takes the events by value and gives each one away, so a batch can be applied only once.
    void feed(ServerRulesEngine::Events events)
    {
        for (auto& e : events)
            replica->applyEvent(std::move(e));
    }
    std::string state() { return comparableExport(replica->gameState()); }
};

} // namespace

TEST(ClientRulesEngineTest, FollowsTheServerAndNamesThePlayers)
{
    Pair p;
    EXPECT_EQ(p.state(), comparableExport(p.server->gameState()));
    EXPECT_EQ(p.replica->gameState().player(1)->name(), "B");
    EXPECT_NE(std::find(p.names.begin(), p.names.end(), NotificationNames::FullGameStateChanged), p.names.end());
}

TEST(ClientRulesEngineTest, AnnouncementsLeaveTheReplicaAlone)
{
    Pair p;
    GameState& g = p.server->gameState();
    const std::string before = p.state();
    // A separate encoder makes the events, so the server runs no rules and its own state stays as
    // it was.
    EventEncoder encoder;
    ServerRulesEngine::Events events;
    encoder.setSink([&](std::unique_ptr<GameEventToClient> e) { events.push_back(std::move(e)); });
    encoder.waitingForPlayer(*g.player(0), PlayerActionType::PickCombo);
    encoder.attackingRegion(*g.player(0), p.box->tokens()[0], g.board().regionAt(3));
    encoder.redeployingToken(p.box->tokens()[0], Location::makeRegion(g.board().regionAt(3)));
    // Drops the names collected during the opening, so that the list below holds just the three
    // announcements.
    p.names.clear();
    p.feed(std::move(events));
    EXPECT_EQ(p.state(), before);
    EXPECT_EQ(p.names, (std::vector<std::string>{NotificationNames::WaitingForPlayer, NotificationNames::AttackingRegion,
                                                 NotificationNames::RedeployingToken}));
}

TEST(ClientRulesEngineTest, DieAtARegionIsToldBeforeItIsRecorded)
{
    Pair p;
    GameState& g = p.replica->gameState();
    // The 4 matters below, as it is the old value that the first notification should still see.
    ASSERT_EQ(g.dieValue(), 4);
    EventEncoder encoder;
    ServerRulesEngine::Events events;
    encoder.setSink([&](std::unique_ptr<GameEventToClient> e) { events.push_back(std::move(e)); });
    // A roll at a region is told first and stored after: 2 * 10 + 4 = 24. Storing it early would
    // give 22. The roll without a location is stored first, giving 3 * 10 + 3 = 33.
    encoder.dice(2, Location::makeRegion(g.board().regionAt(0)), nullptr);
    encoder.dice(3, Location(), nullptr);
    p.feed(std::move(events));
    // Value * 10 + the replica's die value when the notification was posted.
    EXPECT_EQ(p.dieAtNotification, (std::vector<int>{24, 33}));
    EXPECT_EQ(g.dieValue(), 3);
}

TEST(ClientRulesEngineTest, PendingDieIsUsedOnce)
{
    Pair p;
    p.replica->onShuffleLoot(77);
    EXPECT_EQ(p.replica->pendingShuffleValue(), 77);
    EXPECT_EQ(p.replica->gameState().lootShuffleValue(), 77u);
    // Asking the provider consumes the pending 77 and leaves -1, the mark for nothing pending. The
    // loot value in the game state is separate and was set when the event arrived.
    EXPECT_EQ(p.replica->rulesCore().shuffleProvider(), 77u);
    EXPECT_EQ(p.replica->pendingShuffleValue(), -1);
    EXPECT_EQ(p.replica->rulesCore().dieProvider(), -1);
    // The names are not cleared here, so the count covers the opening events as well.
    EXPECT_EQ(std::count(p.names.begin(), p.names.end(), NotificationNames::DieRolled), 1);
}

TEST(ClientRulesEngineTest, WithoutASinkTheReplicaStillChanges)
{
    Pair p(false);
    EXPECT_EQ(p.state(), comparableExport(p.server->gameState()));
    // Announcing is optional but applying is not: the opening must bring the replica to PickCombo
    // even when nobody listens.
    EXPECT_EQ(p.replica->gameState().playerState(), EPlayerState::PickCombo);
}

TEST(ClientRulesEngineTest, FinishActionNames)
{
    Pair p;
    GameState& g = p.replica->gameState();
    Player& active = *g.activePlayer();
    EXPECT_EQ(p.replica->getFinishStateActionName(active), "");
    Player& other = *g.nextPlayer(active);
    // An explicit current player takes precedence over the player state, so the other seat is
    // offered FinishRedeployment although the game is still in PickCombo.
    g.setCurrentPlayer(&other);
    EXPECT_EQ(p.replica->getFinishStateActionName(other), NotificationNames::FinishRedeployment);
    // Has to be cleared before the next checks, or the other player would remain current and the
    // last expectation would not get an empty name.
    g.setCurrentPlayer(nullptr);
    // With a live active combo: Redeploy while conquering, FinishTurn in Redeploy.
    p.replica->rulesCore().pickCombo(g.pile()[0].get(), true);
    ASSERT_NE(g.activeCombo(), nullptr);
    // The states are set directly, without playing the turns, since the name depends on the state
    // and the player asked about.
    g.setPlayerState(EPlayerState::Conquer);
    EXPECT_EQ(p.replica->getFinishStateActionName(active), NotificationNames::Redeploy);
    g.setPlayerState(EPlayerState::Redeploy);
    EXPECT_EQ(p.replica->getFinishStateActionName(active), NotificationNames::FinishTurn);
    g.setPlayerState(EPlayerState::RollOrDecline);
    EXPECT_EQ(p.replica->getFinishStateActionName(active), NotificationNames::MayRollDie);
    EXPECT_EQ(p.replica->getFinishStateActionName(other), "");
}

/*
 * Checks that presence managers turn listeners coming and going into few server requests, and pass
 * presence updates back to those listeners. Listeners are added and removed first,
 * flushRegistrations then sends the net change, and the packets received by a local server are
 * counted. The counts are cumulative over a test, so an unchanged count means that nothing new was
 * sent. The in-game manager is tested by itself, without a server.
 */
#include "OnlineTestSupport.h"

#include "onlineui/players/PresenceManagers.h"

using namespace onlinetest;
using gx::extension::InGamePresenceManager;
using gx::extension::OutOfGamePresenceManager;
using gx::extension::PresenceListener;

namespace {

const int kRegister = 527;    // RegisterPresenceRequest
const int kUnregister = 528;  // UnregisterPresenceRequest
const int kSubscribe = 532;   // SubscribePresenceServiceRequest
const int kUnsubscribe = 533; // UnsubscribePresenceServiceRequest

// Keeps the changes in the order they arrive, so tests can check the sequence as well as the final
// state.
struct Recorder : PresenceListener {
    void presenceChanged(int playerId, int state) override { seen.emplace_back(playerId, state); }
    std::vector<std::pair<int, int>> seen;
};

class PresenceTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        startServer();
        connect();
        // Needs the connected session: creating the manager starts it, which sends the first
        // presence subscription.
        OutOfGamePresenceManager::create(manager, session);
    }
    void TearDown() override
    {
        // Some tests have stopped the manager already; a second stop sends nothing more.
        if (manager)
            manager->stop();
        manager = nullptr;
        OnlineTest::TearDown();
    }
    // Packets of a type once a later marker request has reached the server.
    std::vector<cva::Packet> settled(int number)
    {
        // A subscription marks the end of what was sent before it (the
        // manager's start sent the first one).
        session->subscribePresenceService();
        // Counts the subscriptions expected at the server. The first call raises it from 1 to 2
        // and waits until two have arrived, by which time whatever was sent earlier on the session
        // has arrived too.
        ++subscriptions;
        EXPECT_TRUE(drainUntil([&] { return requestsOf(*server, kSubscribe).size() >= subscriptions; }))
            << "the marker never arrived";
        // Returns all packets of the type since the server started, not just those since the last
        // call.
        return requestsOf(*server, number);
    }
    static std::vector<int> ids(const cva::Packet& packet, bool registering)
    {
        const auto& message = packet.payload();
        if (registering) {
            const auto& r = message.GetExtension(cva::RegisterPresenceRequest::register_presence_request);
            return {r.player_ids().begin(), r.player_ids().end()};
        }
        const auto& u = message.GetExtension(cva::UnregisterPresenceRequest::unregister_presence_request);
        return {u.player_ids().begin(), u.player_ids().end()};
    }

    gx::GXObjectPtr<OutOfGamePresenceManager> manager;
    std::size_t subscriptions = 1;
};

TEST_F(PresenceTest, TwoIndicatorsOfOnePlayerCostOneRegistration)
{
    // The player is registered when the first indicator follows it and unregistered when the last
    // one leaves. Setting id 0 makes an indicator follow nobody.
    gx::extension::PresenceIndicator first(manager.get()), second(manager.get());
    first.setPlayerId(7);
    second.setPlayerId(7);
    manager->flushRegistrations();
    auto registered = settled(kRegister);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(ids(registered[0], true), (std::vector<int>{7}));
    second.setPlayerId(0);
    manager->flushRegistrations();
    EXPECT_TRUE(settled(kUnregister).empty()) << "one indicator still follows the player";
    first.setPlayerId(0);
    manager->flushRegistrations();
    auto unregistered = settled(kUnregister);
    ASSERT_EQ(unregistered.size(), 1u);
    EXPECT_EQ(ids(unregistered[0], false), (std::vector<int>{7}));
}

TEST_F(PresenceTest, LeavingAndComingBackWithinAPeriodSendsNothing)
{
    Recorder a;
    manager->addListener(9, &a);
    manager->flushRegistrations();
    ASSERT_EQ(settled(kRegister).size(), 1u);
    // Both changes fall between two flushes and cancel out, so the register count stays at the one
    // from the first flush.
    manager->removeListener(9, &a);
    manager->addListener(9, &a);
    manager->flushRegistrations();
    EXPECT_EQ(settled(kRegister).size(), 1u);
    EXPECT_TRUE(settled(kUnregister).empty());
    EXPECT_EQ(manager->getRegistered(), (std::set<int>{9}));
    // The recorder is a local that dies before TearDown stops the manager, so it is taken off the
    // list here.
    manager->removeListener(9, &a);
}

TEST_F(PresenceTest, StopUnregistersEveryoneInOneRequestOnce)
{
    Recorder a;
    for (int id : {5, 3, 8})
        manager->addListener(id, &a);
    manager->flushRegistrations();
    manager->stop();
    manager->stop();
    auto unregistered = settled(kUnregister);
    ASSERT_EQ(unregistered.size(), 1u);
    // The ids were added as 5, 3, 8 but are sent in ascending order.
    EXPECT_EQ(ids(unregistered[0], false), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(requestsOf(*server, kUnsubscribe).size(), 1u) << "one unsubscription";
    manager->removeListener(5, &a); // after stop: nothing to find, nothing sent
    manager->flushRegistrations();
    EXPECT_EQ(settled(kRegister).size(), 1u);
}

TEST_F(PresenceTest, BuddyUpdatesSetTheStatesAndThePlayersInGame)
{
    Recorder a;
    manager->addListener(4, &a);
    manager->addListener(6, &a);
    cva::AsyncBuddyPresencePartialUpdateRequest update;
    update.add_present(4);
    update.add_absent(6);
    server->push(
        pushed(cva::AsyncBuddyPresencePartialUpdateRequest::async_buddy_presence_partial_update_request, update));
    ASSERT_TRUE(drainUntil([&] { return a.seen.size() == 2; })) << "the update never arrived";
    // Present becomes state 2 and absent state 1, with the present player reported first.
    EXPECT_EQ(a.seen, (std::vector<std::pair<int, int>>{{4, 2}, {6, 1}}));
    // Being in the game raises state 2 to 3 but leaves 1 alone; once the set is emptied, player 4
    // falls back to 2.
    manager->setPlayersInGame({4, 6});
    EXPECT_EQ(manager->getPresence(4), 3) << "a connected buddy in the game";
    EXPECT_EQ(manager->getPresence(6), 1) << "absent buddies stay absent";
    manager->setPlayersInGame({});
    EXPECT_EQ(manager->getPresence(4), 2);
    manager->setPresence(12, 2); // no listener: stored all the same
    gx::extension::PresenceIndicator late(manager.get());
    late.setPlayerId(12);
    EXPECT_EQ(manager->getPresence(12), 2);
}

TEST_F(PresenceTest, WithoutASessionNothingIsEverSent)
{
    gx::GXObjectPtr<OutOfGamePresenceManager> offline;
    OutOfGamePresenceManager::create(offline, nullptr);
    const std::size_t before = settled(kRegister).size();
    Recorder a;
    offline->addListener(3, &a);
    offline->flushRegistrations();
    // With no session the registration stays pending after the flush instead of being lost.
    EXPECT_EQ(offline->getPending().size(), 1u);
    offline->stop();
    EXPECT_EQ(settled(kRegister).size(), before);
}

// The in-game manager maps the game's seats to players, in the lists' order.
class SeatsPresence : public InGamePresenceManager {
public:
    std::int64_t getGameId() const override { return gameId; }
    // Seat 0 is player 100 and seat 1 is player 101.
    int getPlayerId(int index) const override { return 100 + index; }
    std::int64_t gameId = 0;
};

TEST(InGamePresence, UpdatesMapSeatsAndTheLastListWins)
{
    auto manager = gx::GXObjectPtr<SeatsPresence>::adopt(new SeatsPresence());
    Recorder r;
    manager->addListener(100, &r);
    manager->onPresenceUpdate({0}, {}, {});
    EXPECT_TRUE(r.seen.empty()) << "no game id: nothing changes";
    manager->gameId = 5;
    // The lists are applied in order as states 2, 1 and 3. Seat 0 is in the first and third, so
    // player 100 is reported as 2 and then 3; seat 1 is in the first and second, so player 101
    // ends at 1, which is stored although nobody listens to it.
    manager->onPresenceUpdate({0, 1}, {1}, {0});
    EXPECT_EQ(r.seen, (std::vector<std::pair<int, int>>{{100, 2}, {100, 3}}));
    EXPECT_EQ(manager->getPresence(101), 1);
}

} // namespace

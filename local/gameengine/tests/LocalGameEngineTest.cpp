// The local-network game engine over services that relay in this process:
// whole games, the checks made on received packets, and the seat rules.
#include "testsupport/KeepEngineProvider.h"
#include "FakeLocalService.h"
#include "LocalGameDriver.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameEvent.h"

#include <testsupport/Processes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <pthread.h>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"
#include "localGame.pb.h"

using namespace kvdm;
using namespace localengine_test;

namespace {

using Bytes = std::vector<uint8_t>;

pb::KV2LocalPacket parsePacket(const Bytes& bytes)
{
    pb::KV2LocalPacket packet;
    EXPECT_TRUE(packet.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return packet;
}

Bytes toBytes(const google::protobuf::MessageLite& message)
{
    const std::string s = message.SerializeAsString();
    return Bytes(s.begin(), s.end());
}

// Three devices whose services relay every packet to the two others when pumped.
struct FakeTable {
    std::vector<std::unique_ptr<FakeLocalService>> services;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<size_t> taken;
    std::vector<std::deque<std::pair<Bytes, uint32_t>>> inbox;
    // Devices whose client sends no index: the host relays 0 for each of their packets.
    std::set<size_t> indexless;

    explicit FakeTable(int players, int32_t seed = 7, std::vector<int> present = {})
    {
        std::vector<std::string> names;
        for (int i = 0; i < players; ++i)
            names.push_back("Player " + std::to_string(i + 1));
        auto options = makeLocalGameOptions(players, seed);
        const Bytes optionBytes = options->serialize();
        if (present.empty())
            for (int i = 0; i < players; ++i)
                present.push_back(i);
        for (int i = 0; i < players; ++i) {
            services.push_back(std::make_unique<FakeLocalService>(names, i, i == 0));
            devices.push_back(std::make_unique<Device>());
            taken.push_back(0);
            inbox.emplace_back();
        }
        for (int i : present)
            devices[i]->setUp(services[i].get(), i, GameOptions::createFromSerialized(optionBytes),
                              0x1234u + static_cast<uint32_t>(i) * 77u + static_cast<uint32_t>(seed));
    }

    Bytes lastCommit;
    size_t lastCommitSender = 0;

    // Moves every new packet to the other devices' inboxes, then hands each
    // inbox to its receiver, in order.
    void pump()
    {
        for (size_t i = 0; i < services.size(); ++i) {
            // Indexes first: every packet they count is in the later list of packets.
            const auto indexes = services[i]->sentIndexes();
            auto sent = services[i]->sent();
            for (; taken[i] < indexes.size(); ++taken[i]) {
                if (parsePacket(sent[taken[i]]).has_commit()) {
                    lastCommit = sent[taken[i]];
                    lastCommitSender = i;
                }
                const uint32_t index = indexless.count(i) ? 0 : indexes[taken[i]];
                for (size_t j = 0; j < services.size(); ++j)
                    if (j != i && devices[j]->engine)
                        inbox[j].emplace_back(sent[taken[i]], index);
            }
        }
        for (size_t j = 0; j < services.size(); ++j)
            while (!inbox[j].empty() && services[j]->deliver(inbox[j].front().first, inbox[j].front().second))
                inbox[j].pop_front();
    }

    std::vector<Device*> all()
    {
        std::vector<Device*> out;
        for (auto& d : devices)
            if (d->engine)
                out.push_back(d.get());
        return out;
    }
};

} // namespace

TEST(LocalGameEngineTest, ThreeDevicesPlayAWholeGameInProcess)
{
    for (int32_t seed : {3, 11}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        FakeTable table(3, seed);
        for (size_t i = 1; i < table.devices.size(); ++i)
            table.devices[i]->engine->requestInitialState();
        table.devices[0]->game->start();
        const std::string problem = playToEnd(
            table.all(), [&] { table.pump(); }, 60000ms);
        ASSERT_EQ(problem, "");
        expectSameEnd(table.all());
        for (auto& d : table.devices)
            EXPECT_GT(d->actions, 0) << "every seat played";
        EXPECT_EQ(table.services[0]->gameOverCalls(), 1) << "the host's game is marked ended once";
        // The host keeps the last commit for devices that join or resume.
        pb::KV2Commit last;
        const Bytes kept = table.services[0]->state();
        ASSERT_TRUE(last.ParseFromArray(kept.data(), static_cast<int>(kept.size())));
        EXPECT_GT(last.client_replay().action_size(), 0);
    }
}

// Two devices play until the acting one could move the other seat's token
// into its own hand under the destination test alone. That move, asked of
// the game object or sent straight to the engine, is refused with the
// ignored code; nothing reaches the other device and nothing changes; then
// both play on to the same end.
TEST(LocalGameEngineTest, TakingTheOtherDevicesTokensIsRefusedAndNothingIsSent)
{
    FakeTable table(2, 14);
    table.devices[1]->engine->requestInitialState();
    table.devices[0]->game->start();
    Device* thief = nullptr;
    std::optional<ForbiddenTake> take;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int actions = 0; !take && actions < 3000 && std::chrono::steady_clock::now() < deadline;) {
        table.pump();
        bool progressed = false;
        for (Device* d : table.all())
            while (d->game->processNextEvent())
                progressed = true;
        for (Device* d : table.all()) {
            if (!d->myTurn || d->ended() || take)
                continue;
            for (const ForbiddenTake& f : forbiddenTakes(d->game->getGameState()))
                if (f.ownerSeat != d->seat && !take) {
                    take = f;
                    thief = d;
                }
            if (take)
                break;
            d->myTurn = false;
            ASSERT_TRUE(RandomPlayDriver::playOneAction(*d->game, *d->random)) << "seat " << d->seat;
            ++actions;
            progressed = true;
        }
        if (!progressed)
            std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(take) << "the other seat's tokens were never within reach";
    Device* other = table.devices[thief->seat == 0 ? 1 : 0].get();
    // The other device first shows everything played so far.
    ASSERT_TRUE(waitFor(
        [&] {
            table.pump();
            while (other->game->processNextEvent()) {}
            return stateOf(*other->game) == stateOf(*thief->game);
        },
        30000ms));
    const unsigned seat = static_cast<unsigned>(thief->seat);
    const size_t sentBefore = table.services[seat]->sent().size();
    const int replayBefore = thief->engine->snapshot().replayActions;
    pb::GameState rulesBefore;
    thief->engine->exportGameState(&rulesBefore);
    const std::string shownBefore = stateOf(*thief->game);
    const std::string otherBefore = stateOf(*other->game);

    EXPECT_FALSE(thief->game->canRedeployToken(take->token, take->to));
    EXPECT_THROW(thief->game->redeployToken(take->token, take->to), VRN::Exception);
    std::unique_ptr<GameEventToServer> event;
    ActionEncoder::redeployToken([&event](std::unique_ptr<GameEventToServer> e, unsigned) { event = std::move(e); },
                                 *take->token, take->to, seat);
    thief->myTurn = false;
    thief->engine->sendEventToServer(std::move(event), seat);
    ASSERT_TRUE(waitFor([&] { return !thief->errorList().empty(); }, 30000ms));
    EXPECT_EQ(thief->errorList().front(), make_error_code(kIgnored));
    // The player is told again that it is their turn.
    ASSERT_TRUE(waitFor(
        [&] {
            while (thief->game->processNextEvent()) {}
            return thief->myTurn;
        },
        30000ms));
    table.pump();
    while (other->game->processNextEvent()) {}
    EXPECT_EQ(table.services[seat]->sent().size(), sentBefore) << "nothing reaches the other device";
    EXPECT_EQ(thief->engine->snapshot().replayActions, replayBefore);
    pb::GameState rulesAfter;
    thief->engine->exportGameState(&rulesAfter);
    EXPECT_EQ(comparableExport(rulesAfter), comparableExport(rulesBefore));
    EXPECT_EQ(stateOf(*thief->game), shownBefore);
    EXPECT_EQ(stateOf(*other->game), otherBefore);

    {
        std::lock_guard<std::mutex> lock(thief->errorMutex);
        thief->errors.clear();
    }
    ASSERT_EQ(playToEnd(
                  table.all(), [&] { table.pump(); }, 60000ms),
              "");
    expectSameEnd(table.all());
}

TEST(LocalGameEngineTest, ResumedDeviceRebuildsTheGameFromTheLastCommit)
{
    FakeTable table(3, 5);
    for (size_t i = 1; i < table.devices.size(); ++i)
        table.devices[i]->engine->requestInitialState();
    table.devices[0]->game->start();
    // Part of a game, then every packet delivered and every event shown.
    EXPECT_EQ(playToEnd(
                  table.all(), [&] { table.pump(); }, 60000ms, 40),
              "no outcome after 40 actions");
    for (int round = 0; round < 50; ++round) {
        table.pump();
        for (Device* d : table.all()) {
            d->engine->snapshot();
            while (d->game->processNextEvent()) {}
        }
    }
    ASSERT_EQ(stateOf(*table.devices[0]->game), stateOf(*table.devices[1]->game));

    // A fresh device for seat 1 loads what the host kept and shows the same game.
    FakeLocalService service({"Player 1", "Player 2", "Player 3"}, 1, false);
    Device late;
    late.setUp(&service, 1, makeLocalGameOptions(3, 5), 99);
    late.engine->loadCommittedState(table.services[0]->state());
    while (late.game->processNextEvent()) {}
    EXPECT_EQ(stateOf(*late.game), stateOf(*table.devices[1]->game));
    EXPECT_TRUE(late.errorList().empty());
    EXPECT_TRUE(late.engine->snapshot().hasRules);

    // A state that does not parse is refused and loads nothing.
    FakeLocalService other({"Player 1", "Player 2", "Player 3"}, 2, false);
    Device broken;
    broken.setUp(&other, 2, makeLocalGameOptions(3, 5), 98);
    EXPECT_THROW(broken.engine->loadCommittedState(Bytes{1, 2, 3}), std::system_error);
    EXPECT_FALSE(broken.engine->snapshot().hasRules);
    EXPECT_EQ(broken.game->queuedEventCount(), 0u);
}

// The host quit and came back from its save, older than the game its
// player went on to see: the player puts its game back at the host's
// commit, and both play on to the same end (the moves made since the save
// are made again).
TEST(LocalGameEngineTest, APlayerResyncedToTheHostsOlderCommitPlaysOnToTheSameEnd)
{
    FakeTable table(2, 5);
    table.devices[1]->engine->requestInitialState();
    table.devices[0]->game->start();
    EXPECT_EQ(playToEnd(
                  table.all(), [&] { table.pump(); }, 60000ms, 12),
              "no outcome after 12 actions");
    const Bytes saved = table.services[0]->state();
    EXPECT_EQ(playToEnd(
                  table.all(), [&] { table.pump(); }, 60000ms, 12),
              "no outcome after 12 actions");
    // Every packet delivered and every event shown (the snapshot waits for queued work).
    for (int round = 0; round < 20; ++round) {
        table.pump();
        for (Device* d : table.all()) {
            d->engine->snapshot();
            while (d->game->processNextEvent()) {}
        }
    }
    ASSERT_GT(table.devices[1]->engine->snapshot().replayActions, 0);
    ASSERT_NE(table.devices[1]->engine->committedState(), saved) << "the player saw more than the save holds";

    // The host's program starts again and loads its save.
    table.devices[0] = std::make_unique<Device>();
    table.devices[0]->setUp(table.services[0].get(), 0, makeLocalGameOptions(2, 5), 4242);
    table.inbox[0].clear();
    table.devices[0]->engine->loadCommittedState(saved);
    table.devices[0]->engine->listenToService();
    table.devices[1]->myTurn = false; // a turn it may have been told of belongs to the game dropped
    table.devices[1]->engine->resync(saved);
    const auto host = table.devices[0]->engine->snapshot(), player = table.devices[1]->engine->snapshot();
    EXPECT_EQ(player.committedBytes, saved);
    EXPECT_EQ(player.packetIndex, host.packetIndex);
    EXPECT_EQ(player.actingSeat, host.actingSeat);
    EXPECT_EQ(player.replayActions, host.replayActions);
    const std::string problem = playToEnd(
        table.all(), [&] { table.pump(); }, 60000ms);
    ASSERT_EQ(problem, "");
    expectSameEnd(table.all());
}

namespace {

// Every packet delivered and every event shown (the snapshot waits for queued work).
void settle(FakeTable& table)
{
    for (int round = 0; round < 20; ++round) {
        table.pump();
        for (Device* d : table.all()) {
            d->engine->snapshot();
            while (d->game->processNextEvent()) {}
        }
    }
}

// Plays, both seats, until the seat is told to act.
::testing::AssertionResult playUntilTheTurnOf(FakeTable& table, Device& seat)
{
    for (int step = 0; step < 400; ++step) {
        settle(table);
        if (seat.myTurn)
            return ::testing::AssertionSuccess();
        for (Device* d : table.all())
            if (d->myTurn) {
                d->myTurn = false;
                if (!RandomPlayDriver::playOneAction(*d->game, *d->random))
                    return ::testing::AssertionFailure() << "seat " << d->seat << " has no legal action";
            }
    }
    return ::testing::AssertionFailure() << "seat " << seat.seat << " never got the turn";
}

// One action of the device, and the number of packets its service had sent before it.
size_t actOnce(FakeTable& table, size_t device)
{
    Device& d = *table.devices[device];
    const size_t before = table.services[device]->sent().size();
    d.myTurn = false;
    EXPECT_TRUE(RandomPlayDriver::playOneAction(*d.game, *d.random));
    // A batch and its commit.
    EXPECT_TRUE(waitFor([&] { return table.services[device]->sentIndexes().size() >= before + 2; }));
    return before;
}

// The program of seat 1 is killed and started again: a fresh device whose
// service hands it the state the host keeps, as the host's welcome does.
void rejoinSeat1(FakeTable& table, uint32_t seed)
{
    table.devices[1] = std::make_unique<Device>();
    table.inbox[1].clear();
    table.services[1]->setStoredState(table.services[0]->state());
    table.devices[1]->setUp(table.services[1].get(), 1, makeLocalGameOptions(2, 5), seed);
    table.devices[1]->engine->requestInitialState();
}

} // namespace

// The host moves while its player's program is being started again; the
// state the host hands the returning device already holds that move, and
// the move's batch and commit still reach the device afterwards. The
// device passes them over: it counts and shows the move once, and both
// play on to the same end.
TEST(LocalGameEngineTest, ARejoiningDevicePassesOverThePacketsItsStateAlreadyHolds)
{
    FakeTable table(2, 5);
    table.devices[1]->engine->requestInitialState();
    table.devices[0]->game->start();
    ASSERT_TRUE(playUntilTheTurnOf(table, *table.devices[0]));
    table.devices[1] = std::make_unique<Device>();
    table.inbox[1].clear();

    const size_t inFlight = actOnce(table, 0);
    rejoinSeat1(table, 77);
    // The move's packets, sent before the device took the state, arrive after it.
    table.taken[0] = inFlight;
    settle(table);
    const auto host = table.devices[0]->engine->snapshot(), player = table.devices[1]->engine->snapshot();
    EXPECT_TRUE(table.devices[1]->errorList().empty()) << table.devices[1]->errorList().front().message();
    EXPECT_EQ(player.packetIndex, host.packetIndex);
    EXPECT_EQ(player.committedBytes, host.committedBytes);
    EXPECT_EQ(stateOf(*table.devices[1]->game), stateOf(*table.devices[0]->game));
    const std::string problem = playToEnd(
        table.all(), [&] { table.pump(); }, 60000ms);
    ASSERT_EQ(problem, "");
    expectSameEnd(table.all());
}

// The guest's program is killed in the middle of its turn: its batch reached
// the host, the commit that followed never did. It comes back, takes the
// host's last commit and plays its turn again from there; the host, which
// had counted and shown the lost batch, goes back to that commit too, and
// both play on to the same end.
TEST(LocalGameEngineTest, AHostThatCountedALostBatchGoesBackToItsCommitWhenThePlayerPlaysOnFromIt)
{
    FakeTable table(2, 5);
    table.devices[1]->engine->requestInitialState();
    table.devices[0]->game->start();
    ASSERT_TRUE(playUntilTheTurnOf(table, *table.devices[1]));

    const size_t lost = actOnce(table, 1);
    const auto indexes = table.services[1]->sentIndexes();
    ASSERT_TRUE(table.services[0]->deliver(table.services[1]->sent()[lost], indexes[lost]));
    const uint32_t counted = table.devices[0]->engine->snapshot().packetIndex;
    ASSERT_EQ(counted, indexes[lost] + 1) << "the host counted the batch";
    table.taken[1] = indexes.size(); // the commit never leaves
    rejoinSeat1(table, 78);
    settle(table);
    ASSERT_EQ(table.devices[1]->engine->snapshot().packetIndex, indexes[lost]);

    const std::string problem = playToEnd(
        table.all(), [&] { table.pump(); }, 60000ms);
    ASSERT_EQ(problem, "");
    expectSameEnd(table.all());
}

// A peer whose client sends no index with its packets (its host relays 0
// for each of them) plays a whole game with this engine, as host and as
// joiner: its batches are shown as they come and its commits taken.
TEST(LocalGameEngineTest, APeerThatSendsNoIndexPlaysAWholeGameAsHostOrAsJoiner)
{
    for (size_t silent : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(silent == 0 ? "the host sends no index" : "the joiner sends no index");
        FakeTable table(2, 6);
        table.indexless = {silent};
        table.devices[1]->engine->requestInitialState();
        table.devices[0]->game->start();
        const std::string problem = playToEnd(
            table.all(), [&] { table.pump(); }, 60000ms);
        ASSERT_EQ(problem, "");
        expectSameEnd(table.all());
    }
}

// The joiner of a host that sends no index: the host's commit at
// next_reaction_index 1 (as the host's welcome hands it), then a batch
// without index, then the commit at next_reaction_index 2. The batch's
// events are shown and the second commit is taken.
TEST(LocalGameEngineTest, ABatchWithoutIndexBetweenTwoCommitsIsShownAndTheNextCommitTaken)
{
    FakeTable table(2, 5);
    Device& host = *table.devices[0];
    Device& joiner = *table.devices[1];
    host.game->start();
    while (host.game->processNextEvent()) {}
    ASSERT_TRUE(host.myTurn);
    actOnce(table, 0);
    while (host.game->processNextEvent()) {}
    // The host's packets: its start (two batches, a commit), then its move (a batch, a commit).
    const auto sent = table.services[0]->sent();
    ASSERT_EQ(sent.size(), 5u);
    pb::KV2Commit first = parsePacket(sent[2]).commit(), second = parsePacket(sent[4]).commit();
    const Bytes batch = sent[3];
    ASSERT_TRUE(parsePacket(batch).has_multicast());
    ASSERT_GT(parsePacket(batch).multicast().events().event_size(), 0);
    first.set_next_reaction_index(1);
    second.set_next_reaction_index(2);
    pb::KV2LocalPacket secondPacket;
    *secondPacket.mutable_commit() = second;

    table.services[1]->setStoredState(toBytes(first));
    joiner.engine->requestInitialState();
    ASSERT_EQ(joiner.engine->snapshot().packetIndex, 1u);
    ASSERT_TRUE(table.services[1]->deliver(batch, 0));
    ASSERT_TRUE(waitFor([&] { return joiner.engine->snapshot().packetIndex == 2u; })) << "the batch was passed over";
    ASSERT_TRUE(table.services[1]->deliver(toBytes(secondPacket), 0));
    ASSERT_TRUE(waitFor([&] { return joiner.engine->snapshot().committedBytes == toBytes(second); }))
        << "the commit was not taken";
    while (joiner.game->processNextEvent()) {}
    EXPECT_TRUE(joiner.errorList().empty()) << joiner.errorList().front().message();
    EXPECT_EQ(joiner.engine->snapshot().packetIndex, 2u);
    EXPECT_EQ(stateOf(*joiner.game), stateOf(*host.game)) << "the batch's events are shown";
}

TEST(LocalGameEngineTest, CommitsThatRewriteTheGamesHistoryAreRefused)
{
    FakeTable table(3, 8);
    for (size_t i = 1; i < table.devices.size(); ++i)
        table.devices[i]->engine->requestInitialState();
    table.devices[0]->game->start();
    EXPECT_EQ(playToEnd(
                  table.all(), [&] { table.pump(); }, 60000ms, 12),
              "no outcome after 12 actions");
    for (int round = 0; round < 50; ++round) {
        table.pump();
        for (Device* d : table.all())
            d->engine->snapshot();
    }
    // A device that neither sent the last commit nor acts now.
    pb::KV2Commit genuine = parsePacket(table.lastCommit).commit();
    Device* witness = nullptr;
    for (size_t i = 0; i < table.devices.size(); ++i)
        if (i != table.lastCommitSender && static_cast<int>(i) != static_cast<int>(genuine.next_player()))
            witness = table.devices[i].get();
    ASSERT_NE(witness, nullptr);
    ASSERT_GT(genuine.client_replay().action_size(), 1);
    const auto before = witness->engine->snapshot();

    const std::vector<std::function<void(pb::KV2Commit&)>> tamper = {
        [](pb::KV2Commit& c) { c.mutable_client_replay()->set_seed(c.client_replay().seed() + 1); },
        [](pb::KV2Commit& c) { c.mutable_client_replay()->mutable_action()->RemoveLast(); },
        [](pb::KV2Commit& c) {
            auto* a = c.mutable_client_replay()->mutable_action(0);
            a->set_player_id((a->player_id() + 1) % 3);
        },
        [](pb::KV2Commit& c) { c.mutable_client_replay()->mutable_game_state()->set_turn(9); },
    };
    for (size_t k = 0; k < tamper.size(); ++k) {
        SCOPED_TRACE("change " + std::to_string(k));
        pb::KV2Commit c = genuine;
        c.set_next_reaction_index(before.packetIndex);
        tamper[k](c);
        pb::KV2LocalPacket packet;
        *packet.mutable_commit() = c;
        try {
            witness->engine->handlePacket(toBytes(packet));
            ADD_FAILURE() << "accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), make_error_code(kGameDataCorrupted)) << e.what();
        }
        const auto after = witness->engine->snapshot();
        EXPECT_EQ(after.committedBytes, before.committedBytes);
        EXPECT_EQ(after.replayActions, before.replayActions);
        EXPECT_EQ(after.actingSeat, before.actingSeat);
    }
    // The same commit unchanged still fits.
    genuine.set_next_reaction_index(before.packetIndex);
    pb::KV2LocalPacket packet;
    *packet.mutable_commit() = genuine;
    EXPECT_NO_THROW(witness->engine->handlePacket(toBytes(packet)));
}

// A guest that has seen the start of a game, and the host's first commit.
struct RefusalFixture : ::testing::Test {
    FakeTable table{3, 9};
    Device* host = nullptr;
    Device* guest = nullptr;
    Bytes commitPacket;

    void SetUp() override
    {
        host = table.devices[0].get();
        guest = table.devices[1].get();
        guest->engine->listenToService();
        host->game->start();
        auto sent = table.services[0]->sent();
        ASSERT_GE(sent.size(), 3u);
        commitPacket = sent.back();
        ASSERT_TRUE(parsePacket(commitPacket).has_commit());
        // Everything but the commit reaches the guest.
        for (size_t i = 0; i + 1 < sent.size(); ++i)
            guest->engine->handlePacket(sent[i]);
        while (guest->game->processNextEvent()) {}
    }

    pb::KV2Commit commit() { return parsePacket(commitPacket).commit(); }
    Bytes wrap(const pb::KV2Commit& c)
    {
        pb::KV2LocalPacket packet;
        *packet.mutable_commit() = c;
        return toBytes(packet);
    }
};

TEST_F(RefusalFixture, BadCommitsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<Bytes(RefusalFixture&)> make;
        int code;
    };
    const std::vector<Case> cases = {
        {"garbage",
         [](RefusalFixture&) {
             return Bytes{0xff, 0xff, 0xff, 0x01};
         },
         kGameDataCorrupted},
        {"next seat beyond the table",
         [](RefusalFixture& f) {
             auto c = f.commit();
             c.set_next_player(7);
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"packet count out of step",
         [](RefusalFixture& f) {
             auto c = f.commit();
             c.set_next_reaction_index(c.next_reaction_index() + 1);
             return f.wrap(c);
         },
         kMessageOutOfBand},
        {"seat entry beyond the actions",
         [](RefusalFixture& f) {
             auto c = f.commit();
             c.mutable_client_replay()->set_player_last_action_index(1, 99);
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"seat entries missing",
         [](RefusalFixture& f) {
             auto c = f.commit();
             c.mutable_client_replay()->clear_player_last_action_index();
             c.set_next_player(1);
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"action of an unknown seat",
         [](RefusalFixture& f) {
             auto c = f.commit();
             auto* a = c.mutable_client_replay()->add_action();
             a->mutable_server_event()->set_eventid(EventId::FinishCurrentState);
             a->set_index(0);
             a->set_player_id(5);
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"seed wider than the generator",
         [](RefusalFixture& f) {
             auto c = f.commit();
             c.mutable_client_replay()->set_seed(uint64_t(1) << 40);
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"statistics for more players than the game",
         [](RefusalFixture& f) {
             auto c = f.commit();
             for (int i = 0; i < 5; ++i)
                 c.mutable_game_statistics()->add_player_statistics();
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"turn handed over with a replay the rules refuse",
         [](RefusalFixture& f) {
             // Seat 2 claims to have acted although seat 0 was to play.
             auto c = f.commit();
             auto* a = c.mutable_client_replay()->add_action();
             a->mutable_server_event()->set_eventid(EventId::FinishCurrentState);
             a->set_index(0);
             a->set_player_id(2);
             c.set_next_player(1);
             return f.wrap(c);
         },
         kGameDataCorrupted},
        {"wait for an unknown seat in a batch",
         [](RefusalFixture&) {
             pb::KV2LocalPacket p;
             auto* e = p.mutable_multicast()->mutable_events()->add_event();
             e->set_eventid(EventId::WaitingForPlayer);
             e->MutableExtension(pb::WaitingForPlayerEvent::extensionID)->set_player_id(9);
             return toBytes(p);
         },
         kGameDataCorrupted},
        {"event of an unknown kind in a batch",
         [](RefusalFixture&) {
             pb::KV2LocalPacket p;
             p.mutable_multicast()->mutable_events()->add_event()->set_eventid(99999);
             return toBytes(p);
         },
         kGameDataCorrupted},
    };

    const auto before = guest->engine->snapshot();
    const std::string stateBefore = stateOf(*guest->game);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            guest->engine->handlePacket(c.make(*this));
            ADD_FAILURE() << "accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), make_error_code(c.code)) << e.what();
        }
        const auto after = guest->engine->snapshot();
        EXPECT_EQ(after.packetIndex, before.packetIndex);
        EXPECT_EQ(after.actingSeat, before.actingSeat);
        EXPECT_EQ(after.hasRules, before.hasRules);
        EXPECT_EQ(after.replayActions, before.replayActions);
        EXPECT_EQ(after.committedBytes, before.committedBytes);
        EXPECT_EQ(guest->game->queuedEventCount(), 0u) << "nothing shown";
    }
    EXPECT_EQ(stateOf(*guest->game), stateBefore);

    // The genuine commit still fits afterwards.
    guest->engine->handlePacket(commitPacket);
    const Bytes genuine = toBytes(commit());
    EXPECT_EQ(guest->engine->snapshot().committedBytes, genuine);
    EXPECT_EQ(guest->engine->snapshot().actingSeat, 0);
}

TEST_F(RefusalFixture, RefusedPacketsFromTheServiceReachTheErrorListener)
{
    auto c = commit();
    c.set_next_player(42);
    ASSERT_TRUE(table.services[1]->deliver(wrap(c)));
    ASSERT_TRUE(waitFor([&] { return !guest->errorList().empty(); }));
    EXPECT_EQ(guest->errorList().front(), make_error_code(kGameDataCorrupted));
    // Still listening: the next packet is taken.
    EXPECT_TRUE(table.services[1]->deliver(commitPacket));
}

TEST_F(RefusalFixture, NobodyElseMaySpeakWhileThisDeviceActs)
{
    // The host acts for seat 0; a packet from anywhere is out of band.
    auto c = commit();
    EXPECT_EQ(host->engine->snapshot().actingSeat, 0);
    try {
        host->engine->handlePacket(wrap(c));
        ADD_FAILURE() << "accepted";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), make_error_code(kMessageOutOfBand));
    }
    EXPECT_TRUE(host->engine->snapshot().hasRules);
}

TEST_F(RefusalFixture, OnlyTheActingSeatsDeviceAppliesActions)
{
    guest->engine->handlePacket(commitPacket);
    const size_t sentBefore = table.services[1]->sent().size();
    // The guest's seat is not to act: its action goes nowhere.
    auto action = GameEventToServer::create(EventId::FinishCurrentState);
    guest->engine->sendEventToServer(std::move(action), 1);
    ASSERT_TRUE(waitFor([&] { return !guest->errorList().empty(); }));
    EXPECT_EQ(guest->errorList().front(), make_error_code(kNotYourTurn));
    EXPECT_EQ(table.services[1]->sent().size(), sentBefore);
    EXPECT_EQ(guest->engine->snapshot().replayActions, 0);
    // Nor may the acting device move another seat.
    auto other = GameEventToServer::create(EventId::FinishCurrentState);
    host->engine->sendEventToServer(std::move(other), 2);
    ASSERT_TRUE(waitFor([&] { return !host->errorList().empty(); }));
    EXPECT_EQ(host->errorList().front(), make_error_code(kNotYourTurn));
    EXPECT_EQ(host->engine->snapshot().replayActions, 0);
}

TEST_F(RefusalFixture, PacketsCountAndWaitsForTheLocalSeatStayHidden)
{
    const auto before = guest->engine->snapshot();
    // Every packet but the commit was a batch: one count each.
    EXPECT_EQ(before.packetIndex, table.services[0]->sent().size() - 1);
    guest->engine->handlePacket(commitPacket);
    EXPECT_EQ(guest->engine->snapshot().packetIndex, before.packetIndex) << "a commit does not count";
    // A wait for the guest's own seat from a peer is not shown; the outcome is,
    // and marks the game ended.
    pb::KV2LocalPacket p;
    auto* wait = p.mutable_multicast()->mutable_events()->add_event();
    wait->set_eventid(EventId::WaitingForPlayer);
    wait->MutableExtension(pb::WaitingForPlayerEvent::extensionID)->set_player_id(1);
    guest->engine->handlePacket(toBytes(p));
    EXPECT_EQ(guest->game->queuedEventCount(), 0u);
    EXPECT_EQ(guest->engine->snapshot().packetIndex, before.packetIndex + 1);
    pb::KV2LocalPacket q;
    auto* wait2 = q.mutable_multicast()->mutable_events()->add_event();
    wait2->set_eventid(EventId::WaitingForPlayer);
    wait2->MutableExtension(pb::WaitingForPlayerEvent::extensionID)->set_player_id(2);
    guest->engine->handlePacket(toBytes(q));
    EXPECT_EQ(guest->game->queuedEventCount(), 1u);
}

TEST(LocalGameEngineBasicsTest, SeatsStatisticsAndOwnership)
{
    FakeLocalService service({"A", "B"}, 0, true);
    auto engine = LocalGameEngine::create(&service);
    EXPECT_EQ(engine->getLocalSeats(), std::vector<int>{-3});
    engine->setLocalSeat(-1);
    EXPECT_TRUE(engine->getLocalSeats().empty());
    engine->setLocalSeat(1);
    EXPECT_EQ(engine->getLocalSeats(), std::vector<int>{1});
    int calls = 0;
    bool empty = false;
    engine->requestStatistics([&](const std::shared_ptr<GameStatistics>& s) {
        ++calls;
        empty = s == nullptr;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(empty);
    EXPECT_EQ(engine->getGameBoxOptions(), nullptr);
    EXPECT_FALSE(engine->isBotSeat(0));
    EXPECT_EQ(engine->getSeatUser(0), nullptr);
    EXPECT_EQ(engine->getSeatOfUser(nullptr), -1);
    EXPECT_TRUE(engine->isReadyForAction());
    pb::GameState state;
    engine->exportGameState(&state);
    EXPECT_EQ(state.ByteSizeLong(), 0u) << "no rules, nothing exported";
}

TEST(LocalGameEngineBasicsTest, SeatIndicesSkipAbsentPlayers)
{
    // Seats (A, none, B): the rules get players 0 and 1.
    FakeLocalService service({"A", "", "B"}, 0, true);
    Device device;
    device.setUp(&service, 0, makeLocalGameOptions(2, 4), 1);
    device.game->start();
    while (device.game->processNextEvent()) {}
    const auto& players = device.game->getGameState().players();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->name(), "A");
    EXPECT_EQ(players[1]->name(), "B");
}

TEST(LocalGameEngineBasicsTest, DestroyingTheEngineAppliesQueuedWork)
{
    FakeTable table(2, 21);
    Device* host = table.devices[0].get();
    host->game->start();
    while (host->game->processNextEvent()) {}
    ASSERT_TRUE(host->myTurn);
    const size_t sent = table.services[0]->sent().size();
    ASSERT_TRUE(kvdm::RandomPlayDriver::playOneAction(*host->game, *host->random));
    // Dropping the last owner at once still applies the queued action first.
    host->game->setEngine(nullptr);
    host->engine.reset();
    EXPECT_GT(table.services[0]->sent().size(), sent);
}

TEST(LocalGameEngineBasicsTest, RulesRunOnTheTaskThreadNamedLocalGameEngine)
{
    FakeLocalService service({"A", "B"}, 0, true);
    Device device;
    device.setUp(&service, 0, makeLocalGameOptions(2, 4), 1);
    std::mutex mutex;
    std::set<std::string> deliveredOn;
    std::weak_ptr<Game> weak = device.game;
    device.engine->setEventListener([&mutex, &deliveredOn, weak](std::unique_ptr<GameEventToClient> event) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            std::lock_guard<std::mutex> lock(mutex);
            deliveredOn.insert(name);
        }
        if (auto game = weak.lock())
            game->enqueueServerEvent(std::move(event));
    });
    const auto names = testsupport::threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "LocalGameEngine"), names.end());
    device.game->start();
    ASSERT_TRUE(waitFor([&] { return device.game->queuedEventCount() > 0; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(deliveredOn, std::set<std::string>{"LocalGameEngine"});
}

namespace {

// Notes how the factory's resume uses the service.
class ResumingService : public FakeLocalService {
public:
    using FakeLocalService::FakeLocalService;
    void resetService() override { calls.push_back("reset"); }
    void loadService(const Bytes& local, const Bytes& state) override
    {
        calls.push_back("load " + std::string(local.begin(), local.end()) + "/" +
                        std::string(state.begin(), state.end()));
    }
    std::vector<std::string> calls;
};

} // namespace

TEST(LocalGameEngineRegistrationTest, LocalGamesGetTheirEngineAndResumeThroughTheService)
{
    testsupport::KeepEngineProvider keep(PlayMode::LocalNetwork);
    GameEngineFactory::unregisterProvider(PlayMode::LocalNetwork);
    ResumingService service({"A", "B"}, 0, true);
    auto options = makeLocalGameOptions(2, 4);
    options->playMode = static_cast<int32_t>(PlayMode::LocalNetwork);
    pb::Game saved;
    options->toMessage(*saved.mutable_game_options());
    saved.set_opaque_local("local");
    saved.set_opaque_state("state");

    // Before the registration: no engine, and resuming rebuilds nothing.
    EXPECT_EQ(GameEngineFactory::createEngine(PlayMode::LocalNetwork, Game::create()), nullptr);
    EXPECT_FALSE(Game::createFromSavedGame(saved)->hasEngine());
    EXPECT_TRUE(service.calls.empty());

    registerLocalGameEngine(service);
    // The service takes the resumed game on; the game object gets no engine.
    EXPECT_FALSE(Game::createFromSavedGame(saved)->hasEngine());
    EXPECT_EQ(service.calls, (std::vector<std::string>{"reset", "load local/state"}));

    auto game = Game::create();
    auto engine = GameEngineFactory::createEngine(PlayMode::LocalNetwork, game);
    auto* local = dynamic_cast<LocalGameEngine*>(engine.get());
    ASSERT_NE(local, nullptr);
    local->setLocalSeat(0);
    game->setEngine(engine);
    game->setup(options);
    game->start();
    EXPECT_TRUE(waitFor([&] { return game->queuedEventCount() > 0; }));
    pb::Game record;
    game->saveState(&record);
    EXPECT_FALSE(record.has_game_state());
    EXPECT_EQ(record.game_options().play_mode(), 3);
}

// A local-network save is checked before it is offered without the service
// hearing of it: its service record must parse.
TEST(LocalGameEngineRegistrationTest, SavesAreCheckedWithoutTouchingTheService)
{
    testsupport::KeepEngineProvider keep(PlayMode::LocalNetwork);
    ResumingService service({"A", "B"}, 0, true);
    registerLocalGameEngine(service);
    auto options = makeLocalGameOptions(2, 4);
    options->playMode = static_cast<int32_t>(PlayMode::LocalNetwork);
    pb::Game saved;
    options->toMessage(*saved.mutable_game_options());
    com::vornhale::local::LocalService record;
    record.set_is_server(true);
    record.set_my_player_uuid("A");
    saved.set_opaque_local(record.SerializeAsString());
    saved.set_opaque_state("state");
    EXPECT_NO_THROW(Game::checkSavedGame(saved));

    for (const std::string& local : {std::string(), std::string("\xff\xff\xff damaged")}) {
        pb::Game damaged = saved;
        damaged.set_opaque_local(local);
        try {
            Game::checkSavedGame(damaged);
            ADD_FAILURE() << "service bytes \"" << local << "\" accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), make_error_code(kGameDataCorrupted));
        }
    }
    EXPECT_TRUE(service.calls.empty());
}

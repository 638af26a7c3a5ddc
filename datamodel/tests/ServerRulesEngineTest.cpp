// The authoritative rules: die faces, seeded rolls, and refused actions that
// change nothing.
#include "testsupport/RandomPlayDriver.h"
#include "kvdm/ServerRulesEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Token.h"

#include <gtest/gtest.h>

#include <system_error>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

// Builds a server that has its players and is already started, so a test can send it the first
// pick. The events from addPlayers and start are dropped here; the test that looks at them makes
// its own server. A caller that needs real token ids passes boxOut to share the box.
std::unique_ptr<ServerRulesEngine> startedServer(int players, uint32_t seed, std::shared_ptr<GameBox>* boxOut = nullptr)
{
    RandomPlayOptions o;
    o.players = players;
    o.seed = seed;
    auto options = RandomPlayDriver::makeOptions(o);
    auto box = GameBox::create(options);
    // The predicate says yes to whatever player it gets; the start test passes null in its place.
    auto server = std::make_unique<ServerRulesEngine>(box, [](const Player&) { return true; });
    std::vector<PlayerInfo> infos;
    for (int i = 0; i < players; ++i)
        infos.push_back(PlayerInfo{i, "P" + std::to_string(i)});
    server->addPlayers(infos);
    // Seeded before start, so that random draws made while starting come from this seed and a test
    // gets the same game again.
    server->setRandomSeed(seed);
    server->start();
    if (boxOut)
        *boxOut = box;
    return server;
}

// Turns the exported state into bytes, so that a before and after comparison covers whatever the
// message holds without listing its fields. Compare such strings within one run: protobuf does not
// promise the same bytes from another build.
std::string fullExport(ServerRulesEngine& server)
{
    pb::GameState m;
    server.gameState().exportTo(m);
    return m.SerializeAsString();
}

// Wraps an action id in an event; fill then writes the extension that belongs to that id. Without
// fill the event carries no extension, as for RollDie or the unknown id 999.
std::unique_ptr<GameEventToServer> action(int id, const std::function<void(pb::GameEvent&)>& fill = nullptr)
{
    auto e = GameEventToServer::create(id);
    if (fill)
        fill(*e->mutableMessage());
    return e;
}

// Gives 0 when the server takes the action and the error's value when it refuses it. An exception
// that is not a std::system_error goes through and fails the test.
int refusalCode(ServerRulesEngine& server, std::unique_ptr<GameEventToServer> a, int seat = -1)
{
    try {
        server.apply(std::move(a), seat);
    } catch (const std::system_error& e) {
        // Error values are plain numbers that can repeat between categories, so the category is
        // checked as well.
        EXPECT_EQ(&e.code().category(), &kv_category());
        return e.code().value();
    }
    return 0;
}

} // namespace

TEST(ServerRulesEngineTest, DieFacesAreThreeBlanksThenOneTwoThree)
{
    // The face depends on value % 6: remainders 0 to 2 are blank, and 3, 4 and 5 give 1, 2 and 3.
    // So 6 * 7 + 3 = 45 leaves 3 and shows 1. The largest 32-bit value also leaves 3, which would
    // go wrong if it were taken as a signed number.
    const struct {
        uint32_t value;
        int face;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6 * 7 + 3, 1}, {6 * 1000 + 5, 3}, {4294967295u, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ServerRulesEngine::dieFace(c.value), c.face) << c.value;
}

TEST(ServerRulesEngineTest, RollsTakeTheNextValueOfTheSeededGenerator)
{
    auto server = startedServer(3, 77);
    for (uint32_t s : {0u, 1u, 12345u, 4000000000u}) {
        server->setRandomSeed(s);
        // Unsigned arithmetic wraps at 2^32, which the seed 4000000000 needs. For s = 0 the value
        // is 1013904223, which leaves 1 when divided by 6, a blank.
        const uint32_t v = s * 1664525u + 1013904223u;
        EXPECT_EQ(server->rulesCore().dieProvider(), ServerRulesEngine::dieFace(v));
        // The value drawn becomes the new seed, so one roll advances the generator by one step. It
        // has to be read after the roll.
        EXPECT_EQ(server->getRandomSeed(), v);
    }
}

TEST(ServerRulesEngineTest, StartEmitsTheStateThenWaitsForTheFirstPlayer)
{
    RandomPlayOptions o;
    o.players = 2;
    auto box = GameBox::create(RandomPlayDriver::makeOptions(o));
    ServerRulesEngine server(box, nullptr);
    // Two players added in one call are announced by one event.
    auto added = server.addPlayers({{0, "A"}, {1, "B"}});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->eventId(), EventId::PlayersAdded);
    auto events = server.start();
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->eventId(), EventId::GameState);
    EXPECT_EQ(events[1]->eventId(), EventId::WaitingForPlayer);
    auto waiting = decodeWaitingForPlayer(*events[1]);
    EXPECT_EQ(waiting.second, PlayerActionType::PickCombo);
    EXPECT_EQ(server.gameState().pile().size(), 6u);
    for (const auto& p : server.gameState().players())
        EXPECT_EQ(p->getCoins(), 5);
}

TEST(ServerRulesEngineTest, RefusedActionsChangeNothing)
{
    std::shared_ptr<GameBox> box;
    auto server = startedServer(3, 5, &box);
    const int seat = server->gameState().currentPlayer()->seat();
    // Taken once for the whole table: the cases share one server, so a change left by one refusal
    // would show in the later ones too.
    const std::string before = fullExport(*server);
    // Refers to the combo in the row. Both picks below read its id while building their message,
    // before the accepted pick can take it out of the row.
    const auto& firstCombo = *server->gameState().pile().front();

    // The cases fall into three groups: kIgnored for a known action the current state does not
    // allow, kGameDataCorrupted for a message that names something unknown, and kNotYourTurn for a
    // good action from the wrong seat. The action comes from a function because a unique_ptr
    // cannot be moved out of a const table.
    const struct {
        const char* what;
        std::function<std::unique_ptr<GameEventToServer>()> make;
        int seat;
        int code;
    } cases[] = {
        {"finish while picking", [] { return action(EventId::FinishCurrentState); }, seat, kIgnored},
        {"roll without RollOrDecline", [] { return action(EventId::RollDie); }, seat, kIgnored},
        {"decline without a combo", [] { return action(EventId::PutInDecline); }, seat, kIgnored},
        {"region off the board",
         [&] {
             // The server is waiting for a pick, so an attack would be out of place anyway; the
             // code expected shows that the bad index is reported ahead of the wrong state.
             return action(EventId::AttackRegion, [&](pb::GameEvent& e) {
                 auto* x = e.MutableExtension(pb::AttackRegionEvent::extensionID);
                 // A real token id leaves the region index as the one bad value.
                 tokenIdToPb(box->tokens()[0]->id(), *x->mutable_main_token_id());
                 x->set_region_index(999);
             });
         },
         seat, kGameDataCorrupted},
        {"unknown token",
         [] {
             return action(EventId::AttackRegion, [](pb::GameEvent& e) {
                 auto* x = e.MutableExtension(pb::AttackRegionEvent::extensionID);
                 x->mutable_main_token_id()->set_token_type_id(250);
                 x->mutable_main_token_id()->set_index(3);
                 x->set_region_index(0);
             });
         },
         seat, kGameDataCorrupted},
        {"unknown combo",
         [] {
             return action(EventId::PickCombo, [](pb::GameEvent& e) {
                 auto* x = e.MutableExtension(pb::PickComboEvent::extensionID);
                 x->mutable_combo_id()->set_race_class_id(999);
                 x->mutable_combo_id()->set_power_class_id(999);
                 x->set_confirmed(true);
             });
         },
         seat, kGameDataCorrupted},
        {"hand of a seat that does not exist",
         [&] {
             return action(EventId::RedeployToken, [&](pb::GameEvent& e) {
                 auto* x = e.MutableExtension(pb::RedeployTokenEvent::extensionID);
                 tokenIdToPb(box->tokens()[0]->id(), *x->mutable_token_id());
                 // The game has seats 0 to 2.
                 x->mutable_destination()->set_player_hand_id(9);
             });
         },
         seat, kGameDataCorrupted},
        {"unknown power",
         [] {
             return action(EventId::CopyPower, [](pb::GameEvent& e) {
                 e.MutableExtension(pb::CopyPowerEvent::extensionID)->set_copied_power(777);
             });
         },
         seat, kGameDataCorrupted},
        {"unknown action id", [] { return action(999); }, seat, kGameDataCorrupted},
        {"legal pick from another seat",
         [&] {
             // The same message is accepted from the current seat at the end of the test, so the
             // seat is what gets it refused. The modulo wraps the neighbour of seat 2 round to
             // seat 0.
             return action(EventId::PickCombo, [&](pb::GameEvent& e) {
                 auto* x = e.MutableExtension(pb::PickComboEvent::extensionID);
                 firstCombo.comboId().toPb(*x->mutable_combo_id());
                 x->set_confirmed(true);
             });
         },
         (seat + 1) % 3, kNotYourTurn},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalCode(*server, c.make(), c.seat), c.code) << c.what;
        EXPECT_EQ(fullExport(*server), before) << c.what;
    }

    // The same pick from the right seat goes through.
    auto pick = action(EventId::PickCombo, [&](pb::GameEvent& e) {
        auto* x = e.MutableExtension(pb::PickComboEvent::extensionID);
        firstCombo.comboId().toPb(*x->mutable_combo_id());
        x->set_confirmed(true);
    });
    auto events = server->apply(std::move(pick), seat);
    ASSERT_FALSE(events.empty());
    // Checks the two ends of the list; what is sent in between is left open.
    EXPECT_EQ(events.front()->eventId(), EventId::ComboPicked);
    EXPECT_EQ(events.back()->eventId(), EventId::WaitingForPlayer);
    EXPECT_NE(fullExport(*server), before);
}

TEST(ServerRulesEngineTest, UnconfirmedPickOnlyAnnounces)
{
    auto server = startedServer(2, 3);
    const std::string before = fullExport(*server);
    const auto& combo = *server->gameState().pile()[1];
    // The encoder hands its event to the callback, which applies it to the server directly. A
    // failed ASSERT leaves just the lambda, so the state is still compared below.
    ActionEncoder::pickCombo(
        [&](std::unique_ptr<GameEventToServer> e, unsigned) {
            auto events = server->apply(std::move(e));
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0]->eventId(), EventId::ComboPicked);
            const auto& x = events[0]->message()->GetExtension(pb::ComboPickedEvent::extensionID);
            // No combo left the row, so there is no newcomer to announce.
            EXPECT_FALSE(x.has_new_available_combo_id());
            // Presence is tested apart from the value, since an absent field reads as its default
            // and could look like a plain false.
            EXPECT_TRUE(x.has_confirmed());
            EXPECT_FALSE(x.confirmed());
        },
        combo, false, 0);
    EXPECT_EQ(fullExport(*server), before);
}

TEST(ServerRulesEngineTest, IllegalActionExceptionKeepsTheAction)
{
    // An empty subclass is enough, as the test follows the pointer and not what the action does.
    struct Probe : Action {};
    IllegalActionException first(std::make_unique<Probe>(), PlayerActionType::Conquer);
    EXPECT_STREQ(first.what(), "illegal bot action");
    // Keeps the address without owning it, to show that the move hands over the same object and
    // not a copy.
    const Action* a = first.action();
    IllegalActionException moved(std::move(first));
    EXPECT_EQ(moved.action(), a);
    EXPECT_EQ(moved.actionType(), PlayerActionType::Conquer);
    EXPECT_EQ(first.action(), nullptr);
    EXPECT_STREQ(IllegalActionException().what(), "illegal");
}

TEST(ServerRulesEngineTest, RestoreTakesTheWholeStateOrNothing)
{
    auto played = startedServer(3, 14);
    // Move the game on a little: pick and finish until turn 2.
    for (int i = 0; i < 40 && played->gameState().turn() < 2; ++i) {
        GameState& g = played->gameState();
        std::unique_ptr<GameEventToServer> next;
        // Stores the encoded event instead of sending it, so that apply can be called inside the
        // try block.
        SendFunction keep = [&](std::unique_ptr<GameEventToServer> e, unsigned) { next = std::move(e); };
        if (g.playerState() == EPlayerState::PickCombo)
            ActionEncoder::pickCombo(keep, *g.pile()[0], true, 0);
        else
            ActionEncoder::finishCurrentState(keep, 0);
        try {
            played->apply(std::move(next));
        } catch (const std::system_error&) {
            break;
        }
    }
    // The loop gives up after 40 steps or on a refusal, so this check tells whether it got there.
    ASSERT_EQ(played->gameState().turn(), 2);
    pb::GameState message;
    played->gameState().exportTo(message);

    // Another seed gives this server a game of its own, so that a restore taken in part would
    // show.
    auto other = startedServer(3, 99);
    const std::string before = fullExport(*other);
    pb::GameState broken = message;
    // One region the board does not have, added behind the good entries: a restore that wrote as
    // it read would have changed something by then. It is tried first, while the target still
    // holds its own game.
    broken.add_region_states()->set_region_index(5000);
    EXPECT_THROW(other->restoreGameState(broken), std::system_error);
    EXPECT_EQ(fullExport(*other), before);

    other->restoreGameState(message);
    EXPECT_EQ(comparableExport(other->gameState()), comparableExport(message));
    EXPECT_NE(other->gameState().getStatistics(), nullptr);
    // A restored game must be able to go on, so it sends the same pair of events as start does.
    auto events = other->exportState();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->eventId(), EventId::GameState);
    EXPECT_EQ(events[1]->eventId(), EventId::WaitingForPlayer);
}

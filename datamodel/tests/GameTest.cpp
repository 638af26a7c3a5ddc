// The client game object: turn and legality guards with their messages, the
// action-in-progress flag, the event queue and the single-device engine.
#include "FakeEngine.h"
#include "kvdm/Game.h"
#include "testsupport/RandomPlayDriver.h"
#include "kvdm/ServerRulesEngine.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Notifications.h"

#include <VRN/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <typeinfo>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

using test::FakeEngine;

namespace {

// A game and a rules server joined by hand: the game sends into the FakeEngine, serve passes a
// recorded action to the server, and deliver feeds the server's events back into the game. The
// notification handler captures this, so a Table has to stay where it was built.
struct Table {
    std::shared_ptr<GameOptions> options;
    std::shared_ptr<GameBox> box;
    std::unique_ptr<ServerRulesEngine> server;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<Game> game = Game::create();
    std::vector<std::string> notifications;

    explicit Table(int first, std::vector<int> local = {0, 1, 2})
    {
        RandomPlayOptions o;
        o.players = 3;
        options = RandomPlayDriver::makeOptions(o);
        // Set before the box and server are built from these options, so that the server starts
        // with this seat to play.
        options->singleDevice()->firstPlayerIndex = first;
        box = GameBox::create(options);
        server = std::make_unique<ServerRulesEngine>(box, nullptr);
        engine->localSeats = std::move(local);
        game->setGameBox(box);
        game->setEngine(engine);
        game->setup(options);
        // Installed before the first events are delivered, so the notifications from addPlayers
        // and start are recorded too. Tests that count or index them have to allow for these.
        game->setNotificationHandler(
            [this](std::unique_ptr<VRN::Notification> n) { notifications.push_back(n->getName()); });
        deliver(server->addPlayers({{0, "A"}, {1, "B"}, {2, "C"}}));
        deliver(server->start());
    }

    void deliver(ServerRulesEngine::Events events)
    {
        for (auto& e : events)
            game->enqueueServerEvent(std::move(e));
        while (game->processNextEvent()) {}
    }

    // The recorded action goes to the server; its events come back.
    void serve(size_t index) { deliver(server->apply(GameEventToServer::copy(*engine->sent.at(index)))); }
};

// An empty result means that nothing was thrown, so comparing with a message also checks that
// there was a refusal. Exceptions of other types pass through and fail the test.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VRN::Exception& e) {
        return e.message();
    }
    return "";
}

} // namespace

TEST(GameTest, ActingForSomeoneElseIsRefused)
{
    Table t(2, {0});
    GameState& g = t.game->getGameState();
    ASSERT_EQ(t.game->currentPlayer()->seat(), 2);
    EXPECT_FALSE(t.game->isLocalPlayerTurn());
    EXPECT_EQ(messageOf([&] { t.game->pickCombo(*g.pile()[0], true); }), "It is NOT your turn to play, but player #2");
    EXPECT_EQ(messageOf([&] { t.game->finishCurrentState(); }), "It is NOT your turn to play, but player #2");
    EXPECT_TRUE(t.engine->sent.empty());
    // The turn check comes before the busy flag is set, so this refusal leaves the game ready. An
    // illegal action by the right player does set it, as the test of illegal actions shows.
    EXPECT_TRUE(t.game->isReadyForAction());
}

TEST(GameTest, SecondActionBeforeTheAnswerIsDroppedUntilWaitingForPlayer)
{
    Table t(0);
    GameState& g = t.game->getGameState();
    t.game->pickCombo(*g.pile()[0], true);
    EXPECT_FALSE(t.game->isReadyForAction());
    // The pick is dropped without an exception and without being sent: the busy flag from the
    // first one is still up. Sent stays at 1.
    t.game->pickCombo(*g.pile()[1], true);
    ASSERT_EQ(t.engine->sent.size(), 1u);
    EXPECT_EQ(t.engine->players[0], 0u);
    t.serve(0);
    EXPECT_TRUE(t.game->isReadyForAction());
    EXPECT_NE(g.playerState(), EPlayerState::PickCombo);
    // One WaitingForPlayer came from the start in the Table constructor, the other from the answer
    // to the pick. That second event is what clears the flag and lets the next action through.
    EXPECT_EQ(std::count(t.notifications.begin(), t.notifications.end(), NotificationNames::WaitingForPlayer), 2);
    t.game->finishCurrentState();
    EXPECT_EQ(t.engine->sent.size(), 2u);
}

TEST(GameTest, IllegalActionsThrowTheirMessagesAndStayBusy)
{
    Table t(0);
    GameState& g = t.game->getGameState();
    ASSERT_EQ(g.playerState(), EPlayerState::PickCombo);
    EXPECT_EQ(messageOf([&] { t.game->finishCurrentState(); }),
              "Finishing this state is an illegal action. Please check canFinishCurrentState first.");
    // The flag is raised before the legality check, so a throw leaves it up even though nothing
    // was sent.
    EXPECT_FALSE(t.game->isReadyForAction());
    // Paying and copying are forced through the busy flag and still checked.
    EXPECT_EQ(messageOf([&] { t.game->payCoins(1, Location()); }),
              "Paying coins is is an illegal action. Please check canPayCoins first.");
    EXPECT_EQ(messageOf([&] { t.game->copyPower(t.box->powers()[0]); }),
              "Copy Power is is an illegal action. Please check canCopyPower first.");
    EXPECT_TRUE(t.engine->sent.empty());
    t.deliver(t.server->waitingForPlayer());
    EXPECT_TRUE(t.game->isReadyForAction());

    const Token* token = t.box->tokens()[0];
    const Region* region = g.board().regionAt(0);
    const struct {
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {[&] { t.game->redeployToken(token, Location::makeRegion(region)); },
         "Redploying this token to this region is is an illegal action. Please check canRedeployToken first."},
        {[&] { t.game->attackRegion(token, region, nullptr); },
         "Attacking this region with this token is an illegal action. Please check canAttackRegion first."},
        {[&] { t.game->goInDecline(); },
         "Going into decline is is an illegal action. Please check canGoInDecline first."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(c.act), c.message);
        EXPECT_FALSE(t.game->isReadyForAction());
        // Without this the next case would be dropped by the busy flag before its legality check,
        // and messageOf would return an empty string.
        t.deliver(t.server->waitingForPlayer());
    }
    // An unaffordable pick: push every coin away first.
    g.player(0)->setCoins(0);
    EXPECT_EQ(messageOf([&] { t.game->pickCombo(*g.pile()[5], true); }),
              "Picking this combo is is an illegal action. Please check canPickCombo first.");
    EXPECT_TRUE(t.engine->sent.empty());
}

TEST(GameTest, EventQueueAppliesInArrivalOrder)
{
    Table t(1);
    EXPECT_FALSE(t.game->processNextEvent());
    t.notifications.clear();
    for (auto& e : t.server->waitingForPlayer())
        t.game->enqueueServerEvent(std::move(e));
    // An id without a handler takes its place in the queue and counts as applied, but gives no
    // notification. That is how four events lead to three notifications.
    t.game->enqueueServerEvent(GameEventToClient::create(EventId::EndCopyPhase + 1000));
    for (auto& e : t.server->exportState())
        t.game->enqueueServerEvent(std::move(e));
    EXPECT_EQ(t.game->queuedEventCount(), 4u);
    int applied = 0;
    while (t.game->processNextEvent())
        ++applied;
    EXPECT_EQ(applied, 4);
    ASSERT_EQ(t.notifications.size(), 3u);
    EXPECT_EQ(t.notifications[0], NotificationNames::WaitingForPlayer);
    EXPECT_EQ(t.notifications[1], NotificationNames::FullGameStateChanged);
    EXPECT_EQ(t.notifications[2], NotificationNames::WaitingForPlayer);
}

TEST(GameTest, MalformedEventReachesTheErrorHandlerAndChangesNothing)
{
    Table t(0);
    std::vector<std::error_code> errors;
    t.game->setErrorHandler([&](std::error_code c) { errors.push_back(c); });
    std::string before = comparableExport(t.game->getGameState());
    auto bad = GameEventToClient::create(EventId::StartTurn);
    bad->mutableMessage()->MutableExtension(pb::StartTurnEvent::extensionID)->set_player_id(12);
    t.game->enqueueServerEvent(std::move(bad));
    // A refused event still counts as processed and leaves the queue. A false here would end a
    // loop such as the one in deliver, with later events still waiting.
    EXPECT_TRUE(t.game->processNextEvent());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], make_error_code(kGameDataCorrupted));
    EXPECT_EQ(comparableExport(t.game->getGameState()), before);
    // Calls the listener that the game gave to the engine, as a lost connection would. The error
    // ends up in the same handler as the one from the bad event.
    t.engine->errorListener(make_error_code(kServerDisconnected));
    EXPECT_EQ(errors.size(), 2u);
}

TEST(GameTest, StatisticsFallBackToTheReplica)
{
    Table t(0);
    auto replica = GameStatistics::create(3, nullptr);
    t.game->getGameState().setStatistics(replica);
    std::shared_ptr<GameStatistics> answer;
    int calls = 0;
    // FakeEngine brings no statistics of its own, so the answer comes from those in the game's
    // state. It is the same object, not a copy, and arrives before the call returns.
    t.game->requestStatistics([&](const std::shared_ptr<GameStatistics>& s) {
        answer = s;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, replica);
    t.game->requestStatistics(nullptr);
}

TEST(GameTest, LocalSeatsAreReadOnce)
{
    Table t(0, {0, 2});
    GameState& g = t.game->getGameState();
    EXPECT_TRUE(t.game->isLocalPlayer(*g.player(0)));
    EXPECT_FALSE(t.game->isLocalPlayer(*g.player(1)));
    t.engine->localSeats = {1};
    // Seat 2 is asked about for the first time after the engine's list has changed, yet still
    // counts as local. So the whole list was kept from before the change, not just the answers
    // already given.
    EXPECT_TRUE(t.game->isLocalPlayer(*g.player(2)));
    EXPECT_FALSE(t.game->isLocalPlayer(*g.player(1)));
}

TEST(GameTest, OnlyGameEnginesAreKept)
{
    // Derives from OpaqueEngine but not from GameEngine, so setEngine accepts it as an argument
    // and then does not keep it.
    struct NotAnEngine : OpaqueEngine {};
    auto game = Game::create();
    game->setEngine(std::make_shared<NotAnEngine>());
    EXPECT_FALSE(game->hasEngine());
    EXPECT_FALSE(game->processNextEvent());
}

namespace {
bool waitIdle(std::shared_ptr<Game>& game, SingleDeviceGameEngine& engine)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        while (game->processNextEvent()) {}
        // The order of the two reads matters: an idle engine has queued all its events, so a count
        // of 0 read afterwards is final. Read the other way, events could slip in between.
        if (engine.isIdle() && game->queuedEventCount() == 0)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline)
            return false;
        // Once idle, every event of the action is queued.
        if (game->queuedEventCount() == 0)
            engine.waitUntilIdle(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    }
}
} // namespace

TEST(SingleDeviceGameEngineTest, RefusedActionLetsThePlayerActAgain)
{
    RandomPlayOptions o;
    o.players = 3;
    auto options = RandomPlayDriver::makeOptions(o);
    auto game = Game::create();
    auto engine = std::make_shared<SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    std::vector<std::error_code> errors;
    game->setErrorHandler([&](std::error_code c) { errors.push_back(c); });
    EXPECT_EQ(engine->getLocalSeats(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(engine->isBotSeat(1));
    game->start();
    ASSERT_TRUE(waitIdle(game, *engine));
    ASSERT_TRUE(game->isReadyForAction());
    const int seat = game->currentPlayer()->seat();

    pb::GameState before;
    engine->exportGameState(&before);
    // The flag is set by a refused local call; the engine then refuses a
    // malformed and an illegal action sent straight to it.
    EXPECT_NE(messageOf([&] { game->payCoins(1, Location()); }), "");
    EXPECT_FALSE(game->isReadyForAction());
    auto bad = GameEventToServer::create(EventId::AttackRegion);
    bad->mutableMessage()->MutableExtension(pb::AttackRegionEvent::extensionID)->set_region_index(777);
    engine->sendEventToServer(std::move(bad), static_cast<unsigned>(seat));
    // This payload is well formed but finishing is not legal while a combo has to be picked, so it
    // is refused with kIgnored. The one before it fails in decoding, on region 777, with
    // kGameDataCorrupted. The errors arrive in the order of sending.
    engine->sendEventToServer(GameEventToServer::create(EventId::FinishCurrentState), static_cast<unsigned>(seat));
    ASSERT_TRUE(waitIdle(game, *engine));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], make_error_code(kGameDataCorrupted));
    EXPECT_EQ(errors[1], make_error_code(kIgnored));
    // A refusal changes no state but has to take the busy flag down, or the legal pick below would
    // be dropped.
    EXPECT_TRUE(game->isReadyForAction());
    pb::GameState after;
    engine->exportGameState(&after);
    EXPECT_EQ(comparableExport(before), comparableExport(after));

    // Then a legal action goes through.
    game->pickCombo(*game->getGameState().pile()[0], true);
    ASSERT_TRUE(waitIdle(game, *engine));
    EXPECT_NE(game->getGameState().playerState(), EPlayerState::PickCombo);
    pb::GameState server;
    engine->exportGameState(&server);
    EXPECT_EQ(comparableExport(server), comparableExport(game->getGameState()));
}

TEST(SingleDeviceGameEngineTest, StopsPromptlyWithQueuedActions)
{
    RandomPlayOptions o;
    o.players = 2;
    auto game = Game::create();
    auto engine = std::make_shared<SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(RandomPlayDriver::makeOptions(o));
    std::shared_ptr<GameStatistics> stats;
    int calls = 0;
    engine->requestStatistics([&](const std::shared_ptr<GameStatistics>& s) {
        stats = s;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_NE(stats, nullptr);
    for (int i = 0; i < 50; ++i)
        engine->sendEventToServer(GameEventToServer::create(EventId::FinishCurrentState), 0);
    auto t0 = std::chrono::steady_clock::now();
    // Both handles are dropped inside the timed span, with up to 50 unanswered actions behind
    // them, so the time the engine needs to shut down counts against the two seconds.
    game.reset();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(SingleDeviceGameEngineTest, SavingWaitsForTheQueuedActions)
{
    RandomPlayOptions o;
    o.players = 4;
    auto game = Game::create();
    auto engine = std::make_shared<SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(RandomPlayDriver::makeOptions(o));
    game->start();
    ASSERT_TRUE(waitIdle(game, *engine));
    const int seat = game->currentPlayer()->seat();
    // Nothing is pumped between the pick and the save, so the game's own state may lag behind. The
    // save shows the pick all the same because the engine supplies the state, after working off
    // what was sent.
    game->pickCombo(*game->getGameState().pile()[2], true);
    // The export runs on the worker after the pick, never beside it.
    pb::Game saved;
    game->saveState(&saved);
    ASSERT_TRUE(saved.has_game_state());
    ASSERT_TRUE(saved.has_game_options());
    EXPECT_EQ(saved.game_options().play_mode(), 1);
    EXPECT_NE(saved.game_state().state().state(), static_cast<int>(EPlayerState::PickCombo));
    // The seat starts with 5 coins, and the combo at index 2 costs one for each of the two passed
    // over, which leaves 3.
    EXPECT_EQ(saved.game_state().players(seat).coins_count(), 5 - 2);
    ASSERT_TRUE(waitIdle(game, *engine));
    EXPECT_EQ(comparableExport(saved.game_state()), comparableExport(game->getGameState()));
}

namespace {

// Both the check before a save is offered and the rebuild refuse the record
// in the documented form.
void expectRefusedAsCorrupted(const pb::Game& saved, const std::string& what)
{
    const struct {
        const char* step;
        std::function<void()> run;
    } steps[] = {{"check", [&] { Game::checkSavedGame(saved); }},
                 {"rebuild", [&] { Game::createFromSavedGame(saved); }}};
    for (const auto& step : steps) {
        // system_error derives from std::exception, so its handler comes first or it would never
        // be reached. VRN::Exception has a handler of its own so that its message can be reported.
        try {
            step.run();
            ADD_FAILURE() << what << " accepted by the " << step.step;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), make_error_code(kGameDataCorrupted)) << what << ", " << step.step;
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << " escaped the " << step.step << " as " << typeid(e).name() << ": " << e.what();
        } catch (const VRN::Exception& e) {
            ADD_FAILURE() << what << " escaped the " << step.step << " as the rules' refusal: " << e.message();
        }
    }
}

} // namespace

TEST(GameTest, SavedGamesWithoutAUsableStateAreRefused)
{
    RandomPlayOptions o;
    o.players = 3;
    pb::Game saved;
    RandomPlayDriver::makeOptions(o)->toMessage(*saved.mutable_game_options());
    // The saved record has options but no state, so the first case changes nothing. In the others
    // the mutable_game_state() call creates the state, which then holds the bad entry alone:
    // region 9999, or seat 40 in a game of three.
    const struct {
        const char* what;
        std::function<void(pb::Game&)> change;
    } cases[] = {
        {"no state", [](pb::Game&) {}},
        {"a region off the board",
         [](pb::Game& g) { g.mutable_game_state()->add_region_states()->set_region_index(9999); }},
        {"a seat beyond the players", [](pb::Game& g) { g.mutable_game_state()->add_players()->set_local_id(40); }},
    };
    for (const auto& c : cases) {
        pb::Game copy = saved;
        c.change(copy);
        expectRefusedAsCorrupted(copy, c.what);
    }
}

// A real save, damaged in its options: every one is refused in the documented
// form before any seat or box is set up from it, and the intact save resumes.
TEST(GameTest, SavedGamesWithDamagedOptionsAreRefused)
{
    RandomPlayOptions o;
    o.players = 3;
    auto game = Game::create();
    auto engine = std::make_shared<SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(RandomPlayDriver::makeOptions(o));
    game->start();
    ASSERT_TRUE(waitIdle(game, *engine));
    pb::Game saved;
    game->saveState(&saved);
    // Some of the damage below removes a last entry, and RemoveLast needs a list that is not
    // empty.
    ASSERT_EQ(saved.game_state().players_size(), 3);
    const struct {
        const char* what;
        std::function<void(pb::Game&)> change;
    } cases[] = {
        {"more named players than seats",
         [](pb::Game& g) {
             g.mutable_game_options()->mutable_single_device_game_options()->add_player_attributes()->set_name("D");
         }},
        {"fewer named players than seats",
         [](pb::Game& g) {
             g.mutable_game_options()->mutable_single_device_game_options()->mutable_player_attributes()->RemoveLast();
         }},
        {"a state with fewer players than the options",
         [](pb::Game& g) { g.mutable_game_state()->mutable_players()->RemoveLast(); }},
        {"an unknown game family", [](pb::Game& g) { g.mutable_game_options()->set_game_family_id("zz"); }},
        {"an expansion this program lacks",
         [](pb::Game& g) { g.mutable_game_options()->add_optional_component_pack_ids("kvdm::NoSuchComponentPack"); }},
        {"a player count no board has",
         [](pb::Game& g) {
             // The names and the state's players are filled up to nine as well, so the counts
             // agree with each other and the refusal cannot come from a mismatch between them.
             g.mutable_game_options()->set_nbr_players(9);
             auto* single = g.mutable_game_options()->mutable_single_device_game_options();
             while (single->player_attributes_size() < 9)
                 single->add_player_attributes();
             while (g.game_state().players_size() < 9)
                 g.mutable_game_state()->add_players()->set_local_id(g.game_state().players_size());
         }},
    };
    for (const auto& c : cases) {
        // Each case damages a copy of its own, so no damage carries over to the next case or to
        // the intact save used at the end.
        pb::Game copy = saved;
        c.change(copy);
        expectRefusedAsCorrupted(copy, c.what);
    }
    // The untouched save passes both steps, which shows that the refusals above come from the
    // damage and not from the record itself.
    EXPECT_NO_THROW(Game::checkSavedGame(saved));
    auto resumed = Game::createFromSavedGame(saved);
    ASSERT_TRUE(resumed->hasEngine());
    EXPECT_EQ(resumed->getGameState().players().size(), 3u);
}

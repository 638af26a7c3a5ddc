// Engines chosen by play mode, and the services later layers register: what
// holds with nothing registered and what a registration changes.
#include "testsupport/KeepEngineProvider.h"
#include "FakeEngine.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

// Options of a single-device game; seats with a type are computer players.
std::shared_ptr<GameOptions> makeOptions(std::vector<std::optional<int>> seats, const std::string& matchId = "m-1")
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    // The player count and the player list both come from seats, so they agree by construction.
    // {nullopt, 1, nullopt, 2} gives nbrPlayers 4, names "Player 1" to "Player 4", and bot types
    // on seats 1 and 3.
    options->nbrPlayers = static_cast<int32_t>(seats.size());
    options->seed = 11;
    options->playMode = static_cast<int32_t>(PlayMode::SingleDevice);
    options->matchId = matchId;
    SingleDeviceGameOptions::PlayerList players;
    for (size_t i = 0; i < seats.size(); ++i) {
        auto a = std::make_shared<SingleDeviceGameOptions::PlayerAttributes>();
        a->setName("Player " + std::to_string(i + 1));
        // This asks whether the optional holds a value, not what the value is, so a bot type of 0
        // would still be set. A human seat keeps its attributes as they were created.
        if (seats[i])
            a->setBotType(*seats[i]);
        players.push_back(a);
    }
    auto single = std::make_unique<SingleDeviceGameOptions>(players);
    single->firstPlayerIndex = 0;
    options->setSingleDeviceOptions(std::move(single));
    return options;
}

// Nothing else registers services in these tests: leave none behind.
struct ClearServices {
    // A destructor also runs when a failing ASSERT leaves the test early. The registrations
    // outlast a test while the lambdas in them refer to its locals, so one left behind would reach
    // into a dead stack frame from a later test.
    ~ClearServices()
    {
        GameServices::registerMainThreadRunner(nullptr);
        GameServices::registerMatchTracker(nullptr);
        registerBotHost(nullptr);
    }
};

// Applies the game's events on the calling thread while the engine works, and returns true once
// both are done. It gives up with false after about five seconds, so a stuck engine fails the test
// instead of hanging it.
bool waitUntilIdle(Game& game, SingleDeviceGameEngine& engine)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        while (game.processNextEvent()) {}
        // The engine is asked before the queue. The other way round, the engine could queue its
        // last events and turn idle between the two reads, and the function would return with
        // events still unapplied.
        if (engine.isIdle() && game.queuedEventCount() == 0)
            return true;
        const auto now = std::chrono::steady_clock::now();
        // Leaving here once the deadline has passed keeps deadline - now from being negative
        // below. At 1.2 seconds in, the wait is given up to 3800 ms.
        if (now > deadline)
            return false;
        // Once idle, every event of the action is queued.
        if (game.queuedEventCount() == 0)
            engine.waitUntilIdle(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    }
}

// A started single-device game's saved record.
pb::Game savedSingleDeviceGame()
{
    auto game = Game::create();
    auto engine = GameEngineFactory::createEngine(PlayMode::SingleDevice, game);
    auto* single = dynamic_cast<SingleDeviceGameEngine*>(engine.get());
    EXPECT_NE(single, nullptr);
    game->setEngine(engine);
    game->setup(makeOptions({std::nullopt, std::nullopt, std::nullopt}));
    game->start();
    EXPECT_TRUE(waitUntilIdle(*game, *single));
    pb::Game saved;
    game->saveState(&saved);
    return saved;
}

// A recording engine of one local seat whose exported state is at turn 9.
class BareEngine : public test::FakeEngine {
public:
    BareEngine() { localSeats = {0}; }
    // The base class exports nothing, so a 9 in a saved record shows that it came through this
    // override.
    void exportGameState(pb::GameState* state) override { state->set_turn(9); }
};

} // namespace

TEST(GameEngineFactoryTest, TheRulesLibraryProvidesOnlyTheSingleDeviceEngine)
{
    auto game = Game::create();
    EXPECT_NE(
        dynamic_cast<SingleDeviceGameEngine*>(GameEngineFactory::createEngine(PlayMode::SingleDevice, game).get()),
        nullptr);
    for (PlayMode mode : {PlayMode::Online, PlayMode::LocalNetwork, static_cast<PlayMode>(0), static_cast<PlayMode>(7)})
        EXPECT_EQ(GameEngineFactory::createEngine(mode, game), nullptr) << static_cast<int>(mode);
}

TEST(GameEngineFactoryTest, TheSavedPlayModeChoosesWhoRebuildsTheGame)
{
    testsupport::KeepEngineProvider keep(PlayMode::Online);
    auto options = makeOptions({std::nullopt, std::nullopt});
    options->playMode = static_cast<int32_t>(PlayMode::Online);
    pb::Game saved;
    options->toMessage(*saved.mutable_game_options());

    // No provider: the game comes back without an engine and nothing is asked.
    GameEngineFactory::unregisterProvider(PlayMode::Online);
    EXPECT_FALSE(GameEngineFactory::provider(PlayMode::Online).has_value());
    EXPECT_FALSE(Game::createFromSavedGame(saved)->hasEngine());

    std::vector<std::string> calls;
    auto provide = [&calls](const std::string& who) {
        GameEngineProvider provider;
        // who is captured by value because the parameter is a reference to a temporary that is
        // gone once provide returns. calls is captured by reference so that both providers write
        // to one log.
        provider.create = [&calls, who](const std::shared_ptr<Game>&) -> std::shared_ptr<GameEngine> {
            calls.push_back(who + " create");
            return std::make_shared<BareEngine>();
        };
        provider.resume = [&calls, who](const std::shared_ptr<Game>& game, const pb::Game&,
                                        const std::shared_ptr<GameOptions>& options) {
            calls.push_back(who + " resume " + std::to_string(options->playMode));
            // The resume callback goes back through the factory, which finds the same registration
            // and runs its create. That is why one rebuild logs two entries, resume first. The 2
            // in the log is the play mode read from the rebuilt options.
            game->setEngine(GameEngineFactory::createEngine(PlayMode::Online, game));
        };
        return provider;
    };
    GameEngineFactory::registerProvider(PlayMode::Online, provide("first"));
    GameEngineFactory::registerProvider(PlayMode::Online, provide("second")); // replaces the first
    auto game = Game::createFromSavedGame(saved);
    EXPECT_TRUE(game->hasEngine());
    EXPECT_EQ(calls, (std::vector<std::string>{"second resume 2", "second create"}));
}

TEST(GameEngineFactoryTest, AnEngineStateIsSavedOnlyWhenItsProviderClaimsIt)
{
    testsupport::KeepEngineProvider keep(PlayMode::Online);
    GameEngineFactory::unregisterProvider(PlayMode::Online);
    auto game = Game::create();
    auto engine = std::make_shared<BareEngine>();
    game->setEngine(engine);
    game->setup(makeOptions({std::nullopt, std::nullopt}));
    pb::Game unclaimed;
    game->saveState(&unclaimed);
    EXPECT_FALSE(unclaimed.has_game_state());
    EXPECT_TRUE(unclaimed.has_game_options());

    GameEngineProvider provider;
    provider.save = [](GameEngine& e, pb::Game& saved) {
        // The type check comes before saved is touched. mutable_game_state() creates the
        // sub-message on first access, so calling it for a declined engine would leave a record
        // that claims to have a state.
        if (!dynamic_cast<BareEngine*>(&e))
            return false;
        e.exportGameState(saved.mutable_game_state());
        return true;
    };
    // The game was set up with single-device options, yet this provider sits under Online. The
    // save therefore does not look up the provider by the play mode of the options; the callback's
    // own answer decides.
    GameEngineFactory::registerProvider(PlayMode::Online, provider);
    pb::Game claimed;
    game->saveState(&claimed);
    ASSERT_TRUE(claimed.has_game_state());
    EXPECT_EQ(claimed.game_state().turn(), 9);

    // The single-device engine's state is saved by the rules library's own entry.
    const pb::Game single = savedSingleDeviceGame();
    EXPECT_TRUE(single.has_game_state());
}

TEST(GameServicesTest, WithNothingRegisteredTasksRunAtOnceAndNobodyIsTold)
{
    ClearServices clear;
    const auto caller = std::this_thread::get_id();
    // A default-constructed id matches no running thread, so the comparison below also fails if
    // the task was never run.
    std::thread::id ranOn;
    GameServices::runInMainThread([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);
    GameServices::runInMainThread(nullptr); // nothing to run, nothing happens
    GameServices::trackMatch("m-0");

    // A saved single-device game is rebuilt before the call returns.
    const pb::Game saved = savedSingleDeviceGame();
    auto resumed = Game::createFromSavedGame(saved);
    ASSERT_TRUE(resumed->hasEngine());
    EXPECT_EQ(resumed->getGameState().currentPlayer()->seat(), 0);
}

TEST(GameServicesTest, RegisteredServicesGetTheMainThreadWorkAndTheMatchIds)
{
    ClearServices clear;
    std::deque<std::function<void()>> mainThread;
    GameServices::registerMainThreadRunner(
        [&mainThread](std::function<void()> task) { mainThread.push_back(std::move(task)); });
    std::vector<std::string> matches;
    GameServices::registerMatchTracker([&matches](const std::string& id) { matches.push_back(id); });

    bool ran = false;
    GameServices::runInMainThread([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_EQ(mainThread.size(), 1u);
    // The task is called while it is still in the deque, since popping first would destroy the
    // function to be run. Removing it afterwards lets the later size check of 1 count the resume
    // task alone.
    mainThread.front()();
    mainThread.pop_front();
    EXPECT_TRUE(ran);

    auto game = Game::create();
    game->setup(makeOptions({std::nullopt, std::nullopt}, "match-42"));
    EXPECT_EQ(matches, std::vector<std::string>{"match-42"});

    // Resuming a single-device game is set up on the main thread, when it runs.
    GameServices::registerMainThreadRunner(nullptr);
    // The helper sets up and starts a game of its own. With the runner removed its main-thread
    // work cannot land in the deque, and what is found there later belongs to the resume.
    const pb::Game saved = savedSingleDeviceGame();
    GameServices::registerMainThreadRunner(
        [&mainThread](std::function<void()> task) { mainThread.push_back(std::move(task)); });
    auto resumed = Game::createFromSavedGame(saved);
    EXPECT_FALSE(resumed->hasEngine());
    ASSERT_EQ(mainThread.size(), 1u);
    mainThread.front()();
    EXPECT_TRUE(resumed->hasEngine());
    EXPECT_EQ(resumed->getGameState().currentPlayer()->seat(), 0);
    // The saved game's set-up and the resumed one's were both told.
    EXPECT_EQ(matches, (std::vector<std::string>{"match-42", "m-1", "m-1"}));

    // An empty registration restores the plain behaviour.
    GameServices::registerMainThreadRunner(nullptr);
    GameServices::registerMatchTracker(nullptr);
    ran = false;
    GameServices::runInMainThread([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    game->setup(makeOptions({std::nullopt, std::nullopt}, "match-43"));
    EXPECT_EQ(matches.size(), 3u);
}

namespace {

// Records what the engine asks of its computer players.
class RecordingHost : public BotHost {
public:
    // The host keeps plain pointers into the test. The test declares those variables ahead of the
    // game and engine, so they are destroyed after them.
    explicit RecordingHost(std::vector<std::tuple<int, int, int>>* added, int* events) : _added(added), _events(events)
    {}
    void addBot(int seat, int botType, int pickIndex) override
    {
        _added->emplace_back(seat, botType, pickIndex);
        _seats.push_back(seat);
    }
    bool isBot(int seat) const override { return std::find(_seats.begin(), _seats.end(), seat) != _seats.end(); }
    void receiveEventFromServer(std::unique_ptr<GameEventToClient>) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++*_events;
    }

private:
    std::vector<std::tuple<int, int, int>>* _added;
    int* _events;
    std::vector<int> _seats;
    std::mutex _mutex;
};

} // namespace

TEST(BotHostRegistrationTest, BotSeatsArePlayedOnlyThroughARegisteredHost)
{
    ClearServices clear;
    const std::vector<std::optional<int>> seats{std::nullopt, 1, std::nullopt, 2};

    // Without a host the computer seats stay empty: every seat counts as local.
    {
        auto game = Game::create();
        auto engine = std::make_shared<SingleDeviceGameEngine>(game);
        game->setEngine(engine);
        game->setup(makeOptions(seats));
        EXPECT_FALSE(engine->isBotSeat(1));
        EXPECT_EQ(engine->getLocalSeats(), (std::vector<int>{0, 1, 2, 3}));
    }

    std::vector<std::tuple<int, int, int>> added;
    int events = 0;
    // The registration is a factory that the engine calls for a host of its own. It has to be in
    // place before setup, because added is already filled when setup returns, without a start.
    registerBotHost([&added, &events](SendFunction, std::shared_ptr<GameBox>) -> std::unique_ptr<BotHost> {
        return std::make_unique<RecordingHost>(&added, &events);
    });
    auto game = Game::create();
    auto engine = std::make_shared<SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(makeOptions(seats));
    // Each tuple is seat, bot type and pick index: seat 1 has type 1 and seat 3 has type 2, both
    // with -1 as pick index. The human seats 0 and 2 are not passed to addBot.
    EXPECT_EQ(added, (std::vector<std::tuple<int, int, int>>{{1, 1, -1}, {3, 2, -1}}));
    EXPECT_TRUE(engine->isBotSeat(1));
    EXPECT_TRUE(engine->isBotSeat(3));
    EXPECT_EQ(engine->getLocalSeats(), (std::vector<int>{0, 2}));
    EXPECT_GT(events, 0); // the players-added events reached the host
}

/*
 * Turns a server's status report into a playable game in two stages. prepareOnlineGame reads the
 * options and sets up the game at once, then posts loadEngine to the async session, and finish
 * joins game and engine back on the main thread. Between the stages a numbered entry in waiting()
 * holds the completion and the game, and the posted work carries just the number and what the
 * engine needs. A failure in the first stage reaches the completion before prepareOnlineGame
 * returns; a later one arrives through finish.
 */
#include "kvonline/mode/OnlineGamePreparation.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "kvasyncengine/AsyncGameEngine.h"

#include "asyncclient/Error.h"
#include "asyncclient/Interfaces.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameDataReading.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"

#include "gx/GXOperationPool.h"

#include "VRN/Logging.h"

#include "gameEvent.pb.h"

#include <map>

namespace kvapp {

namespace {
constexpr int kMaxSeats = 5;

std::error_code preparationCorrupted() { return kvdm::make_error_code(kvdm::kGameDataCorrupted); }

// The entry owns the game while the engine loads, because the posted work holds it weakly.
struct Preparation {
    PreparedGameCompletion completion;
    std::shared_ptr<kvdm::Game> game;
};

// Preparations waiting for the client's thread, by number (main thread only).
std::map<int, Preparation>& waiting()
{
    static std::map<int, Preparation> preparations;
    return preparations;
}
// Last number handed out. It is incremented before use, so the first preparation is 1 and a late
// result cannot land on another entry.
int gNext = 0;

// Ends the preparation with this number; an unknown number is ignored. A missing engine without an
// error code is reported as corrupted data.
void finish(int id, const std::shared_ptr<kvdm::AsyncGameEngine>& engine, const std::error_code& failure)
{
    auto found = waiting().find(id);
    if (found == waiting().end())
        return;
    // Moved out and erased before the completion runs, so a completion that starts another
    // preparation can change the map freely.
    Preparation preparation = std::move(found->second);
    waiting().erase(found);
    if (failure || !engine) {
        if (preparation.completion)
            preparation.completion(failure ? failure : preparationCorrupted(), nullptr);
        return;
    }
    preparation.game->setEngine(engine);
    if (preparation.completion)
        preparation.completion({}, preparation.game);
}

std::shared_ptr<kvdm::GameOptions> optionsOfConfiguration(const async::GameDetails& game)
{
    const std::vector<char> data = game.getConfigurationData();
    return kvdm::readingGameData(
        [&] { return kvdm::GameOptions::createFromSerialized(std::vector<uint8_t>(data.begin(), data.end())); });
}

// Throws when the report has no configuration or when a non-empty state lacks a client replay. An
// empty state is accepted, as loadEngine then starts the game instead of resuming it. The parsed
// commit serves as a check and is dropped; the engine gets the report itself.
std::shared_ptr<kvdm::GameOptions> readOptions(const async::StatusReportWithState& report)
{
    if (!report.configuration || report.isConfigurationDataEmpty())
        throw std::system_error(preparationCorrupted(), "game without options");
    auto options = optionsOfConfiguration(report);
    if (!report.state.empty()) {
        pb::AsyncCommitData commit;
        if (!commit.ParseFromString(report.state) || !commit.has_client_replay())
            throw std::system_error(preparationCorrupted(), "state does not parse");
    }
    options->setMatchId(gx::extension::matchSessionId(report.gameId));
    return options;
}

// On the client's thread: the engine, loaded from the report.
void loadEngine(int id, const std::shared_ptr<async::AsyncSession>& online,
                const std::shared_ptr<async::StatusReportWithState>& report, const std::weak_ptr<kvdm::Game>& game,
                const std::shared_ptr<kvdm::GameBox>& box, int seat)
{
    std::shared_ptr<kvdm::AsyncGameEngine> engine;
    std::error_code failure;
    // On a worker: no refusal may escape, only std::system_error leaves.
    try {
        kvdm::readingGameData([&] {
            engine = kvdm::AsyncGameEngine::create(online, game, box, seat, report->players, report);
            if (report->state.empty())
                engine->startFromReport(*report, seat);
            else
                engine->resumeFromReport(*report);
        });
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(error) << "prepareOnlineGame - engine refused the game: " << e.what();
        failure = e.code();
        // The engine may already have been created when starting or resuming threw, so the
        // half-loaded object is dropped here.
        engine.reset();
    }
    // The map has no lock, so the result travels to the main thread by value instead of being
    // stored from here.
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread([id, engine, failure] { finish(id, engine, failure); });
}
} // namespace

// Gives the local player's seat, or -1 when the numbers do not fit. With options for 3 players, 2
// listed players and local index 1 the seat is 1; 4 listed players, or options for 6, give -1.
// Fewer listed players than seats is allowed.
int checkedLocalSeat(const async::StatusReportWithState& report, int optionsPlayers)
{
    const int seat = report.getPlayerIndex(report.localPlayerId);
    if (optionsPlayers < 2 || optionsPlayers > kMaxSeats ||
        report.players.size() > static_cast<std::size_t>(optionsPlayers) || seat < 0 || seat >= optionsPlayers)
        return -1;
    return seat;
}

// Throws on refusal. The seat is written before it is checked, so it is -1 when the seats do not
// fit and untouched when the options already failed.
std::shared_ptr<kvdm::Game> setUpGameOfReport(const async::StatusReportWithState& report, int& seat)
{
    auto options = readOptions(report);
    seat = checkedLocalSeat(report, options->nbrPlayers);
    if (seat < 0)
        throw std::system_error(preparationCorrupted(), "seats do not fit the game");
    return kvdm::readingGameData([&] {
        auto box = kvdm::GameBox::create(options);
        auto game = kvdm::Game::create();
        // Set up before the engine exists: the engine takes the box once.
        game->setGameBox(box);
        game->setup(options);
        return game;
    });
}

// Reports refusal as null, with the reason in why if the caller passed one. State and seats are
// not looked at, so a game can be listed without being ready to play.
std::shared_ptr<kvdm::GameOptions> optionsOfListedGame(const async::GameDetails& game, std::string* why)
{
    try {
        return optionsOfConfiguration(game);
    } catch (const std::exception& e) {
        if (why)
            *why = e.what();
        return nullptr;
    }
}

void prepareOnlineGame(const std::shared_ptr<gx::extension::UISession>& session,
                       const std::shared_ptr<async::StatusReportWithState>& report, PreparedGameCompletion completion)
{
    auto online = session ? session->getAsyncSession() : nullptr;
    std::shared_ptr<kvdm::Game> game;
    int seat = -1;
    try {
        if (!report || !online)
            throw std::system_error(async::make_error_code(2), "no report");
        game = setUpGameOfReport(*report, seat);
    } catch (const std::system_error& e) {
        // This handler must precede the general one, since std::system_error derives from
        // std::exception and its own code would otherwise be lost.
        BOOST_LOG_TRIVIAL(error) << "prepareOnlineGame - " << e.what();
        if (completion)
            completion(e.code(), nullptr);
        return;
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "prepareOnlineGame - " << e.what();
        if (completion)
            completion(preparationCorrupted(), nullptr);
        return;
    }
    const int id = ++gNext;
    // Stored before the work is posted, so that finish finds the entry however soon the engine is
    // ready.
    waiting()[id] = Preparation{std::move(completion), game};
    std::weak_ptr<kvdm::Game> weak = game;
    std::shared_ptr<kvdm::GameBox> box = game->getGameBoxShared();
    online->post([id, online, report, weak, box, seat](const std::error_code&) {
        loadEngine(id, online, report, weak, box, seat);
    });
}

} // namespace kvapp

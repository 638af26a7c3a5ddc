// Whole games with the expansions: each pack alone and all together, 2 to 5
// players, with the row preset so that every expansion race and power comes
// into play. Every game ends, the replicas equal the server at every quiet
// point, and the packs' own notifications are seen.
#include "testsupport/ExpansionFixture.h"

#include "ashgrove/AshgroveComponents.h"
#include "ashgrove/AshgroveTokens.h"
#include "base/BaseComponents.h"
#include "dunmarrow/DunmarrowComponents.h"
#include "dunmarrow/DunmarrowTokens.h"
#include "fenwhisk/FenwhiskComponents.h"
#include "fenwhisk/FenwhiskTokens.h"
#include "quillspire/QuillspireComponents.h"
#include "quillspire/QuillspireTokens.h"
#include "tamsvel/TamsvelComponents.h"
#include "tamsvel/TamsvelTokens.h"

#include "kvdm/ClientRulesEngine.h"
#include "kvdm/Game.h"
#include "kvdm/GameEvent.h"
#include "testsupport/RandomPlayDriver.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

using namespace kvtest;

namespace {

// Plays random games to their end and compares the copies of the state on the way. The test builds
// an ExpansionGame from a PackCase, and playExpansionGame runs it: one action, then events are
// passed on until the queues are empty and the engine is idle, then the engine's state, the game's
// own client state and a second replica are compared. The engine and the handlers may work on
// another thread, so the last action, the event queue and the problem list have their own mutexes.
// A recorded problem ends the game and comes back as text in ExpansionGameResult.
class LastActionEngine : public SingleDeviceGameEngine {
public:
    using SingleDeviceGameEngine::SingleDeviceGameEngine;
    // Notes the action as text so that an error report can name it. The inner block frees the
    // mutex before the base call, because the error handler takes the same mutex and would
    // deadlock if it ran inside that call. The text must be read before the event is moved away.
    void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            last = event->message()->ShortDebugString();
        }
        SingleDeviceGameEngine::sendEventToServer(std::move(event), player);
    }
    std::mutex mutex;
    std::string last;
};

struct ExpansionGame {
    int players = 3;
    uint32_t seed = 1;
    std::vector<std::string> packs;
    std::vector<std::string> races;  // preset, in pick order
    std::vector<std::string> powers;
    bool allFixes = true;
};

struct ExpansionGameResult {
    bool finished = false;
    int actions = 0;
    std::vector<std::string> problems;
    std::set<std::string> notifications;
    std::set<std::string> racesPlayed, powersPlayed;
};

// The first lines where two exported states differ, for the failure text.
std::string stateDiff(const std::string& a, const std::string& b)
{
    pb::GameState ma, mb;
    ma.ParseFromString(a);
    mb.ParseFromString(b);
    std::istringstream sa(ma.DebugString()), sb(mb.DebugString());
    std::string la, lb, out;
    int shown = 0;
    // Lines are compared by position, with no realignment, so one inserted line can make the lines
    // after it differ too; the cap of six keeps the text short. When one text ends first, its side
    // shows as empty.
    for (int line = 1; shown < 6; ++line) {
        bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
        if (ea && eb)
            break;
        if (la != lb) {
            out += "  line " + std::to_string(line) + ": server '" + la + "' replica '" + lb + "'\n";
            ++shown;
        }
    }
    return out;
}

// What a copy of the game looks like, for a failure message.
std::string describe(GameState& g)
{
    std::ostringstream out;
    out << "state " << g.playerState() << ", turn " << g.turn() << "\n";
    for (const auto& p : g.players()) {
        out << "P" << p->seat() << " " << p->getCoins() << " coins:";
        for (const auto& c : p->liveCombos())
            out << " " << c->race()->getDynClass().getShortName() << "+" << c->power()->getDynClass().getShortName()
                << (c->getCopiedPower() ? "/" + c->getCopiedPower()->getDynClass().getShortName() : std::string())
                << " (" << c->state() << ")";
        out << "; hand:";
        for (const Token* t : p->handTokens())
            out << " " << t->typeName();
        out << "\n";
    }
    for (const Region* r : g.board().regions()) {
        if (g.regionTokens(r).empty())
            continue;
        out << r->index() << " " << r->name() << ":";
        for (const Token* t : g.regionTokens(r))
            out << " " << t->typeName();
        out << "\n";
    }
    return out.str();
}

// The counts of race tokens on the board that the state keeps, checked
// against the board itself.
std::string checkRaceCounts(GameState& g)
{
    std::string out;
    // The loop covers the races in the box, so one with no token in play must show 0 on both
    // sides. An empty result means that the counts agree.
    for (const Race* race : g.gameBox().races()) {
        int n = 0;
        for (const Region* r : g.board().regions())
            n += g.regionTokens(r).countTokensOfRace(g, race);
        if (n != g.raceTokensOnBoard(race))
            out += "count of " + race->getDynClass().name() + " tokens on the board is " +
                   std::to_string(g.raceTokensOnBoard(race)) + ", the board holds " + std::to_string(n) + "\n";
    }
    return out;
}

ExpansionGameResult playExpansionGame(const ExpansionGame& spec)
{
    ExpansionGameResult result;
    // A constant clock keeps real time out of the game statistics.
    GameStatistics::setClock([] { return int64_t(0); });
    RandomPlayOptions o;
    o.players = spec.players;
    o.seed = spec.seed;
    o.packs = spec.packs;
    o.allFixes = spec.allFixes;
    auto options = RandomPlayDriver::makeOptions(o);
    options->singleDevice()->racePreset = spec.races;
    options->singleDevice()->powerPreset = spec.powers;

    auto game = Game::create();
    auto engine = std::make_shared<LastActionEngine>(game);
    game->setEngine(engine);
    game->setNotificationHandler(
        [&result](std::unique_ptr<VRN::Notification> n) { result.notifications.insert(n->getName()); });
    game->setup(options);
    engine->setRandomSeed(static_cast<int>(spec.seed));

    // A second replica fed the same events as the game's own.
    ClientRulesEngine replica(game->getGameBoxShared(), nullptr);
    struct Queue {
        std::mutex mutex;
        std::deque<std::unique_ptr<GameEventToClient>> events;
    };
    auto queue = std::make_shared<Queue>();
    // Events from setup are taken straight from the game, as the listener isn't registered yet.
    // The replica gets a copy first because the next call gives the original away.
    while (auto e = game->popServerEvent()) {
        replica.applyEvent(GameEventToClient::copy(*e));
        game->clientRules()->applyEvent(std::move(e));
    }
    // The listener shares ownership of the queue, which therefore lives as long as the listener
    // does. It just stores the event; the loop below applies it to the replica.
    engine->addEventListener([queue](std::unique_ptr<GameEventToClient> e) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->events.push_back(std::move(e));
    });
    std::mutex problemsMutex;
    // Takes the engine's mutex first and the problem mutex second; the lambdas below take just the
    // problem mutex, so the two aren't locked in opposite orders.
    game->setErrorHandler([&result, &problemsMutex, engine](std::error_code code) {
        std::lock_guard<std::mutex> lock(engine->mutex);
        std::lock_guard<std::mutex> guard(problemsMutex);
        result.problems.push_back("engine: " + code.message() + " after " + engine->last);
    });
    game->start();

    // The product wraps modulo 2^32, which is defined for unsigned numbers, and it spreads
    // neighbouring seeds such as 102 and 103 far apart. The engine is seeded separately above.
    VRN::LCGRandomGenerator random(spec.seed * 2654435761u + 17u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto failed = [&] {
        std::lock_guard<std::mutex> guard(problemsMutex);
        return !result.problems.empty();
    };
    auto problem = [&](const std::string& text) {
        std::lock_guard<std::mutex> guard(problemsMutex);
        result.problems.push_back(text);
    };
    while (!failed()) {
        while (game->processNextEvent()) {
        }
        bool drained = true;
        for (;;) {
            std::unique_ptr<GameEventToClient> e;
            {
                std::lock_guard<std::mutex> lock(queue->mutex);
                if (queue->events.empty())
                    break;
                // The event is moved out under the lock but applied after it is released, so the
                // listener isn't held up while the rules run.
                e = std::move(queue->events.front());
                queue->events.pop_front();
            }
            replica.applyEvent(std::move(e));
            drained = false;
        }
        // The state is compared only when three things hold: this pass gave the replica nothing,
        // the engine is idle and the game's queue is empty. Otherwise the loop starts again, even
        // after waiting, because the finished action may have queued more events.
        if (!drained || !engine->isIdle() || game->queuedEventCount() > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now > deadline) {
                problem("timed out");
                break;
            }
            // Once idle, every event of the action is queued.
            if (drained && game->queuedEventCount() == 0)
                engine->waitUntilIdle(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
            continue;
        }
        // A quiet point: every copy of the game must agree.
        GameState& g = game->getGameState();
        pb::GameState server;
        engine->exportGameState(&server);
        // The server is compared with the game's copy and that copy with the second replica, so
        // passing both means that the three agree. The second comparison is skipped when the first
        // fails, and just the first prints its differing lines.
        const std::string a = comparableExport(server), b = comparableExport(g);
        if (a != b)
            problem("replica differs after action " + std::to_string(result.actions) + "\n" + stateDiff(a, b));
        else if (comparableExport(replica.gameState()) != b)
            problem("second replica differs after action " + std::to_string(result.actions));
        for (const std::string& broken : {checkStateInvariants(g), checkRaceCounts(g)})
            if (!broken.empty())
                problem(broken);
        if (failed())
            break;
        // Gathered before the end check, so the combos of the final position count too.
        for (const auto& p : g.players())
            for (const auto& c : p->liveCombos()) {
                result.racesPlayed.insert(c->race()->getDynClass().name());
                result.powersPlayed.insert(c->power()->getDynClass().name());
            }
        if (g.playerState() == EPlayerState::AfterEnd) {
            // Reaching AfterEnd isn't enough: without an outcome, finished stays false and the
            // test fails.
            result.finished = g.endOfGameOutcome() != nullptr;
            break;
        }
        if (result.actions > 5000) {
            problem("no outcome after 5000 actions");
            break;
        }
        try {
            // False means that no action could be found, an exception that the chosen one was
            // refused; both end the game as a problem.
            if (!RandomPlayDriver::playOneAction(*game, random)) {
                std::ostringstream out;
                out << "no legal action in state " << g.playerState();
                problem(out.str());
                break;
            }
        } catch (const VRN::Exception& e) {
            problem("refused: " + e.message());
            break;
        }
        // Counted after success, so the number in a message is that of completed actions.
        ++result.actions;
    }
    if (failed())
        problem(describe(game->getGameState()));
    return result;
}

struct PackCase {
    const char* name;
    std::vector<std::string> packs;
    std::vector<std::string> races;   // short names, preset in this order
    std::vector<std::string> powers;
    std::vector<std::string> notifications; // each seen in some game of the case
    // Cleared for AllPacks, whose eight games would have to bring out 16 races and 18 powers; its
    // notifications are still checked.
    bool everyComponent = true;             // each race and power played in some game
};

std::string caseName(const testing::TestParamInfo<PackCase>& info)
{
    return info.param.name;
}

// Starts the list at index by modulo its size and wraps, then builds full class names. With the
// Tamsvel races and by = 5, 5 % 3 = 2, so the order is WhiteLady, Gypsy, Priestess, the first as
// kvdm::WhiteLadyRace. An empty list skips the loop, so there is no division by zero.
std::vector<std::string> rotated(const std::vector<std::string>& names, size_t by, const char* suffix)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < names.size(); ++i)
        out.push_back("kvdm::" + names[(i + by) % names.size()] + suffix);
    return out;
}

class ExpansionGamesTest : public testing::TestWithParam<PackCase> {};

// Short names: rotated and the final checks add the kvdm:: prefix and the Race or Power suffix, so
// an entry must match its class name without them.
const std::vector<std::string> kAshgroveRaces{"Goblin", "Kobold"};
const std::vector<std::string> kAshgrovePowers{"Ashgrove", "HordesOf", "Marauding", "Ransacking", "Were"};
const std::vector<std::string> kTamsvelRaces{"Gypsy", "Priestess", "WhiteLady"};
const std::vector<std::string> kTamsvelPowers{"Historian", "PeaceLoving"};
const std::vector<std::string> kDunmarrowRaces{"Barbarian", "Homunculi", "Leprechaun", "Pixy", "Pygmy"};
const std::vector<std::string> kDunmarrowPowers{"Barricade", "Catapult", "Corrupt", "Imperial", "Mercenary"};
const std::vector<std::string> kQuillspireRaces{"Faun", "Shrubmen", "Igor"};
const std::vector<std::string> kQuillspirePowers{"Fireball", "Behemoth", "Aquatic"};
const std::vector<std::string> kFenwhiskRaces{"IceWitches", "Skags", "Slingmen"};
const std::vector<std::string> kFenwhiskPowers{"Lava", "Copycat", "SoulTouch"};

std::vector<std::string> joined(std::initializer_list<const std::vector<std::string>*> lists)
{
    std::vector<std::string> out;
    for (const auto* l : lists)
        out.insert(out.end(), l->begin(), l->end());
    return out;
}

} // namespace

// Two to five players, two seeds each (every rules fix on, then off), the
// pack's races and powers first in the piles so they come into play.
TEST_P(ExpansionGamesTest, EveryGameEndsAndEveryCopyAgrees)
{
    const PackCase& c = GetParam();
    // These sets gather what was seen over the eight games, so a component or notification has to
    // turn up in just one of them.
    std::set<std::string> races, powers, notifications;
    for (int players = 2; players <= 5; ++players) {
        for (uint32_t seed : {1u, 2u}) {
            ExpansionGame g;
            g.players = players;
            // Gives the games of a case distinct seeds, from 102 for two players to 205 for five.
            g.seed = seed * 100 + static_cast<uint32_t>(players);
            g.packs = c.packs;
            g.allFixes = seed == 1;
            // The race offset grows by two per player and the power offset by one, so the games
            // start from different places in the lists. Two players with seed 1 give 5 and 3.
            g.races = rotated(c.races, static_cast<size_t>(players * 2 + seed), "Race");
            g.powers = rotated(c.powers, static_cast<size_t>(players + seed), "Power");
            ExpansionGameResult r = playExpansionGame(g);
            for (const std::string& p : r.problems)
                ADD_FAILURE() << players << " players, seed " << g.seed << ": " << p;
            EXPECT_TRUE(r.finished) << players << " players, seed " << g.seed;
            EXPECT_GT(r.actions, 10);
            races.insert(r.racesPlayed.begin(), r.racesPlayed.end());
            powers.insert(r.powersPlayed.begin(), r.powersPlayed.end());
            notifications.insert(r.notifications.begin(), r.notifications.end());
        }
    }
    // The conditional yields a temporary vector, which the range-for keeps alive through the loop;
    // an empty one skips the check.
    for (const std::string& name : c.everyComponent ? c.races : std::vector<std::string>())
        EXPECT_TRUE(races.count("kvdm::" + name + "Race")) << name << " never played";
    for (const std::string& name : c.everyComponent ? c.powers : std::vector<std::string>())
        EXPECT_TRUE(powers.count("kvdm::" + name + "Power")) << name << " never played";
    for (const std::string& name : c.notifications)
        EXPECT_TRUE(notifications.count(name)) << name << " never seen";
}

INSTANTIATE_TEST_SUITE_P(
    Packs, ExpansionGamesTest,
    testing::Values(
        PackCase{"Ashgrove", {"kvdm::AshgroveComponentPack"}, kAshgroveRaces, kAshgrovePowers,
                 {NotificationNames::CoinsTransferred}},
        PackCase{"Tamsvel", {"kvdm::TamsvelComponentPack"}, kTamsvelRaces, kTamsvelPowers,
                 {NotificationNames::Bonus}},
        PackCase{"Dunmarrow", {"kvdm::DunmarrowComponentPack"}, kDunmarrowRaces, kDunmarrowPowers,
                 {NotificationNames::CoinsTransferred}},
        PackCase{"Quillspire", {"kvdm::QuillspireComponentPack"}, kQuillspireRaces, kQuillspirePowers,
                 {NotificationNames::LostTokensMovedToIgor, NotificationNames::LostTokensTransformedInIgor}},
        PackCase{"Fenwhisk", {"kvdm::FenwhiskComponentPack"}, kFenwhiskRaces, kFenwhiskPowers,
                 {NotificationNames::LootDecline, NotificationNames::LootPick, NotificationNames::PowerCopied}},
        PackCase{"AllPacks", expansionPackNames(),
                 joined({&kAshgroveRaces, &kTamsvelRaces, &kDunmarrowRaces, &kQuillspireRaces, &kFenwhiskRaces}),
                 joined({&kAshgrovePowers, &kTamsvelPowers, &kDunmarrowPowers, &kQuillspirePowers,
                         &kFenwhiskPowers}),
                 {NotificationNames::LootDecline, NotificationNames::CoinsTransferred}, false}),
    caseName);

// Whole games between computer players.
#include "kvbots/BotGame.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameStatistics.h"
#include "kvdm/Notifications.h"

#include <VRN/Exception.h>
#include <VRN/VRNObject.h>

#include <chrono>
#include <sstream>

#include "gameObjects.pb.h"

namespace kvdm {

namespace {

// Strips the namespace and the given suffix: "kvdm::ElfRace" with the suffix "Race" gives "Elf". A
// null object gives "?".
std::string shortClassName(const VRN::DynObject* object, const char* suffix)
{
    if (!object)
        return "?";
    std::string name = object->getDynClass().name();
    if (name.compare(0, 6, "kvdm::") == 0)
        name = name.substr(6);
    const std::string s = suffix;
    // The name has to be longer than the suffix, so a class called just "Race" keeps its name
    // instead of becoming empty.
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
        name.resize(name.size() - s.size());
    return name;
}

std::string comboName(const RacePowerCombo* combo)
{
    if (!combo)
        return "-";
    return shortClassName(combo->race(), "Race") + "+" + shortClassName(combo->power(), "Power");
}

// Collects what one player's turn did, for one printed line per turn.
struct TurnLog {
    int conquests = 0;
    int failed = 0;
    // Stays empty when no combo was picked this turn; the printed line then names the combo in
    // play.
    std::string picked;
    bool declined = false;
};

} // namespace

std::vector<std::string> allPackNames()
{
    return {"kvdm::AshgroveComponentPack", "kvdm::TamsvelComponentPack", "kvdm::DunmarrowComponentPack",
            "kvdm::QuillspireComponentPack", "kvdm::FenwhiskComponentPack"};
}

std::string unknownPackError(const std::string& name)
{
    // The list comes from optionalPackNames(), so the message follows the packs that can be
    // chosen. The first name gets no comma before it.
    std::string known;
    for (const std::string& pack : optionalPackNames())
        known += (known.empty() ? "" : ", ") + pack;
    return "unknown component pack " + name + " (the packs are " + known + ")";
}

// Uses the same numbers as BotManager::makeBot(), where 1 and 3 both make a Kv1Bot although they
// are named differently here.
std::string botKindName(int personality)
{
    switch (personality) {
    case 1:
        return "default";
    case 2:
        return "simple";
    case 3:
        return "kv1";
    default:
        return "none";
    }
}

// Plays one game to its end while the calling thread processes the events and the bots think on
// their own. Bad options, set-up failures and engine errors are collected in result.problems;
// finished becomes true only once an outcome was read.
BotGameResult playBotGame(const BotGameOptions& o)
{
    BotGameResult result;
    auto log = [&o](const std::string& line) {
        if (o.log)
            o.log(line);
    };
    if (o.bots.size() < 2 || o.bots.size() > 5) {
        result.problems.push_back("a game needs 2 to 5 players");
        return result;
    }
    for (int kind : o.bots)
        if (kind < 1 || kind > 3) {
            result.problems.push_back("unknown bot kind " + std::to_string(kind));
            return result;
        }
    KVDataModelLib::getInstance();
    // A clock fixed at 0 keeps the real time out of the statistics, so it cannot make two runs
    // with the same seed differ.
    GameStatistics::setClock([] { return int64_t(0); });
    // The result and the bot managers share this object. It is registered before the engine is
    // made, so the bots of this game count into it.
    result.stats = std::make_shared<BotManagerStats>();
    registerBotManager(result.stats);

    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = static_cast<int32_t>(o.bots.size());
    options->seed = static_cast<int32_t>(o.seed);
    options->playMode = 1;
    options->matchId = "bots-" + std::to_string(o.seed); // same seed, same saved bytes
    // A value of 0 or less leaves the number of turns the options came with.
    if (o.maxTurns > 0)
        options->setMaxNbrTurns(o.maxTurns);
    for (const std::string& pack : o.packs) {
        const std::string className = optionalPackClassName(pack);
        // An unknown short name gives an empty class name, which is not looked up. That and a
        // failed lookup both end in the error below.
        const VRN::DynObjectClass* cls = className.empty() ? nullptr : VRN::DynObjectClass::findByName(className);
        if (!cls) {
            result.problems.push_back(unknownPackError(pack));
            return result;
        }
        options->addOptionalComponentPack(cls);
    }
    SingleDeviceGameOptions::PlayerList players;
    for (size_t i = 0; i < o.bots.size(); ++i) {
        auto a = std::make_shared<SingleDeviceGameOptions::PlayerAttributes>();
        a->setName("Player " + std::to_string(i + 1) + " (" + botKindName(o.bots[i]) + ")");
        // Kind 3 is stored as 2 here, and BotManager::addBot() adds the 1 again before it makes
        // the bot.
        a->setBotType(o.bots[i] - 1); // the options count kinds from 0
        players.push_back(a);
    }
    auto single = std::make_unique<SingleDeviceGameOptions>(players);
    single->firstPlayerIndex = -1;
    options->setSingleDeviceOptions(std::move(single));

    auto game = Game::create();
    auto engine = std::make_shared<SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setErrorHandler(
        [&result](std::error_code code) { result.problems.push_back("engine error: " + code.message()); });

    // The notification handler keeps its tally in these locals by reference, so they have to live
    // as long as it is installed.
    TurnLog turn;
    int shownTurn = -1;
    bool ready = false;
    // Conquests, picks and declines are only counted as they arrive. The bonus at the end of a
    // turn is what prints the line and starts a new tally.
    game->setNotificationHandler([&](std::unique_ptr<VRN::Notification> n) {
        const std::string& name = n->getName();
        if (name == NotificationNames::RegionAttacked) {
            if (auto* a = dynamic_cast<RegionAttackedNotification*>(n.get()))
                (a->success ? turn.conquests : turn.failed) += 1;
        } else if (name == NotificationNames::ComboPicked) {
            if (auto* c = dynamic_cast<ComboPickedNotification*>(n.get()))
                turn.picked = comboName(c->combo());
        } else if (name == NotificationNames::WentIntoDecline) {
            turn.declined = true;
        } else if (name == NotificationNames::Bonus && ready) {
            // The replica's state object is replaced when a whole state arrives: ask for it each time.
            GameState* state = &game->getGameState();
            auto* b = dynamic_cast<BonusNotification*>(n.get());
            Player* p = state->activePlayer();
            // Bonuses given during a turn print nothing and leave the tally running.
            if (!b || !b->atEndOfTurn || !p)
                return;
            // Each player's turn prints a line, but the heading appears only when the turn number
            // changes. Starting shownTurn at -1 makes the first heading appear.
            if (state->turn() != shownTurn) {
                shownTurn = state->turn();
                log("Turn " + std::to_string(shownTurn) + " of " + std::to_string(state->maxNbrTurns()));
            }
            // Adds up only what the active player gets: bonuses of 5 and 2 for this player and 3
            // for another show as 7.
            int scored = 0;
            for (const auto& bonus : b->bonuses)
                if (bonus && bonus->player == p)
                    scored += bonus->value;
            std::ostringstream line;
            line << "  " << p->name() << " ";
            // A picked combo is named first. Without a pick, the combo in play is named, unless
            // the player declined and the line says so instead.
            if (!turn.picked.empty())
                line << "picks " << turn.picked << ", ";
            else if (!turn.declined)
                line << "plays " << comboName(p->liveComboNotInDecline()) << ", ";
            if (turn.declined)
                line << "goes into decline, ";
            line << "conquers " << turn.conquests;
            if (turn.failed)
                line << " (" << turn.failed << " failed)";
            line << ", scores " << scored << ": " << p->getCoins() << " coins";
            log(line.str());
            // Without this reset the next player's line would include this player's conquests.
            turn = TurnLog();
        }
    });

    try {
        game->setup(options);
        engine->setRandomSeed(static_cast<int>(o.seed));
        // Until here bonus notifications are ignored, so nothing sent during set-up prints a line.
        ready = true;
        std::ostringstream intro;
        intro << "A game of " << o.bots.size() << " computer players, seed " << o.seed << ", packs:";
        if (o.packs.empty())
            intro << " none";
        for (const auto& p : o.packs)
            intro << " " << p;
        log(intro.str());
        game->start();
    } catch (const std::exception& e) {
        result.problems.push_back(std::string("set-up failed: ") + e.what());
        return result;
    } catch (const VRN::Exception& e) {
        result.problems.push_back("set-up failed: " + e.message());
        return result;
    }

    // The time limit counts from here, so set-up is not included. The steady clock does not jump
    // when the system time is changed.
    const auto started = std::chrono::steady_clock::now();
    // Each round handles all queued events, then looks for the end of the game, then at the time,
    // and waits only if there was nothing to handle.
    for (;;) {
        bool progressed = false;
        while (game->processNextEvent())
            progressed = true;
        GameState& g = game->getGameState();
        // The end state alone is not enough: the engine has to be idle and the queue empty, so
        // that the last events are applied before the outcome is read.
        if (g.playerState() == EPlayerState::AfterEnd && engine->isIdle() && game->queuedEventCount() == 0) {
            // Without an outcome the loop still ends, and finished stays false.
            if (auto outcome = g.endOfGameOutcome()) {
                result.finished = true;
                std::ostringstream out;
                out << "Game over after turn " << g.turn() << ":";
                for (const auto& r : outcome->results())
                    out << "\n  #" << r->ranking << " " << (r->player ? r->player->name() : "?") << " " << r->score
                        << " coins";
                result.outcomeText = out.str();
                log(result.outcomeText);
            }
            break;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (elapsed > o.timeLimitSeconds) {
            result.problems.push_back("no outcome after " + std::to_string(o.timeLimitSeconds) + " seconds");
            break;
        }
        if (!progressed) {
            // Blocks until there is something to do: the last events of a
            // finished game, or the next event while the bots play.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::duration<double>(o.timeLimitSeconds - elapsed));
            // The wait is limited to the time that remains, so the limit is checked again when it
            // runs out. With a limit of 10 seconds and 4 elapsed it lasts at most 6000
            // milliseconds.
            if (g.playerState() == EPlayerState::AfterEnd)
                engine->waitUntilIdle(left);
            else
                game->waitForServerEvent(left);
        }
    }
    {
        // The bots' thread writes these counters under the same mutex.
        std::lock_guard<std::mutex> lock(result.stats->mutex);
        result.actions = result.stats->decisions;
        if (result.stats->illegalActions)
            result.problems.push_back(std::to_string(result.stats->illegalActions) + " illegal bot actions");
        if (result.stats->failedDecisions)
            result.problems.push_back(std::to_string(result.stats->failedDecisions) + " failed bot decisions");
    }
    // Only a finished game is saved; otherwise savedGame is left as it was.
    if (result.finished) {
        pb::Game saved;
        game->saveState(&saved);
        saved.SerializeToString(&result.savedGame);
    }
    // Stop the bots before the game goes: the engine owns the manager.
    game->setNotificationHandler(nullptr);
    return result;
}

} // namespace kvdm

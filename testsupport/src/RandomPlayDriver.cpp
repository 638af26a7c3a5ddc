// Whole games with a seeded random legal driver.
#include "testsupport/RandomPlayDriver.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Token.h"

#include <VRN/Exception.h>
#include <VRN/VRNObject.h>

#include <chrono>
#include <map>
#include <mutex>
#include <sstream>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

namespace {

// Statistics carry no wall-clock times, so games compare byte for byte. Set
// once: games on other threads may be reading the clock meanwhile.
void useFixedClock()
{
    static std::once_flag once;
    std::call_once(once, [] { GameStatistics::setClock([] { return int64_t(0); }); });
}

// The player state by its printed name, with a combo of that race or power when one is named.
bool isStateToSave(GameState& g, const std::string& state, const std::string& component, const std::string& holding)
{
    std::ostringstream name;
    name << g.playerState();
    if (name.str() != state)
        return false;
    // Asks for one token of that type in the hand of the player to act; without such a player the
    // state doesn't qualify.
    if (!holding.empty()) {
        const Player* acting = g.currentPlayer();
        if (!acting || !acting->handTokens().anyOf([&holding](const Token* t) { return t->typeName() == holding; }))
            return false;
    }
    if (component.empty())
        return true;
    const RacePowerCombo* combo = g.activeCombo();
    const auto is = [&component](const ComboComponent* part) {
        // Compared by class name, so component must be spelled as the class is registered.
        return part && part->getDynClass().name() == component;
    };
    return combo && (is(combo->race()) || is(combo->power()));
}

} // namespace

// ================================================================ checks

namespace {

std::string tokenName(const Token* t) { return t->typeName() + "#" + std::to_string(t->index()); }

// The cast is unchecked: callers test isRaceToken() first. Null means that the token has no race
// here or that its race is in no combo, and callers must handle that.
RacePowerCombo* comboOfRaceToken(GameState& state, const Token* t)
{
    const Race* race = static_cast<const RaceToken*>(t)->race(state);
    return race ? state.comboWithRace(race) : nullptr;
}

// A race token in a hand belongs to a combo of that hand's player; a declined
// combo's tokens come back to the hand only when the combo still acts (its
// losses in a conquest). Tokens that the rules hand to another player (Igor)
// go to the player's assigned tokens, not the hand.
void checkHandOwnership(GameState& state, const Player& player, std::ostream& problems)
{
    for (const Token* t : player.handTokens()) {
        if (!t->isRaceToken())
            continue;
        RacePowerCombo* combo = comboOfRaceToken(state, t);
        // This test comes first because the ones below follow combo->player().
        if (!combo || !combo->player())
            problems << "token " << tokenName(t) << " in the hand of seat " << player.seat() << " has no combo; ";
        else if (combo->player()->seat() != player.seat())
            problems << "token " << tokenName(t) << " in the hand of seat " << player.seat()
                     << " belongs to a combo of seat " << combo->player()->seat() << "; ";
        else if (combo->isInDecline() && !combo->actsInDecline())
            problems << "token " << tokenName(t) << " of a declined combo back in the hand of seat " << player.seat()
                     << "; ";
    }
}

// The race tokens on a region all belong to one live combo of some player.
void checkRegionOwnership(GameState& state, const RegionState& region, std::ostream& problems)
{
    const RacePowerCombo* holder = nullptr;
    for (const Token* t : region.tokens()) {
        if (!t->isRaceToken())
            continue;
        RacePowerCombo* combo = comboOfRaceToken(state, t);
        if (!combo || !combo->player()) {
            problems << "token " << tokenName(t) << " on region " << region.region()->index() << " has no combo; ";
            continue;
        }
        // Compared with the token before, not with the first one: tokens of combos A, B, A give
        // two messages. A token without a combo was skipped above and doesn't change the holder.
        if (holder && holder != combo)
            problems << "region " << region.region()->index() << " holds race tokens of two combos; ";
        holder = combo;
    }
}

} // namespace

namespace {
// Compares the lists that hold tokens with the indexes built over them, in both directions, and
// gathers every mismatch in one text; empty means consistent. With ownership set it also checks
// whose combo the race tokens belong to.
std::string checkState(GameState& state, bool ownership)
{
    std::map<const Token*, int> seen;
    std::ostringstream problems;
    // Walks one list: a token met for the second time is in two places, and the location index
    // must name the kind of list it was found in. What it has seen is used again below for the
    // opposite direction.
    auto note = [&](const Tokens& list, Location::Kind kind) {
        for (const Token* t : list) {
            if (++seen[t] > 1)
                problems << "token " << t->typeName() << "#" << t->index() << " in two places; ";
            if (state.tokenLocation(t).kind() != kind)
                problems << "token " << t->typeName() << "#" << t->index() << " index disagrees; ";
        }
    };
    for (const auto& r : state.regionStates()) {
        note(r->tokens(), Location::RegionKind);
        if (ownership)
            checkRegionOwnership(state, *r, problems);
    }
    for (const auto& p : state.players()) {
        if (!p)
            continue;
        note(p->handTokens(), Location::PlayerHand);
        if (ownership)
            checkHandOwnership(state, *p, problems);
        note(p->assignedTokens(), Location::PlayerKind);
        if (p->getCoins() < 0)
            problems << "player " << p->seat() << " has " << p->getCoins() << " coins; ";
    }
    for (const auto& entry : state.comboStacks()) {
        note(entry.second.tokens, Location::ComboKind);
        if (entry.second.coins < 0)
            problems << "negative coins on a combo; ";
    }
    // The opposite direction: a token that the index places somewhere must have turned up in a
    // list. None and PowerKind are left out because no list walked above stands for them.
    for (const auto& entry : state.locationIndex()) {
        const Location::Kind kind = entry.location.kind();
        if (kind != Location::None && kind != Location::PowerKind &&
            !seen.count(state.gameBox().tokenById(entry.tokenId)))
            problems << "token " << entry.tokenId << " placed by the index but in no list; ";
    }
    // The look-up indexes answer what a scan of the lists answers.
    for (const Race* race : state.gameBox().races()) {
        // The first player with a combo of the race wins the scan; null on both sides agrees too,
        // for a race nobody holds.
        RacePowerCombo* scanned = nullptr;
        for (const auto& p : state.players())
            if (p && !scanned)
                scanned = p->comboWithRace(race);
        if (state.comboWithRace(race) != scanned)
            problems << "combo index disagrees for race " << race->raceIndex() << "; ";
    }
    for (const auto& r : state.regionStates())
        if (state.occupyingCombo(r->region()) != state.comboOfTokens(r->tokens()))
            problems << "occupant index disagrees in region " << r->region()->index() << "; ";
    return problems.str();
}
} // namespace

// The full check, for states in which the ownership rules hold; drive() runs it at quiet points.
std::string checkStateInvariants(GameState& state) { return checkState(state, true); }

// Leaves out the ownership rules and tests just lists, indexes and coins.
std::string checkStateIndexes(GameState& state) { return checkState(state, false); }

// Lists race tokens on the board that canTakeToken refuses to the current player although
// canRedeployToken would allow the move to the hand. Each entry carries the seat that owns the
// token's combo and whether that combo is in decline. Without a current player the list is empty.
std::vector<ForbiddenTake> forbiddenTakes(GameState& state)
{
    std::vector<ForbiddenTake> out;
    Player* current = state.currentPlayer();
    if (!current)
        return out;
    const Location hand = Location::makePlayerHand(current);
    for (const auto& record : state.regionStates())
        for (const Token* t : record->tokens()) {
            if (!t->isRaceToken() || state.canTakeToken(t) || !state.canRedeployToken(t, hand))
                continue;
            RacePowerCombo* combo = comboOfRaceToken(state, t);
            if (combo && combo->player())
                out.push_back(ForbiddenTake{t, hand, combo->player()->seat(), combo->isInDecline()});
        }
    return out;
}

std::string comparableExport(const pb::GameState& message)
{
    // Works on a copy, as the message belongs to the caller. Statistics are dropped, so two states
    // that differ in them alone compare equal.
    pb::GameState copy = message;
    copy.clear_statistics();
    std::string bytes;
    copy.SerializeToString(&bytes);
    return bytes;
}

// Goes through the overload above, so a live state and a received message are compared on the same
// terms.
std::string comparableExport(const GameState& state)
{
    pb::GameState message;
    state.exportTo(message);
    return comparableExport(message);
}

// ================================================================ options

std::shared_ptr<GameOptions> RandomPlayDriver::makeOptions(const RandomPlayOptions& o)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = o.players;
    options->seed = static_cast<int32_t>(o.seed);
    options->playMode = 1;
    options->automaticDefeatedRedeploy = o.automaticDefeatedRedeploy;
    for (const std::string& pack : o.packs) {
        const std::string className = optionalPackClassName(pack);
        // An unknown pack gives an empty class name, which is not looked up. Both kinds of failure
        // end in the exception below, which lists the known names as "a, b, c".
        const VRN::DynObjectClass* cls = className.empty() ? nullptr : VRN::DynObjectClass::findByName(className);
        if (!cls) {
            std::string known;
            for (const std::string& name : optionalPackNames())
                known += (known.empty() ? "" : ", ") + name;
            throw VRN::Exception("Unknown component pack %s (the packs are %s)", pack.c_str(), known.c_str());
        }
        options->addOptionalComponentPack(cls);
    }
    if (!o.allFixes) {
        // Left without any field set, so the rules version is read from defaults alone.
        pb::RulesVersion none;
        options->rulesVersion = RulesVersion::fromPb(none);
    }
    SingleDeviceGameOptions::PlayerList players;
    for (int i = 0; i < o.players; ++i) {
        auto a = std::make_shared<SingleDeviceGameOptions::PlayerAttributes>();
        // Counted from 1: three players are "Player 1" to "Player 3". replayActions builds the
        // same names, which its events must share with the recorded game.
        a->setName("Player " + std::to_string(i + 1));
        players.push_back(a);
    }
    auto single = std::make_unique<SingleDeviceGameOptions>(players);
    single->firstPlayerIndex = -1;
    options->setSingleDeviceOptions(std::move(single));
    return options;
}

// ================================================================ choosing an action

namespace {

// A number from 0 to n - 1. The low 8 bits are dropped because those of a linear congruential
// generator repeat after short periods. For a draw of 0x12345 and n = 10 the shift leaves 291, so
// the result is 1. n must not be 0: callers check for an empty list first.
uint32_t pick(VRN::RandomGenerator& random, size_t n)
{
    return static_cast<uint32_t>((random.next() >> 8) % static_cast<uint32_t>(n));
}

// True for remainders below percent: 70 accepts 0 to 69, 0 accepts none. Each call uses up one
// random number, so adding, removing or reordering calls changes the rest of a game played from
// the same seed.
bool chance(VRN::RandomGenerator& random, int percent)
{
    return static_cast<int>((random.next() >> 8) % 100) < percent;
}

// A redeployment found legal but not yet made; it holds until the next action changes the state.
struct Move {
    const Token* token;
    Location to;
};

// Collects each pair of hand token and region that the rules accept at this moment. With
// onlyOwnRegions the regions are narrowed to those the active combo occupies; without an active
// combo that filter doesn't apply.
std::vector<Move> handMoves(Game& game, Player* player, bool onlyOwnRegions)
{
    std::vector<Move> out;
    GameState& g = game.getGameState();
    if (!player)
        return out;
    Tokens hand = player->handTokens();
    RacePowerCombo* active = g.activeCombo();
    for (const Token* t : hand) {
        // Only tokens the player may pick up now, as a player's hand would.
        if (!game.canUseToken(t))
            continue;
        for (const Region* r : g.board().regions()) {
            if (onlyOwnRegions && active && g.occupyingCombo(r) != active)
                continue;
            Location to = Location::makeRegion(r);
            if (game.canRedeployToken(t, to))
                out.push_back(Move{t, to});
        }
    }
    return out;
}

// The reverse of handMoves: tokens on the board that the player may take back into the hand.
std::vector<Move> boardToHandMoves(Game& game, Player* player)
{
    std::vector<Move> out;
    GameState& g = game.getGameState();
    if (!player)
        return out;
    Location hand = Location::makePlayerHand(player);
    for (const auto& record : g.regionStates())
        for (const Token* t : record->tokens())
            if (game.canUseToken(t) && game.canRedeployToken(t, hand))
                out.push_back(Move{t, hand});
    return out;
}

bool redeployOne(Game& game, VRN::RandomGenerator& random, const std::vector<Move>& moves)
{
    // An empty list returns before a random number is drawn, and false lets the caller go on to
    // its next choice.
    if (moves.empty())
        return false;
    const Move& m = moves[pick(random, moves.size())];
    game.redeployToken(m.token, m.to);
    return true;
}

} // namespace

// Makes one action for the player whose turn it is and returns true once it is made. Each case
// tries what suits its state, mostly by chance, and breaks out when it has nothing or passes; the
// code after the switch then finishes the state, or else tries any legal move. False means that
// nothing at all was possible, or that there is no current player.
bool RandomPlayDriver::playOneAction(Game& game, VRN::RandomGenerator& random)
{
    GameState& g = game.getGameState();
    Player* player = game.currentPlayer();
    if (!player)
        return false;
    const EPlayerState s = g.playerState();
    switch (s) {
    case EPlayerState::PickCombo: {
        std::vector<const RacePowerCombo*> choices;
        for (const auto& c : g.pile())
            if (game.canPickCombo(*c))
                choices.push_back(c.get());
        // Leaves the switch rather than calling pick() with 0.
        if (choices.empty())
            break;
        game.pickCombo(*choices[pick(random, choices.size())], true);
        return true;
    }
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline: {
        // The tests run from left to right, so a random number is drawn only if declining is open
        // in this state.
        if (s == EPlayerState::CopyOrDecline && game.canGoInDecline() && chance(random, 10)) {
            game.goInDecline();
            return true;
        }
        std::vector<const Power*> powers;
        for (const Power* p : g.gameBox().powers())
            if (g.canCopyPower(p))
                powers.push_back(p);
        // In the remaining 30 percent, or with nothing to copy, the state is finished below
        // without copying.
        if (!powers.empty() && chance(random, 70)) {
            game.copyPower(powers[pick(random, powers.size())]);
            return true;
        }
        break;
    }
    case EPlayerState::RollOrDecline:
        // Declines in one case of five; otherwise the state is finished.
        if (game.canGoInDecline() && chance(random, 20)) {
            game.goInDecline();
            return true;
        }
        break;
    case EPlayerState::MercenaryAfterFailedReinforcement: {
        // Wants 0, 1 or 2 coins and goes down to what can be paid: a wish for 2 with 1 payable
        // ends at 1. The loop stops at 0 without asking, so a payment call follows in any case.
        int coins = static_cast<int>(pick(random, 3));
        while (coins > 0 && !g.canPayCoins(coins, Location()))
            --coins;
        game.payCoins(coins, Location());
        return true;
    }
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::ExtraConquer:
    case EPlayerState::BeforeEndConquer: {
        // No decline before turn 3, so that combos get some turns of conquest first; after that
        // about one action in eight where it is allowed.
        if (game.canGoInDecline() && g.turn() >= 3 && chance(random, 12)) {
            game.goInDecline();
            return true;
        }
        // A rare abandonment: 4 percent of the actions in this state, and only if there is a token
        // to take back. Otherwise it falls through to the attacks.
        if (s == EPlayerState::ConquerOrDeclineOrAbandon && chance(random, 4) &&
            redeployOne(game, random, boardToHandMoves(game, player)))
            return true;
        std::vector<const Token*> attackers;
        // One token stands for the combo's race tokens, since listing each of them would repeat
        // the same attacks. Other usable tokens in the hand are added one by one.
        if (RacePowerCombo* combo = g.activeCombo()) {
            if (const Token* t = player->handTokenOfCombo(*combo))
                attackers.push_back(t);
            for (const Token* t : player->handTokens())
                if (!t->isRaceToken() && game.canUseToken(t))
                    attackers.push_back(t);
        }
        std::vector<std::pair<const Token*, const Region*>> attacks;
        for (const Token* t : attackers)
            for (const Region* r : g.board().regions())
                if (game.canAttackRegion(t, r, nullptr))
                    attacks.push_back({t, r});
        // Attacks in 85 percent of the cases, and also in the other 15 if the state can't be
        // finished, as the player would have nothing else to do. The number is drawn even when
        // finishing is impossible, because chance() stands first.
        if (!attacks.empty() && (chance(random, 85) || !game.canFinishCurrentState())) {
            auto a = attacks[pick(random, attacks.size())];
            game.attackRegion(a.first, a.second, nullptr);
            return true;
        }
        // Tokens that have to leave the hand can block the end of this state; placing one at a
        // time comes closer to it with each action.
        if (s == EPlayerState::BeforeEndConquer && !game.canFinishCurrentState() &&
            redeployOne(game, random, handMoves(game, player, false)))
            return true;
        break;
    }
    case EPlayerState::Redeploy:
        // Must go on placing while the state can't be finished. After that each action stops with
        // a chance of one in four, so the number of moves varies from game to game. An empty move
        // list leads to the finish below.
        if ((!game.canFinishCurrentState() || chance(random, 75)) &&
            redeployOne(game, random, handMoves(game, player, true)))
            return true;
        break;
    case EPlayerState::DefeatedRedeploy:
        // As in Redeploy, but regions held by other combos are not filtered out here: the rules
        // alone decide where the tokens go.
        if ((!game.canFinishCurrentState() || chance(random, 80)) &&
            redeployOne(game, random, handMoves(game, player, false)))
            return true;
        break;
    case EPlayerState::BeforeDecline:
    case EPlayerState::MustAbandon: {
        // Both directions go into one list, so a token may leave the board or be put back from the
        // hand, each move being equally likely.
        std::vector<Move> moves = boardToHandMoves(game, player);
        std::vector<Move> more = handMoves(game, player, false);
        moves.insert(moves.end(), more.begin(), more.end());
        if (redeployOne(game, random, moves))
            return true;
        break;
    }
    default:
        break;
    }
    // Reached when the case above passed or had nothing to offer.
    if (game.canFinishCurrentState()) {
        game.finishCurrentState();
        return true;
    }
    // Nothing that the state offers directly: any legal move at all.
    std::vector<Move> moves = handMoves(game, player, false);
    // Put after the hand moves. The order of the joined list is part of what a seed reproduces, as
    // pick() chooses by position.
    std::vector<Move> more = boardToHandMoves(game, player);
    moves.insert(moves.end(), more.begin(), more.end());
    return redeployOne(game, random, moves);
}

// ================================================================ the driver

namespace {

// Keeps a copy of every action on its way to the rules.
class RecordingEngine : public SingleDeviceGameEngine {
public:
    using SingleDeviceGameEngine::SingleDeviceGameEngine;
    void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) override
    {
        {
            // The lock covers both lists, so entry i of seats belongs to entry i of actions. It
            // ends with the block, before the base class is called, so the engine never works
            // under it.
            std::lock_guard<std::mutex> lock(recordMutex);
            std::string bytes;
            // Serialized before the event is passed on, because the move below gives it away.
            event->message()->SerializeToString(&bytes);
            actions.push_back(bytes);
            seats.push_back(static_cast<int>(player));
        }
        SingleDeviceGameEngine::sendEventToServer(std::move(event), player);
    }
    std::mutex recordMutex;
    std::vector<std::string> actions;
    std::vector<int> seats;
};

// What the event listener and the loop of drive() share; events and replicaQueue are touched under
// the mutex once the listener is attached.
struct SharedRecord {
    std::mutex mutex;
    std::vector<std::string> events;
    std::deque<std::unique_ptr<GameEventToClient>> replicaQueue;
};

std::string describe(const GameState& g, const GameEvent& e)
{
    (void)g;
    return e.description();
}

} // namespace

RandomPlayDriver::RandomPlayDriver(RandomPlayOptions options) : _options(std::move(options)) {}
RandomPlayDriver::~RandomPlayDriver() = default;

// Sets up a new game, plays it and adds the actions its engine recorded. These, with their seats
// and the same options, are what replayActions takes.
RandomPlayResult RandomPlayDriver::playNewGame()
{
    useFixedClock();
    auto options = makeOptions(_options);
    auto game = Game::create();
    // The recording engine goes in before setup(), so it is the one the game is set up with.
    auto engine = std::make_shared<RecordingEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    // Seeded before drive() starts the game, so what the server draws from the start on depends on
    // the seed.
    engine->setRandomSeed(static_cast<int>(_options.seed));
    RandomPlayResult result = drive(game, engine.get());
    // The engine may be used by another thread, so its lists are copied under their lock.
    std::lock_guard<std::mutex> lock(engine->recordMutex);
    result.clientActions = engine->actions;
    result.actionSeats = engine->seats;
    return result;
}

RandomPlayResult RandomPlayDriver::resumeGame(const std::string& path)
{
    useFixedClock();
    auto game = Game::loadFromFile(path);
    auto* engine = dynamic_cast<SingleDeviceGameEngine*>(game->getEngine());
    // A saved game with another kind of engine can't be driven from here, as the loop relies on
    // the single-device engine's idle state and export.
    if (!engine)
        throw std::system_error(make_error_code(kCannotResumeGame), "not a single-device game: " + path);
    if (_options.seedResumedEngine) {
        const int seed = static_cast<int>(_options.seed);
        // Handed to the worker, because the engine of a loaded game is already set up and its
        // generator must not change under a running action.
        engine->runOnWorker([engine, seed] { engine->setRandomSeed(seed); });
    }
    return drive(game, engine);
}

// Plays a game to its end, or to a save, a limit or a problem. Each round applies the waiting
// events to the game and to the second replica, waits until the engine is idle and all queues are
// empty, and at that quiet point checks, saves and makes one action. The order matters: comparing
// or acting with events still on their way would work on a stale state. Problems are gathered in
// the result instead of being thrown, except for errors that are not a VRN::Exception.
RandomPlayResult RandomPlayDriver::drive(std::shared_ptr<Game> game, SingleDeviceGameEngine* engine)
{
    RandomPlayResult result;
    if (const GameOptions* options = game->getGameOptions())
        result.players = options->nbrPlayers;
    // Shared ownership, because the listener stays with the engine and may outlive this call.
    auto record = std::make_shared<SharedRecord>();
    auto log = [&](const std::string& line) {
        if (_options.log)
            _options.log(line);
    };
    // Read before any event is applied; it separates a new game, which must be started, from a
    // resumed one.
    const bool fresh = game->getGameState().playerState() == EPlayerState::BeforeStart;
    std::unique_ptr<ClientRulesEngine> replica;
    if (_options.secondReplica)
        replica = std::make_unique<ClientRulesEngine>(game->getGameBoxShared(), nullptr);

    // Events already queued by the set-up (players added, or the resumed state).
    while (auto e = game->popServerEvent()) {
        std::string bytes;
        e->message()->SerializeToString(&bytes);
        // No lock yet: the listener that shares these lists is attached further down.
        record->events.push_back(bytes);
        if (replica)
            replica->applyEvent(GameEventToClient::copy(*e));
        // The second replica got its copy above, since this move gives the event away.
        game->clientRules()->applyEvent(std::move(e));
    }
    if (replica && !fresh) {
        // A resumed game: the second replica starts from the game's replica.
        pb::GameState m;
        // Taken after the queued events were applied, so both replicas start from the same state.
        game->getGameState().exportTo(m);
        replica->onGameState(m);
    }
    // A flag instead of the pointer: the listener then holds nothing of this call's replica and
    // merely queues for it.
    const bool withReplica = replica != nullptr;
    engine->addEventListener([record, withReplica](std::unique_ptr<GameEventToClient> e) {
        std::string bytes;
        e->message()->SerializeToString(&bytes);
        std::lock_guard<std::mutex> lock(record->mutex);
        record->events.push_back(bytes);
        // Without a second replica nobody would empty the queue, so the event is recorded and
        // dropped.
        if (withReplica)
            record->replicaQueue.push_back(std::move(e));
    });
    game->setErrorHandler(
        [&result](std::error_code code) { result.problems.push_back("engine error: " + code.message()); });
    // Started after the listener is attached, so the events of the start are recorded too.
    if (fresh)
        game->start();

    // The driver has its own generator, so its choices don't use up the server's numbers. XOR with
    // a constant other than 0 makes its seed differ from the engine's.
    VRN::LCGRandomGenerator random(_options.seed ^ 0x5bd1e995u);
    int lastTurn = -1;
    for (;;) {
        // Brings the game's own replica up to date; ends when no event is queued.
        while (game->processNextEvent()) {}
        if (replica) {
            for (;;) {
                std::unique_ptr<GameEventToClient> e;
                {
                    // Held just to take one event out. Applying it happens outside the lock, so
                    // the listener can add more meanwhile.
                    std::lock_guard<std::mutex> lock(record->mutex);
                    if (record->replicaQueue.empty())
                        break;
                    e = std::move(record->replicaQueue.front());
                    record->replicaQueue.pop_front();
                }
                replica->applyEvent(std::move(e));
            }
        }
        // Not quiet yet: either the engine is still working or events wait to be applied. Both
        // lead back to the top of the loop.
        if (!engine->isIdle() || game->queuedEventCount() > 0) {
            // Idle means every event of the action is queued. The worker
            // answers every action at once; a stall is a fault.
            if (game->queuedEventCount() == 0 && !engine->waitUntilIdle(std::chrono::seconds(30))) {
                result.problems.push_back("the engine did not answer within 30 s");
                break;
            }
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            // An event may have come in after the queue was emptied above. Going on would compare
            // a second replica that lags behind.
            if (!record->replicaQueue.empty())
                continue;
        }
        GameState& g = game->getGameState();
        ++result.quietPoints;
        if (_options.checkQuietPoints) {
            // Three states must agree: the server's, the game's replica and, if asked for, the
            // second replica. The game's replica is the common side of both comparisons, so a
            // message tells which partner differs.
            pb::GameState server;
            engine->exportGameState(&server);
            std::string a = comparableExport(server);
            std::string b = comparableExport(g);
            if (a != b)
                result.problems.push_back("replica differs from the server after action " +
                                          std::to_string(result.actions));
            if (replica && comparableExport(replica->gameState()) != b)
                result.problems.push_back("second replica differs after action " + std::to_string(result.actions));
            std::string broken = checkStateInvariants(g);
            if (!broken.empty())
                result.problems.push_back(broken);
            // Stops at the first bad quiet point, as later ones would repeat the same fault.
            // Errors reported by the engine are in the same list and stop the game here as well.
            if (!result.problems.empty())
                break;
        }
        if (g.playerState() == EPlayerState::AfterEnd) {
            // The end without an outcome still leaves the loop, but doesn't count as finished.
            result.finished = g.endOfGameOutcome() != nullptr;
            if (auto outcome = g.endOfGameOutcome()) {
                std::ostringstream out;
                out << "Game over after turn " << g.turn() << ":";
                for (const auto& r : outcome->results())
                    out << "  #" << r->ranking << " " << (r->player ? r->player->name() : "?") << " " << r->score
                        << " coins";
                result.outcomeText = out.str();
                log(result.outcomeText);
            }
            break;
        }
        // lastTurn starts at -1, so the first quiet point is reported too. A turn lasts many
        // actions but gets one line and one chance to save by turn.
        if (g.turn() != lastTurn) {
            lastTurn = g.turn();
            std::ostringstream out;
            out << "Turn " << g.turn() << ":";
            for (const auto& p : g.players()) {
                if (!p)
                    continue;
                out << "  " << p->name() << " " << p->getCoins() << " coins";
                // The first six characters of both class names are cut off; substr would throw for
                // a shorter name.
                if (RacePowerCombo* c = p->liveComboNotInDecline())
                    out << " [" << c->race()->getDynClass().name().substr(6) << "+"
                        << c->power()->getDynClass().name().substr(6) << "]";
            }
            log(out.str());
            // Saved at a quiet point, so no event of an earlier action is missing from the file.
            // The saved flag allows one save in a run, whichever of the two conditions comes
            // first.
            if (_options.saveAtTurn > 0 && g.turn() == _options.saveAtTurn && !_options.savePath.empty() &&
                !result.saved) {
                game->saveToFile(_options.savePath);
                result.saved = true;
                log("Saved at turn " + std::to_string(g.turn()) + " to " + _options.savePath);
                if (_options.stopAfterSave)
                    break;
            }
        }
        // Tested at each quiet point, not just at a new turn, because a state can come up in the
        // middle of one.
        if (!_options.saveAtState.empty() && !_options.savePath.empty() && !result.saved &&
            isStateToSave(g, _options.saveAtState, _options.saveWithComponent, _options.saveHoldingToken)) {
            game->saveToFile(_options.savePath);
            result.saved = true;
            log("Saved in state " + _options.saveAtState + " at turn " + std::to_string(g.turn()) + " to " +
                _options.savePath);
            // Leaves the game unfinished on purpose: finished is not set and no problem is added.
            if (_options.stopAfterSave)
                break;
        }
        // A bound for games that never reach an outcome. Tested before acting, so exactly
        // maxActions actions are made: with a limit of 500 the 501st is not tried.
        if (result.actions >= _options.maxActions) {
            result.problems.push_back("no outcome after " + std::to_string(result.actions) + " actions");
            break;
        }
        // Everything is idle here, so waiting longer would change nothing.
        if (!game->isLocalPlayerTurn() || !game->isReadyForAction()) {
            result.problems.push_back("stuck: nobody can act");
            break;
        }
        bool acted = false;
        try {
            // A chooser replaces the random driver entirely. It gets the same generator and must
            // return false if it did nothing, or the loop counts an action that never was.
            acted = _options.chooser ? _options.chooser(*game, random) : playOneAction(*game, random);
        } catch (const VRN::Exception& e) {
            // A refusal by the rules ends the run: the driver offers what it was told is legal, so
            // this shows a contradiction between the two.
            result.problems.push_back("refused: " + e.message());
            break;
        }
        if (!acted) {
            std::ostringstream out;
            out << "no legal action in state " << g.playerState();
            result.problems.push_back(out.str());
            break;
        }
        ++result.actions;
    }
    // The listener is still attached, so the copy needs the lock even after the loop.
    std::lock_guard<std::mutex> lock(record->mutex);
    result.serverEvents = record->events;
    (void)describe;
    return result;
}

// Plays recorded actions straight into a ServerRulesEngine, without a game, replica or worker, and
// returns the serialized events. With the options and seed of the recorded game these can be
// compared with its serverEvents.
std::vector<std::string> replayActions(const RandomPlayOptions& o, const std::vector<std::string>& actions,
                                       const std::vector<int>& seats)
{
    useFixedClock();
    auto options = RandomPlayDriver::makeOptions(o);
    auto box = GameBox::create(options);
    ServerRulesEngine server(box, [](const Player&) { return true; });
    std::vector<std::string> out;
    // Takes the events of one call in order. The order of the calls below, players, start and then
    // each action, therefore is the order of the result.
    auto keep = [&out](ServerRulesEngine::Events events) {
        for (auto& e : events) {
            std::string bytes;
            e->message()->SerializeToString(&bytes);
            out.push_back(bytes);
        }
    };
    std::vector<PlayerInfo> players;
    for (int i = 0; i < o.players; ++i)
        players.push_back(PlayerInfo{i, "Player " + std::to_string(i + 1)});
    keep(server.addPlayers(players));
    // Seeded between adding the players and the start, before any random number of the start is
    // drawn.
    server.setRandomSeed(o.seed);
    keep(server.start());
    for (size_t i = 0; i < actions.size(); ++i) {
        auto message = std::make_unique<pb::GameEvent>();
        // Thrown rather than skipped: all later actions rest on this one.
        if (!message->ParseFromString(actions[i]))
            throw std::system_error(make_error_code(kGameDataCorrupted), "recorded action does not parse");
        // A seat list that is too short gives -1 for the remaining actions instead of reading past
        // its end.
        keep(server.apply(GameEventToServer::adopt(std::move(message)), i < seats.size() ? seats[i] : -1));
    }
    return out;
}

} // namespace kvdm

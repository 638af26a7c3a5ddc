// The authoritative rules of a game.
#include "kvdm/ServerRulesEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Token.h"

#include <VRN/Logging.h>

#include <map>
#include <system_error>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

// ================================================================ IllegalActionException

IllegalActionException::IllegalActionException() : std::runtime_error("illegal") {}
IllegalActionException::IllegalActionException(std::unique_ptr<Action> action, PlayerActionType type)
    : std::runtime_error("illegal bot action"), _action(std::move(action)), _type(type)
{
}
// Takes over the action, so the source is left without one. The base is built anew with the same
// fixed text.
IllegalActionException::IllegalActionException(IllegalActionException&& other)
    : std::runtime_error("illegal bot action"), _action(std::move(other._action)), _type(other._type)
{
}
IllegalActionException::~IllegalActionException() = default;

// ================================================================ engine

int ServerRulesEngine::dieFace(uint32_t value)
{
    // Half of the six faces are 0. A value of 10 gives index 4 and so face 2.
    static const int faces[6] = {0, 0, 0, 1, 2, 3};
    return faces[value % 6];
}

ServerRulesEngine::ServerRulesEngine(std::shared_ptr<const GameBox> box, PlayerPredicate isLocal)
    : _core(box), _isLocal(std::move(isLocal))
{
    _core.createStatistics(_isLocal);
    // These lambdas read _random only when called, so they may be set before it exists. They hold
    // this, so the engine must stay at the same address.
    _core.dieProvider = [this] { return dieFace(_random->next()); };
    _core.shuffleProvider = [this] { return static_cast<unsigned>(_random->next()); };
    const GameOptions& options = box->options();
    if (const SingleDeviceGameOptions* single = options.singleDevice())
        _random = single->makeRandomGenerator();
    // Without a generator from the single-device options, the seed decides the sequence, and the
    // same seed and order of draws give the same game.
    if (!_random)
        _random = std::make_unique<VRN::LCGRandomGenerator>(static_cast<uint32_t>(options.seed));

    // Ties each decoded client action to the method that carries it out. apply first runs the
    // action through empty handlers and uses these only once it is accepted.
    _handlers.pickCombo = [this](const RacePowerCombo& c, bool confirmed) { onPickCombo(c, confirmed); };
    _handlers.attackRegion = [this](const Token& t, const Region& r, std::unique_ptr<const AttackModifier> m) {
        onAttackRegion(t, r, std::move(m));
    };
    _handlers.finishCurrentState = [this] { onFinishCurrentState(); };
    _handlers.redeployToken = [this](const Token& t, const Location& l) { onRedeployToken(t, l); };
    _handlers.goIntoDecline = [this] { onGoIntoDecline(); };
    _handlers.payCoins = [this](int coins, const Location& l) { onPayCoins(coins, l); };
    _handlers.rollDie = [this] { onRollDie(); };
    _handlers.copyPower = [this](const Power& p) { onCopyPower(p); };
}

ServerRulesEngine::Events ServerRulesEngine::collect(const std::function<void()>& body)
{
    // Gathers what the encoder emits during body, in order. Calls must not be nested, since the
    // inner one would clear the sink and the outer one would lose its later events.
    Events out;
    _encoder.setSink([&out](std::unique_ptr<GameEventToClient> e) { out.push_back(std::move(e)); });
    body();
    _encoder.setSink(nullptr);
    return out;
}

ServerRulesEngine::Events ServerRulesEngine::addPlayers(const std::vector<PlayerInfo>& players)
{
    return collect([&] {
        _core.state().addPlayers(players);
        _encoder.playersAdded(players);
    });
}

ServerRulesEngine::Events ServerRulesEngine::start(int defaultFirstSeat)
{
    return collect([&] {
        GameState& g = _core.state();
        // Draws from the same generator as the dice and the choice of first player, so moving this
        // step changes the game a seed produces.
        _core.shufflePiles(*_random);
        const GameOptions& options = g.gameBox().options();
        int first = defaultFirstSeat;
        const int n = static_cast<int>(g.playerCount());
        // On a single device a negative index means a random first player. Otherwise firstPlayer
        // counts from 1 and 0 leaves the default seat, so 3 means seat 2.
        if (const SingleDeviceGameOptions* single = options.singleDevice()) {
            first = single->firstPlayerIndex;
            if (first < 0)
                first = n > 0 ? static_cast<int>(_random->next() % static_cast<uint32_t>(n)) : 0;
        } else if (options.firstPlayer != 0) {
            first = options.firstPlayer - 1;
        }
        // A seat that does not exist falls back to 0, for example seat 4 in a game of three.
        if (first < 0 || first >= n)
            first = 0;
        _core.startGame(first);
        _encoder.gameState(g);
        emitWaitingForPlayer();
    });
}

ServerRulesEngine::Events ServerRulesEngine::apply(std::unique_ptr<GameEventToServer> action, int actingSeat)
{
    GameState& g = _core.state();
    if (!action || !action->message())
        throw std::system_error(make_error_code(kGameDataCorrupted), "empty action");
    // Decoding first: any unknown reference refuses the action untouched.
    ClientActionHandlers probe;
    // Empty handlers turn the visit into a dry run that only tests whether the action can be
    // decoded.
    probe.pickCombo = [](const RacePowerCombo&, bool) {};
    probe.attackRegion = [](const Token&, const Region&, std::unique_ptr<const AttackModifier>) {};
    probe.finishCurrentState = [] {};
    probe.redeployToken = [](const Token&, const Location&) {};
    probe.goIntoDecline = [] {};
    probe.payCoins = [](int, const Location&) {};
    probe.rollDie = [] {};
    probe.copyPower = [](const Power&) {};
    if (!visitClientAction(g, *action, probe))
        throw std::system_error(make_error_code(kGameDataCorrupted),
                                "unknown action " + std::to_string(action->eventId()));
    // From here on the action is known to be readable, so a refusal is about timing, turn or
    // rules, and each has its own error code.
    if (g.playerState() == EPlayerState::AfterEnd || g.playerState() == EPlayerState::BeforeStart)
        throw std::system_error(make_error_code(kIgnored), "the game is not running");
    // A negative seat skips the turn check, for callers that do not tie the action to a seat.
    if (actingSeat >= 0 && (!g.currentPlayer() || g.currentPlayer()->seat() != actingSeat))
        throw std::system_error(make_error_code(kNotYourTurn), "action from seat " + std::to_string(actingSeat));
    if (!isClientActionLegal(g, *action))
        throw std::system_error(make_error_code(kIgnored),
                                "illegal action " + std::to_string(action->eventId()) + " refused");
    return collect([&] {
        // Decodes the action a second time, now with the real handlers. This is the first step in
        // apply that changes the game.
        visitClientAction(g, *action, _handlers);
        emitWaitingForPlayer();
    });
}

ServerRulesEngine::Events ServerRulesEngine::exportState()
{
    return collect([&] {
        _encoder.gameState(_core.state());
        emitWaitingForPlayer();
    });
}

ServerRulesEngine::Events ServerRulesEngine::waitingForPlayer()
{
    return collect([&] { emitWaitingForPlayer(); });
}

void ServerRulesEngine::restoreGameState(const pb::GameState& message)
{
    // A fresh state takes the message, so nothing of the current one lingers;
    // a refused message leaves the current state in place.
    GameState& old = _core.state();
    auto fresh = GameState::create(old.gameBoxPtr());
    fresh->restore(message, _isLocal);
    // Player names are carried over from the old state by seat. Seats the new state does not have
    // are passed over.
    for (const auto& p : old.players())
        if (p && p->seat() >= 0 && static_cast<size_t>(p->seat()) < fresh->playerCount())
            if (Player* same = fresh->players()[static_cast<size_t>(p->seat())].get())
                same->setName(p->name());
    // Statistics that came with the message are kept; new ones are made only if it brought none,
    // sized for the restored number of players.
    if (!fresh->getStatistics())
        fresh->setStatistics(GameStatistics::create(static_cast<int>(fresh->playerCount()), _isLocal));
    _core.replaceState(std::move(fresh));
}

void ServerRulesEngine::setStatistics(std::shared_ptr<GameStatistics> statistics)
{
    _core.state().setStatistics(std::move(statistics));
}

void ServerRulesEngine::emitWaitingForPlayer()
{
    GameState& g = _core.state();
    // Nobody is waited for once the game is over, which lets apply call this after every action,
    // including the one that ends the game.
    if (g.playerState() == EPlayerState::AfterEnd)
        return;
    Player* p = g.currentPlayer();
    if (!p)
        return;
    _encoder.waitingForPlayer(*p, actionTypeOf(g.playerState()));
}

// ================================================================ sequencing

void ServerRulesEngine::prepareConquestStep()
{
    GameState& g = _core.state();
    if (_core.activeComboRollsDie()) {
        // A player who may still decline gets the choice first, and the die is then rolled by
        // onRollDie. Otherwise it is rolled here and now.
        if (g.canGoInDecline()) {
            _core.setPlayerState(EPlayerState::RollOrDecline);
            _encoder.playerStateChanged(EPlayerState::RollOrDecline);
        } else {
            // With fix4286 a die value already set is used again: 2 stays 2, while 4, set by
            // goIntoDecline, leads to a new roll.
            int value = (g.gameBox().options().rules().fix4286() && g.dieValue() != 4) ? g.dieValue()
                                                                                        : _core.dieProvider();
            _core.applyDieValue(value, Location(), berserkPowerClass());
            _encoder.dice(value, Location(), berserkPowerClass());
        }
    }
    if (_core.activeComboHasSkagsRule()) {
        unsigned r = _core.shuffleProvider();
        // The core and the clients get the same number, so both arrive at the same loot order.
        _core.setLootShuffle(r);
        _encoder.shuffleLoot(r);
    }
}

void ServerRulesEngine::scoring()
{
    // The awards are worked out in full before any are paid, because applyBonuses also runs the
    // end-of-turn hook.
    Awards b = _core.computeTurnBonuses();
    _core.applyBonuses(b);
    _encoder.bonus(b, true);
    // With the switch on, the defeated players' redeployment starts here. With it off,
    // onFinishCurrentState starts it after this returns, so it is started once either way.
    if (_core.state().gameBox().options().rules().fix4265())
        _core.startDefeatedRedeployAfterScoring();
}

void ServerRulesEngine::afterScoring()
{
    GameState& g = _core.state();
    if (g.playerState() == EPlayerState::DefeatedRedeploy) {
        // Without automatic redeployment the turn waits here for the defeated player's own moves.
        if (!g.gameBox().options().automaticDefeatedRedeploy)
            return;
        automaticDefeatedRedeploy();
        Player* current = g.explicitCurrentPlayer();
        Player* next = current ? _core.findDefeatedRedeployer(g.nextPlayer(*current)) : nullptr;
        // The search begins after the current player, so getting the same player back means nobody
        // else is left.
        if (next && next != current) {
            _core.startDefeatedRedeploy(next);
            _encoder.stateChangedToDefeatedRedeploy(*next);
            return;
        }
    }
    nextTurn();
}

void ServerRulesEngine::nextTurn()
{
    GameState& g = _core.state();
    // Checked before a new turn starts, so the last player's turn leads straight to the outcome.
    if (g.isLastTurn()) {
        endOfGame();
        return;
    }
    // Counted from the active player rather than the current one, so redeployment by defeated
    // players does not shift the turn order.
    Player* q = g.nextPlayer(*g.activePlayer());
    _core.startTurn(*q);
    _encoder.startTurn(*q);
    Player* active = g.activePlayer();
    const bool live = active->liveComboNotInDecline() != nullptr;
    RacePowerCombo* now = g.activeCombo();
    // A live combo that does not copy powers goes to conquest, one that does may copy or decline,
    // and a player without a live combo has to pick one.
    if (live && !(now && now->copiesPowers())) {
        _core.setPlayerState(EPlayerState::ConquerOrDeclineOrAbandon);
        // Sent before prepareConquestStep, which may announce RollOrDecline on top of it; the last
        // state sent must be the one in force.
        _encoder.playerStateChanged(EPlayerState::ConquerOrDeclineOrAbandon);
        prepareConquestStep();
    } else {
        EPlayerState s = live ? EPlayerState::CopyOrDecline : EPlayerState::PickCombo;
        _core.setPlayerState(s);
        _encoder.playerStateChanged(s);
    }
}

void ServerRulesEngine::nextDefeatedRedeploy()
{
    GameState& g = _core.state();
    Player* current = g.explicitCurrentPlayer();
    Player* r = current ? _core.findDefeatedRedeployer(g.nextPlayer(*current)) : nullptr;
    // Either nobody has tokens to redeploy or the search has come round to the same player, so
    // play moves on.
    if (!r || r == current) {
        nextTurn();
        return;
    }
    _core.startDefeatedRedeploy(r);
    _encoder.stateChangedToDefeatedRedeploy(*r);
}

void ServerRulesEngine::endOfGame()
{
    GameState& g = _core.state();
    _core.setPlayerState(EPlayerState::AfterEnd);
    // Race tokens on the board, counted by the owner's seat. Reading a seat with no entry gives 0,
    // so players without tokens need no special case.
    std::map<int, int> onBoard;
    for (const auto& record : g.regionStates())
        for (const Token* t : record->tokens())
            if (t->isRaceToken())
                if (Player* owner = g.ownerOfRaceToken(t))
                    ++onBoard[owner->seat()];
    std::vector<std::unique_ptr<PlayerOutcome>> results;
    for (const auto& p : g.players()) {
        if (!p)
            continue;
        // The callback for players who have left is optional; without it everyone counts as
        // present.
        results.push_back(PlayerOutcome::make(p.get(), p->getCoins(), onBoard[p->seat()], _hasLeft ? _hasLeft(*p) : false));
    }
    auto outcome = EndOfGameOutcome::create(std::move(results));
    auto stats = g.getStatistics();
    // The outcome is stored in the state before it is sent, so the state already holds what the
    // events report.
    g.setEndOfGame(outcome, stats);
    _encoder.playerStateChanged(EPlayerState::AfterEnd);
    _encoder.endOfGameOutcome(*outcome, stats.get());
}

void ServerRulesEngine::automaticDefeatedRedeploy()
{
    GameState& g = _core.state();
    Player* current = g.explicitCurrentPlayer();
    if (!current)
        return;
    // Tokens are grouped by combo in the order they appear in the hand, so the same hand leads to
    // the same moves.
    std::vector<std::pair<RacePowerCombo*, std::vector<const Token*>>> groups;
    Tokens hand = current->handTokens();
    for (const Token* t : hand) {
        if (!t->isRaceToken() || !g.canTakeToken(t))
            continue;
        RacePowerCombo* combo = t->getCombo(g);
        if (!combo)
            continue;
        bool placeable = false;
        for (const Region* r : g.regionsOccupiedBy(*combo))
            if (g.canRedeployToken(t, Location::makeRegion(r))) {
                placeable = true;
                break;
            }
        // A token that fits in none of its combo's regions stays in the hand.
        if (!placeable)
            continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == combo; });
        if (it == groups.end())
            groups.push_back({combo, {t}});
        else
            it->second.push_back(t);
    }
    for (auto& group : groups) {
        std::vector<const Region*> targets;
        for (const Region* r : g.regionsOccupiedBy(*group.first))
            if (g.canRedeployToken(group.second.front(), Location::makeRegion(r)))
                targets.push_back(r);
        if (targets.empty())
            continue;
        for (size_t i = 0; i < group.second.size(); ++i) {
            const Token* t = group.second[i];
            // Deals the tokens out in turn: five tokens over two regions go 0, 1, 0, 1, 0, so the
            // first gets three and the second two.
            Location to = Location::makeRegion(targets[i % targets.size()]);
            // Earlier moves in this loop may have changed what is allowed. A token refused here is
            // skipped and keeps its place.
            if (!g.canRedeployToken(t, to))
                continue;
            // The first event is made while the token is still in its old place, the second once
            // it has arrived.
            _encoder.redeployingToken(t, to);
            _core.moveToken(t, to);
            _encoder.tokenRedeployed(t, to);
        }
    }
}

void ServerRulesEngine::declineSequence()
{
    GameState& g = _core.state();
    RacePowerCombo* active = g.activeCombo();
    // Read before the decline, since it decides the order: such a combo scores first and then
    // declines, the others decline first and score what is left on the board.
    const bool a = active && active->canDeclineAfterConquest();
    if (a) {
        _core.setPlayerState(EPlayerState::Scoring);
        scoring();
    }
    RacePowerCombo* declining = g.activePlayerLiveCombo();
    // The id is saved now because the event is sent after the decline has changed the combo. With
    // no live combo no event is sent.
    RacePowerComboID id = declining ? declining->comboId() : RacePowerComboID();
    _core.goIntoDecline();
    if (declining)
        _encoder.wentIntoDecline(*g.activePlayer(), id);
    if (!a)
        scoring();
    // With the switch on, scoring may already have started a defeated redeployment, and
    // afterScoring deals with it before the next turn.
    if (g.gameBox().options().rules().fix4265())
        afterScoring();
    else
        nextTurn();
}

// ================================================================ action handlers

void ServerRulesEngine::onPickCombo(const RacePowerCombo& combo, bool confirmed)
{
    GameState& g = _core.state();
    Player* p = g.activePlayer();
    // The handler receives a const reference, but the core has to move this very object out of the
    // pile.
    RacePowerCombo* picked = const_cast<RacePowerCombo*>(&combo);
    // Copied before the pick, which hands the combo over to the player.
    const RacePowerComboID id = combo.comboId();
    _core.pickCombo(picked, confirmed);
    if (!confirmed) {
        _encoder.comboPicked(*p, id, nullptr, false);
        return;
    }
    // The new combo that refills the pile is drawn here and sent with the event, so clients add
    // the same one.
    RacePowerComboID next = g.nextComboId();
    g.addComboToPile(next);
    _encoder.comboPicked(*p, id, &next, true);
    if (_core.activeComboCopiesPowers()) {
        _core.setPlayerState(EPlayerState::Copy);
        _encoder.playerStateChanged(EPlayerState::Copy);
        return;
    }
    RacePowerCombo* a = g.activeCombo();
    // If the picked combo is the active one, conquest starts at once. If another combo was
    // activated, the player may also abandon regions first.
    _core.setPlayerState(a && a->comboId() == id ? EPlayerState::Conquer : EPlayerState::ConquerOrAbandon);
    prepareConquestStep();
    // The state is read again, as prepareConquestStep may have changed it to RollOrDecline.
    _encoder.playerStateChanged(g.playerState());
}

void ServerRulesEngine::onAttackRegion(const Token& token, const Region& region,
                                       std::unique_ptr<const AttackModifier> modifier)
{
    GameState& g = _core.state();
    Player* p = g.activePlayer();
    _encoder.attackingRegion(*p, &token, &region);
    // The core takes ownership of the modifier it is given, and the event below still needs one,
    // so it gets a copy.
    auto copy = AttackModifier::clone(modifier.get());
    auto result = _core.attackRegion(&token, &region, std::move(copy));
    _encoder.regionAttacked(*p, &token, &region, result.first, result.second, modifier.get());
    if (result.second) {
        // The defeated combo's components may ask for a die roll, depending on the attacking
        // token. The roll is tied to the region and credited to the pygmy race class.
        if (RacePowerCombo* defeated = g.defeatedCombo(&region))
            if (defeated->checkAttackTokenType(g, &token)) {
                int die = _core.dieProvider();
                const VRN::DynObjectClass* pygmy = pygmyRaceClass();
                _core.applyDieValue(die, Location::makeRegion(&region), pygmy);
                _encoder.dice(die, Location::makeRegion(&region), pygmy);
            }
    }
    // Each conquest that leaves the player in Conquer sets up the next one, including a new die
    // roll or loot shuffle where the combo calls for it.
    if (g.playerState() == EPlayerState::Conquer) {
        prepareConquestStep();
        _encoder.playerStateChanged(g.playerState());
    }
}

void ServerRulesEngine::onFinishCurrentState()
{
    GameState& g = _core.state();
    const EPlayerState s = g.playerState();
    switch (s) {
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::ExtraConquer:
    case EPlayerState::BeforeEndConquer:
        _core.endConquest();
        _encoder.endConquerPhase();
        return;
    case EPlayerState::Redeploy:
        _core.endRedeploy();
        _encoder.endRedeploy();
        // endRedeploy chooses the next state. Scoring ends the turn, while a conquest state means
        // there is more to conquer and has to be prepared like any other step.
        if (g.playerState() == EPlayerState::Scoring) {
            scoring();
            // scoring does this itself when fix4265 is on, so it is done here only when the switch
            // is off.
            if (!g.gameBox().options().rules().fix4265())
                _core.startDefeatedRedeployAfterScoring();
            afterScoring();
        } else if (RulesCore::isConquestState(g.playerState())) {
            prepareConquestStep();
        }
        return;
    case EPlayerState::DefeatedRedeploy: nextDefeatedRedeploy(); return;
    case EPlayerState::RollOrDecline:
        // Finishing this state means the player chose to roll rather than decline.
        onRollDie();
        emitWaitingForPlayer();
        return;
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline:
        _core.endCopy();
        _encoder.endCopyPhase();
        prepareConquestStep();
        // endCopy sets the next state and prepareConquestStep may change it again, so it is read
        // only now.
        _encoder.playerStateChanged(g.playerState());
        return;
    default: return;
    }
}

void ServerRulesEngine::onRedeployToken(const Token& token, const Location& location)
{
    GameState& g = _core.state();
    _encoder.redeployingToken(&token, location);
    _core.moveToken(&token, location);
    _encoder.tokenRedeployed(&token, location);
    // The decline was put on hold by onGoIntoDecline until a token had been moved; this move
    // completes it.
    if (g.playerState() == EPlayerState::BeforeDecline) {
        declineSequence();
        return;
    }
    if (g.playerState() == EPlayerState::DefeatedRedeploy && !g.gameBox().options().automaticDefeatedRedeploy) {
        Player* current = g.explicitCurrentPlayer();
        // A search that starts at the current player and does not return that player shows they
        // have nothing left to place, so their redeployment ends by itself.
        if (current && _core.findDefeatedRedeployer(current) != current) {
            onFinishCurrentState();
            emitWaitingForPlayer();
        }
    }
}

void ServerRulesEngine::onGoIntoDecline()
{
    GameState& g = _core.state();
    // The switch decides which combo is asked: the player's live one or whichever is active.
    RacePowerCombo* combo = g.gameBox().options().rules().fix4051() ? g.activePlayerLiveCombo() : g.activeCombo();
    // A component can require a token move before the decline. The game then waits in
    // BeforeDecline, and onRedeployToken picks the sequence up.
    if (combo && combo->checkDeclineCondition(g)) {
        _core.setPlayerState(EPlayerState::BeforeDecline);
        _encoder.playerStateChanged(EPlayerState::BeforeDecline);
        return;
    }
    declineSequence();
}

void ServerRulesEngine::onPayCoins(int coins, const Location& location)
{
    _encoder.coinsPayed(coins, location);
    _core.payCoins(coins, location);
}

void ServerRulesEngine::onRollDie()
{
    int die = _core.dieProvider();
    _core.applyDieValue(die, Location(), nullptr);
    _encoder.dice(die, Location(), nullptr);
    // Set after the die value is applied. The choice to decline is gone once the die is rolled.
    _core.setPlayerState(EPlayerState::ConquerOrAbandon);
    _encoder.playerStateChanged(EPlayerState::ConquerOrAbandon);
}

void ServerRulesEngine::onCopyPower(const Power& power)
{
    _encoder.copyPower(&power);
    _core.copyPower(&power);
    // Has to follow the copy, since the copied power may change whether the combo rolls a die or
    // shuffles loot.
    prepareConquestStep();
}

} // namespace kvdm

// The client replica: one handler per server event.
#include "kvdm/ClientRulesEngine.h"

#include "kvdm/GameBox.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include "gameObjects.pb.h"

namespace kvdm {

// Connects the core's hooks and the event handlers to this object. The lambdas capture this, so
// the engine must stay at the same address as long as they can be called.
ClientRulesEngine::ClientRulesEngine(std::shared_ptr<const GameBox> box, Sink sink) : _core(std::move(box))
{
    _core.notificationSink = std::move(sink);
    // The replica never rolls for itself: it hands the core the value that onRegionAttacked stored
    // from the server. Resetting to -1 makes each value usable once, so after a 3 is drawn a
    // second draw gives -1 rather than the old 3. The notification goes out before the core gets
    // the value.
    _core.dieProvider = [this] {
        int v = _pendingDieValue;
        _pendingDieValue = -1;
        post(std::make_unique<DieRolledNotification>(&_core.state(), v, nullptr));
        return v;
    };
    // Works like the die: the server's value is taken from the store, which is then reset.
    _core.shuffleProvider = [this] {
        int v = _pendingShuffleValue;
        _pendingShuffleValue = -1;
        return static_cast<unsigned>(v);
    };
    GameEventToClientHandlers& h = _handlers;
    h.endRedeploy = [this] { onEndRedeploy(); };
    h.endConquerPhase = [this] { onEndConquerPhase(); };
    h.endOfGameOutcome = [this](std::shared_ptr<const EndOfGameOutcome> o, std::shared_ptr<GameStatistics> s) {
        onEndOfGameOutcome(std::move(o), std::move(s));
    };
    h.dice = [this](int v, const Location& l, const VRN::DynObjectClass* c) { onDice(v, l, c); };
    h.playersAdded = [this](const std::vector<PlayerInfo>& p) { onPlayersAdded(p); };
    h.wentIntoDecline = [this](const Player& p, const RacePowerCombo& c) { onWentIntoDecline(p, c); };
    h.bonus = [this](const Awards& b, bool end) { onBonus(b, end); };
    h.tokenRedeployed = [this](const Token& t, const Location& l) { onTokenRedeployed(t, l); };
    h.redeployingToken = [this](const Token& t, const Location& l) { onRedeployingToken(t, l); };
    h.regionAttacked = [this](const Player& p, const Token& t, const Region& r, int d, bool s,
                              std::unique_ptr<const AttackModifier> m) { onRegionAttacked(p, t, r, d, s, std::move(m)); };
    h.attackingRegion = [this](const Player& p, const Token& t, const Region& r) { onAttackingRegion(p, t, r); };
    // Both pick events end in onComboPicked; a null id pointer marks the one that brings no new
    // combo.
    h.comboPickedWithNew = [this](const Player& p, RacePowerCombo& c, const RacePowerComboID& id) {
        onComboPicked(p, c, &id);
    };
    h.comboPicked = [this](const Player& p, RacePowerCombo& c) { onComboPicked(p, c, nullptr); };
    h.playerStateChanged = [this](EPlayerState s) { onPlayerStateChanged(s); };
    h.waitingForPlayer = [this](const Player& p, PlayerActionType t) { onWaitingForPlayer(p, t); };
    h.startTurn = [this](const Player& p) { onStartTurn(p); };
    h.stateChangedToDefeatedRedeploy = [this](const Player& p) { onStateChangedToDefeatedRedeploy(p); };
    h.gameState = [this](const pb::GameState& m) { onGameState(m); };
    h.coinsPayed = [this](int c, const Location& l) { onCoinsPayed(c, l); };
    h.copyPower = [this](const Power& p) { onCopyPower(p); };
    h.endCopyPhase = [this] { onEndCopyPhase(); };
    h.shuffleLoot = [this](unsigned v) { onShuffleLoot(v); };
}

// Without a sink the notification is simply dropped, so handlers need not check for one.
void ClientRulesEngine::post(std::unique_ptr<VRN::Notification> notification)
{
    if (_core.notificationSink)
        _core.notificationSink(std::move(notification));
}

// The event is decoded against the replica as it stands now, so events must be applied in the
// order the server sent them.
void ClientRulesEngine::applyEvent(std::unique_ptr<GameEventToClient> event)
{
    dispatchServerEvent(_core.state(), std::move(event), _handlers);
}

bool ClientRulesEngine::canUseToken(const Token* token)
{
    return token && _core.state().canTakeToken(token);
}

// Works out the label for the player's "finish" action, with an empty string meaning there is
// none. The tests go from special to general: an explicit current player who is redeploying, then
// the active player's rights, then the roll and copy states, then the combo's own phase name, then
// the plain state. Players are compared by seat, so the argument need not be the same object as
// the one in the state.
std::string ClientRulesEngine::getFinishStateActionName(const Player& player)
{
    GameState& g = _core.state();
    if (g.explicitCurrentPlayer() && g.explicitCurrentPlayer()->seat() == player.seat())
        return NotificationNames::FinishRedeployment;
    RacePowerCombo* a = g.activeCombo();
    const bool isActive = g.activePlayer() && g.activePlayer()->seat() == player.seat();
    bool ok = false;
    if (isActive && a) {
        // An active combo that is not in decline can always be finished. One in decline counts
        // only if a different combo is waiting to be activated.
        if (!a->isInDecline())
            ok = true;
        else {
            RacePowerCombo* next = _core.comboToActivate();
            ok = next && next != a;
        }
    }
    if (!ok)
        return "";
    const EPlayerState s = g.playerState();
    if (s == EPlayerState::RollOrDecline)
        return NotificationNames::MayRollDie;
    if (s == EPlayerState::Copy || s == EPlayerState::CopyOrDecline)
        return NotificationNames::Conquer;
    // A name supplied by the combo wins over the general names below, but not over the roll and
    // copy labels already returned.
    std::string extra = a->getExtraPhaseName(g);
    if (!extra.empty())
        return extra;
    switch (s) {
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::ExtraConquer:
    case EPlayerState::BeforeEndConquer: return NotificationNames::Redeploy;
    case EPlayerState::Redeploy:
        // Ending the redeployment leads to the next combo if one is waiting, otherwise to the end
        // of the turn.
        return _core.comboToActivate() ? NotificationNames::ActivateNextCombo : NotificationNames::FinishTurn;
    default: return "";
    }
}

void ClientRulesEngine::onPlayersAdded(const std::vector<PlayerInfo>& players)
{
    _core.state().addPlayers(players);
}

// Names are copied while the old state is still installed, and the notification is posted after
// the swap so that it carries the new state.
void ClientRulesEngine::onGameState(const pb::GameState& message)
{
    // A fresh replica takes the state, so nothing of the old one lingers; a
    // refused state leaves the old replica in place.
    auto fresh = GameState::create(_core.state().gameBoxPtr());
    fresh->restore(message, nullptr);
    // Names travel only with the players-added event.
    for (const auto& p : _core.state().players())
        if (p && p->seat() >= 0 && static_cast<size_t>(p->seat()) < fresh->playerCount())
            if (Player* same = fresh->players()[static_cast<size_t>(p->seat())].get())
                same->setName(p->name());
    _core.replaceState(std::move(fresh));
    post(std::make_unique<GameStateNotification>(NotificationNames::FullGameStateChanged, &_core.state()));
}

// This and the next seven handlers pass the server's decision straight to the core and post
// nothing themselves.
void ClientRulesEngine::onStartTurn(const Player& player) { _core.startTurn(player); }
void ClientRulesEngine::onPlayerStateChanged(EPlayerState state) { _core.setPlayerState(state); }
void ClientRulesEngine::onStateChangedToDefeatedRedeploy(const Player& player) { _core.startDefeatedRedeploy(&player); }
void ClientRulesEngine::onEndRedeploy() { _core.endRedeploy(); }
void ClientRulesEngine::onEndConquerPhase() { _core.endConquest(); }
void ClientRulesEngine::onEndCopyPhase() { _core.endCopy(); }
void ClientRulesEngine::onCoinsPayed(int coins, const Location& location) { _core.payCoins(coins, location); }
void ClientRulesEngine::onCopyPower(const Power& power) { _core.copyPower(&power); }

// The pick is applied first and the replacement joins the pile afterwards. The player argument is
// unused, as the core gets only the combo.
void ClientRulesEngine::onComboPicked(const Player&, RacePowerCombo& combo, const RacePowerComboID* newCombo)
{
    _core.pickCombo(&combo, newCombo != nullptr);
    if (newCombo)
        _core.state().addComboToPile(*newCombo);
}

// Only announces the attack; the replica changes when onRegionAttacked arrives.
void ClientRulesEngine::onAttackingRegion(const Player& player, const Token& token, const Region& region)
{
    post(std::make_unique<AttackingRegionNotification>(&player, &token, &region));
}

// Replays the attack with the server's die value, then reports it. The value must be stored before
// attackRegion, because the core may draw it through dieProvider during that call.
void ClientRulesEngine::onRegionAttacked(const Player& player, const Token& token, const Region& region, int dieValue,
                                         bool success, std::unique_ptr<const AttackModifier> modifier)
{
    GameState& g = _core.state();
    _pendingDieValue = dieValue;
    auto result = _core.attackRegion(&token, &region, std::move(modifier));
    const int d = result.first;
    // A negative value means there is no die to show, so the notification gets a null pointer
    // instead.
    int32_t shown = d;
    post(std::make_unique<RegionAttackedNotification>(&player, &token, &region, d >= 0 ? &shown : nullptr, success));
    if (g.playerState() == EPlayerState::MercenaryAfterFailedReinforcement) {
        // The plan is read before the die value is applied, since that step can change the state
        // the plan depends on.
        AttackPlan plan = g.attackPlan(&token, &region);
        int m = plan ? plan->missing : 0;
        _core.applyDieValue(d, Location(), nullptr);
        // The amount is half of what is missing, rounded up: 3 missing gives 2, and 4 missing also
        // gives 2.
        post(std::make_unique<MercenaryMayPayNotification>(&player, (m + 1) / 2));
    }
}

// The bonuses are applied before the notification, so a listener reads the updated state. At the
// end of a turn the defeated redeployment starts last, once scoring has been reported.
void ClientRulesEngine::onBonus(const Awards& bonuses, bool atEndOfTurn)
{
    _core.applyBonuses(bonuses);
    post(std::make_unique<BonusNotification>(&_core.state(), bonuses, atEndOfTurn));
    if (atEndOfTurn)
        _core.startDefeatedRedeployAfterScoring();
}

// Announces a move that has not happened yet, so the token's current location is its starting
// point. Nothing is changed here.
void ClientRulesEngine::onRedeployingToken(const Token& token, const Location& destination)
{
    GameState& g = _core.state();
    Location from = g.tokenLocation(&token);
    post(std::make_unique<RedeployingTokenNotification>(g.currentPlayer(), &token, from, destination));
}

void ClientRulesEngine::onTokenRedeployed(const Token& token, const Location& destination)
{
    GameState& g = _core.state();
    // Must be read before moveToken; afterwards the token's location would already be the
    // destination.
    Location from = g.tokenLocation(&token);
    _core.moveToken(&token, destination);
    post(std::make_unique<TokenRedeployedNotification>(g.currentPlayer(), &token, from, destination));
}

// The core is told to decline without being given a combo; the one from the event only serves the
// notification.
void ClientRulesEngine::onWentIntoDecline(const Player&, const RacePowerCombo& combo)
{
    _core.goIntoDecline();
    post(std::make_unique<WentIntoDeclineNotification>(&combo));
}

void ClientRulesEngine::onWaitingForPlayer(const Player& player, PlayerActionType type)
{
    post(std::make_unique<WaitingForPlayerNotification>(&player, static_cast<int32_t>(type)));
}

// For a roll on a region, listeners hear the value before it takes effect and still see the old
// state. For other locations the value is applied first, so they see the result.
void ClientRulesEngine::onDice(int value, const Location& location, const VRN::DynObjectClass* component)
{
    if (location.kind() == Location::RegionKind) {
        post(std::make_unique<DieRolledNotification>(&_core.state(), value, component));
        _core.applyDieValue(value, location, component);
    } else {
        _core.applyDieValue(value, location, component);
        post(std::make_unique<DieRolledNotification>(&_core.state(), value, component));
    }
}

// The value is stored before the core is called, so a draw through shuffleProvider during that
// call gets the server's number.
void ClientRulesEngine::onShuffleLoot(unsigned value)
{
    _pendingShuffleValue = static_cast<int>(value);
    _core.setLootShuffle(value);
}

// The outcome is put into the state before posting, because the notification carries only the
// state and listeners must find the result there.
void ClientRulesEngine::onEndOfGameOutcome(std::shared_ptr<const EndOfGameOutcome> outcome,
                                           std::shared_ptr<GameStatistics> stats)
{
    _core.state().setEndOfGame(std::move(outcome), std::move(stats));
    post(std::make_unique<EndOfGameNotification>(&_core.state()));
}

} // namespace kvdm

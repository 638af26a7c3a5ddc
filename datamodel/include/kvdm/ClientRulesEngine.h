/*
 * Takes server events one at a time through applyEvent and declares an on method for each kind of
 * event, with a handler set as a member. The game itself lives in _core, and the last die and
 * shuffle values are kept beside it. Results leave through the sink, which takes ownership of each
 * notification.
 */
#pragma once
// A client's replica of the game: replays the server's events with the same
// rules core and posts the notifications the screens learn from.
#include "kvdm/GameEvent.h"
#include "kvdm/RulesCore.h"

#include <functional>
#include <memory>
#include <string>

namespace kvdm {

class ClientRulesEngine {
public:
    using Sink = std::function<void(std::unique_ptr<VRN::Notification>)>;

    ClientRulesEngine(std::shared_ptr<const GameBox> box, Sink sink);
    ClientRulesEngine(const ClientRulesEngine&) = delete;
    ClientRulesEngine& operator=(const ClientRulesEngine&) = delete;

    // Malformed events are refused with std::system_error "Game data is
    // corrupted" before the replica changes.
    void applyEvent(std::unique_ptr<GameEventToClient> event);
    bool canUseToken(const Token* token);
    std::string getFinishStateActionName(const Player& player);

    // A mutable reference to the replica itself: a change made through it bypasses applyEvent and
    // its check for malformed events.
    GameState& gameState() { return _core.state(); }
    RulesCore& rulesCore() { return _core; }
    int pendingDieValue() const { return _pendingDieValue; }
    int pendingShuffleValue() const { return _pendingShuffleValue; }

    void onPlayersAdded(const std::vector<PlayerInfo>& players);
    void onGameState(const pb::GameState& message);
    void onStartTurn(const Player& player);
    void onPlayerStateChanged(EPlayerState state);
    // newCombo is a pointer where its neighbours are references, so it can be null and has to be
    // tested before use.
    void onComboPicked(const Player& player, RacePowerCombo& combo, const RacePowerComboID* newCombo);
    void onAttackingRegion(const Player& player, const Token& token, const Region& region);
    // Ownership of the modifier passes in with the call; the other arguments are only borrowed.
    void onRegionAttacked(const Player& player, const Token& token, const Region& region, int dieValue, bool success,
                          std::unique_ptr<const AttackModifier> modifier);
    void onBonus(const Awards& bonuses, bool atEndOfTurn);
    void onRedeployingToken(const Token& token, const Location& destination);
    void onTokenRedeployed(const Token& token, const Location& destination);
    void onWentIntoDecline(const Player& player, const RacePowerCombo& combo);
    void onWaitingForPlayer(const Player& player, PlayerActionType type);
    void onDice(int value, const Location& location, const VRN::DynObjectClass* component);
    void onShuffleLoot(unsigned value);
    void onEndOfGameOutcome(std::shared_ptr<const EndOfGameOutcome> outcome, std::shared_ptr<GameStatistics> stats);
    void onStateChangedToDefeatedRedeploy(const Player& player);
    void onEndRedeploy();
    void onEndConquerPhase();
    void onCoinsPayed(int coins, const Location& location);
    void onCopyPower(const Power& power);
    void onEndCopyPhase();

private:
    void post(std::unique_ptr<VRN::Notification> notification);

    GameEventToClientHandlers _handlers;
    // Both pending values read -1 until one is set.
    int _pendingDieValue = -1;
    int _pendingShuffleValue = -1;
    // Members are built in the order declared, so the handlers and pending values exist before the
    // core does, and the core is destroyed first.
    RulesCore _core;
};

} // namespace kvdm

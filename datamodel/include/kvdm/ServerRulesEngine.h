#pragma once
// The authority of a game: applies the players' actions with the rules core,
// strings the steps into turns, draws every random value and answers each
// action with the server events that let every replica repeat it.
#include "kvdm/ClientActionEncoding.h"
#include "kvdm/GameEvent.h"
#include "kvdm/RulesCore.h"

#include <VRN/RandomGenerator.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pb {
class GameState;
}

namespace kvdm {

class GameBox;

// A computer player's proposed move; the computer players define the kinds.
class Action {
public:
    virtual ~Action() = default;
};

class IllegalActionException : public std::runtime_error {
public:
    IllegalActionException();
    IllegalActionException(std::unique_ptr<Action> action, PlayerActionType type);
    IllegalActionException(IllegalActionException&& other);
    ~IllegalActionException() override;

    const Action* action() const { return _action.get(); }
    PlayerActionType actionType() const { return _type; }

private:
    std::unique_ptr<Action> _action;
    PlayerActionType _type = PlayerActionType::None;
};

class ServerRulesEngine {
public:
    using Events = std::vector<std::unique_ptr<GameEventToClient>>;
    using PlayerPredicate = std::function<bool(const Player&)>;

    ServerRulesEngine(std::shared_ptr<const GameBox> box, PlayerPredicate isLocal);

    Events addPlayers(const std::vector<PlayerInfo>& players);
    Events start(int defaultFirstSeat = 0);
    // Checks the action before anything changes: a payload naming something
    // the game does not have is refused with std::system_error "Game data is
    // corrupted"; an action from a seat that is not to act with "Not your
    // turn" (when a seat is given); an action the legality tests refuse with
    // the "ignored" code. A refused action changes nothing.
    Events apply(std::unique_ptr<GameEventToServer> action, int actingSeat = -1);
    Events exportState();
    // Only the WaitingForPlayer event of the current state.
    Events waitingForPlayer();
    void restoreGameState(const pb::GameState& message);
    void setStatistics(std::shared_ptr<GameStatistics> statistics);
    void setHasLeftGamePredicate(PlayerPredicate predicate) { _hasLeft = std::move(predicate); }
    uint32_t getRandomSeed() const { return _random->getSeed(); }
    void setRandomSeed(uint32_t seed) { _random->setSeed(seed); }

    GameState& gameState() { return _core.state(); }
    RulesCore& rulesCore() { return _core; }

    static int dieFace(uint32_t value);

private:
    Events collect(const std::function<void()>& body);
    void emitWaitingForPlayer();
    void prepareConquestStep();
    void scoring();
    void afterScoring();
    void nextTurn();
    void nextDefeatedRedeploy();
    void endOfGame();
    void automaticDefeatedRedeploy();
    void declineSequence();

    void onPickCombo(const RacePowerCombo& combo, bool confirmed);
    void onAttackRegion(const Token& token, const Region& region, std::unique_ptr<const AttackModifier> modifier);
    void onFinishCurrentState();
    void onRedeployToken(const Token& token, const Location& location);
    void onGoIntoDecline();
    void onPayCoins(int coins, const Location& location);
    void onRollDie();
    void onCopyPower(const Power& power);

    std::unique_ptr<VRN::RandomGenerator> _random;
    EventEncoder _encoder;
    RulesCore _core;
    ClientActionHandlers _handlers;
    PlayerPredicate _isLocal;
    PlayerPredicate _hasLeft;
};

} // namespace kvdm

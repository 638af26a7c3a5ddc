#pragma once
// The rules of one game: owns the game state and changes it step by step.
// The same core runs in the authoritative server rules and in every replica;
// it never draws a random value itself but asks the providers its owner sets.
#include "kvdm/GameState.h"

#include <functional>
#include <memory>
#include <utility>

namespace VRN {
class DynObjectClass;
class Notification;
class RandomGenerator;
}

namespace kvdm {

class RulesCore {
public:
    using Sink = std::function<void(std::unique_ptr<VRN::Notification>)>;

    explicit RulesCore(std::shared_ptr<const GameBox> box);
    RulesCore(const RulesCore&) = delete;
    RulesCore& operator=(const RulesCore&) = delete;

    GameState& state() { return *_state; }
    const GameState& state() const { return *_state; }
    // Replaces the owned state (a replica taking a full state).
    void replaceState(std::unique_ptr<GameState> state);

    Sink notificationSink;
    std::function<int()> dieProvider;
    std::function<unsigned()> shuffleProvider;

    bool hasSink() const { return static_cast<bool>(notificationSink); }
    void postNotification(std::unique_ptr<VRN::Notification> notification);

    // ---- turn and phase machine
    void setPlayerState(EPlayerState state);
    void plainStateChange(EPlayerState state);
    void resetDie();
    void setCurrentPlayer(const Player* player);
    void clearCurrentPlayer();
    void shufflePiles(VRN::RandomGenerator& generator);
    void startGame(int firstSeat);
    void startTurn(const Player& player);
    RacePowerCombo* comboToActivate();
    void activateCombo(const Player& player, RacePowerCombo* combo);
    void readyTroops(RacePowerCombo* combo);
    void endCopy();
    void endRedeploy();
    Player* findDefeatedRedeployer(Player* start);
    void startDefeatedRedeploy(const Player* player);
    void startDefeatedRedeployAfterScoring();
    bool activeComboCopiesPowers() const;
    bool activeComboRollsDie() const;
    bool activeComboHasSkagsRule() const;
    void createStatistics(const std::function<bool(const Player&)>& isLocal);

    // ---- conquest
    std::pair<int, bool> attackRegion(const Token* token, const Region* region,
                                      std::unique_ptr<const AttackModifier> modifier);
    bool canStillAttack();
    void continueConquest();
    void endConquest();
    void payCoins(int coins, const Location& location);
    void applyDieValue(int value, const Location& location, const VRN::DynObjectClass* componentClass);
    void setLootShuffle(unsigned value);
    void moveLostTokensToIgor();

    // ---- redeployment, decline and scoring
    void moveToken(const Token* token, const Location& destination);
    void goIntoDecline();
    Awards computeTurnBonuses();
    void applyBonuses(const Awards& bonuses);

    // ---- picking and copying
    void pickCombo(RacePowerCombo* combo, bool confirmed);
    void copyPower(const Power* power);
    void releaseCopiedPowers(const RacePowerCombo& picked);

    static bool isConquestState(EPlayerState state);

private:
    void installStateSink();
    Player* searchDefeated(Player* start);

    std::unique_ptr<GameState> _state;
};

// Class records that identify who rolled a die; null when that component is
// not registered (its pack not built in).
const VRN::DynObjectClass* berserkPowerClass();
const VRN::DynObjectClass* pygmyRaceClass();

} // namespace kvdm

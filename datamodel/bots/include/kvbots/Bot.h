#pragma once
// The computer player's interface and the machinery every bot shares: the
// captured event, the private rules core, the snapshot of the state, the
// dispatch by action kind, the default decisions and the redeploy loop guard.
#include "kvdm/ClientActionEncoding.h"
#include "kvdm/GameEvent.h"
#include "kvdm/GameState.h"
#include "kvdm/RulesCore.h"
#include "kvdm/ServerRulesEngine.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pb {
class GameState;
}

namespace kvdm {

struct AttackOption;

class Bot {
public:
    virtual ~Bot() = default;
    // One client action for the seat the rules wait for, or null. The state is
    // only queried (some queries borrow pooled records and give them back).
    virtual std::unique_ptr<GameEventToServer> computeAction(GameState& state, PlayerActionType type) = 0;
    virtual void setPickIndex(int) {}
};

// One step of a turn chosen by the first-generation bot's planner.
class BotAction : public Action {
public:
    enum Kind : int { Attack = 0, Decline = 1, Finish = 2, Abandon = 3, Redeploy = 4 };

    static std::shared_ptr<const BotAction> attack(const Region* region, const Token* token,
                                                   std::unique_ptr<const AttackModifier> modifier);
    static std::shared_ptr<const BotAction> goIntoDecline();
    static std::shared_ptr<const BotAction> finish();
    static std::shared_ptr<const BotAction> abandon(const Region* region);
    static std::shared_ptr<const BotAction> redeploy(const Token* token, const Location& location);

    int kind = Finish;
    const Region* attackRegion = nullptr;
    const Token* attackToken = nullptr;
    std::unique_ptr<const AttackModifier> modifier;
    const Region* abandonedRegion = nullptr;
    const Token* redeployedToken = nullptr;
    Location redeployTarget;
};

// The refused event of a bot, kept by the manager's error.
class RejectedBotEvent : public Action {
public:
    explicit RejectedBotEvent(std::unique_ptr<GameEventToServer> e) : event(std::move(e)) {}
    std::unique_ptr<GameEventToServer> event;
};

// A board picture of the redeploying race, to notice a redeployment going round in circles.
struct RedeploySnapshot {
    uint32_t hash = 0;
    TokenPlacement::Pairs pairs;
    bool operator==(const RedeploySnapshot& o) const { return hash == o.hash && pairs == o.pairs; }
};

struct RulesCoreDeleter {
    void operator()(RulesCore* core) const;
};

class AbstractBot : public Bot {
public:
    AbstractBot();
    ~AbstractBot() override;

    std::unique_ptr<GameEventToServer> computeAction(GameState& state, PlayerActionType type) override;
    void setPickIndex(int index) override { _pickIndex = index; }

    // Evaluation hooks of the turn search.
    virtual std::vector<AttackOption> listAttackOptions(int depth);
    virtual float getDeclineBias() { return 0.0f; }
    virtual float getComboWorth(const RacePowerCombo&) { return 0.0f; }
    virtual float getCopyWorth(const RacePowerCombo&) { return 0.0f; }

    // Decisions, one per kind of action.
    virtual void pickCombo() = 0;
    virtual void conquerOrDecline();
    virtual void redeploy();
    virtual void defeatedRedeploy();
    virtual void beforeDecline();
    virtual void mustAbandon();
    virtual void payCoins();
    virtual void rollDie();
    virtual void copyPowerOrFinish();

    GameState& workingState() const { return *_working; }
    int playerIndex() const { return _playerIndex; }
    int pickIndex() const { return _pickIndex; }
    // The player at the bot's own seat in the working state.
    Player* ownPlayer() const;
    const RulesCore* privateCore() const { return _core.get(); }
    size_t redeployHistorySize() const { return _history.size(); }

protected:
    // Action encoders, each sending through the capture callback.
    void sendFinish();
    void sendDecline();
    void sendPick(const RacePowerCombo& combo);
    void sendAttack(const Token& token, const Region& region, std::unique_ptr<const AttackModifier> modifier);
    void sendRedeploy(const Token& token, const Location& location);
    void sendPayCoins(int coins, const Location& location);
    void sendRollDie();
    void sendCopyPower(const Power& power);
    bool hasPendingEvent() const { return _pending != nullptr; }

    RulesCore& core() { return *_core; }
    GameState& givenState() const { return *_given; }
    const pb::GameState& snapshot() const { return *_snapshot; }
    void setWorkingState(GameState* state) { _working = state; }

private:
    bool redeployLoopGuard(GameState& state, PlayerActionType type);
    void dispatch(PlayerActionType type);

    SendFunction _send;
    GameState* _working = nullptr;
    int _playerIndex = -1;
    std::unique_ptr<GameEventToServer> _pending;
    std::unique_ptr<RulesCore, RulesCoreDeleter> _core;
    GameState* _given = nullptr;
    std::unique_ptr<pb::GameState> _snapshot;
    int _pickIndex = -1;
    std::vector<std::unique_ptr<RedeploySnapshot>> _history;
};

// A legal client action for the seat, whatever the state: the last resort
// when a bot fails, so that the game never waits for a seat forever. Null
// only when the state offers nothing at all.
std::unique_ptr<GameEventToServer> fallbackAction(GameState& state, PlayerActionType type);

} // namespace kvdm

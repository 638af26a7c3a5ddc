/*
 * Holds the search for a good turn together with the bot whose rules core it plays on. A plan
 * starts at a root Simulation, which SimulationSearch grows level by level: an AttackOption listed
 * by the bot becomes a child, and a child can be replayed on the bot through its simulate methods.
 * Simulations are shared and constant, so partial turns can branch from one parent, while the
 * changing state stays in the bot. The search keeps only a reference to that bot, so the bot must
 * outlive it.
 */
#pragma once
// The first-generation strategic computer player: plans conquests, picks and
// copies by playing candidate turns on a private rules core, and redeploys by
// quick region evaluations.
#include "kvbots/Bot.h"
#include "kvbots/Kv1Model.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {

class Simulation;

// A candidate attack or token placement with its expected worth.
struct AttackOption {
    // Tokens and regions are borrowed raw pointers, valid only while the state they came from
    // lives; the modifier is the one part an option owns.
    const Token* token = nullptr;
    const Region* region = nullptr;
    std::unique_ptr<const AttackModifier> modifier;
    const Token* placedToken = nullptr;
    const Region* placementRegion = nullptr;
    float value = 0.0f;
    bool needsDie = false;

    // The unique_ptr member rules out generated copies, so copying is written by hand; that in
    // turn suppresses the implicit default constructor and moves, which are therefore restored
    // here.
    AttackOption() = default;
    AttackOption(AttackOption&&) = default;
    AttackOption& operator=(AttackOption&&) = default;
    AttackOption(const AttackOption& o);
    AttackOption& operator=(const AttackOption& o);

    // m: tokens the reinforcement die must still supply.
    static AttackOption attack(const Token* token, const Region* region, float value, int missing,
                               std::unique_ptr<const AttackModifier> modifier = nullptr);
    static AttackOption placement(const Token* token, const Region* region, float value);
};

// Both this interface and Bot have virtual destructors, so a Kv1Bot can be deleted through either
// base.
class Kv1BotHelper {
public:
    virtual ~Kv1BotHelper() = default;
    virtual int getRegionCoins(const Region* region, const RacePowerCombo* combo) = 0;
    virtual float getRegionValue(const Region* region, const kv1bot::Kv1Component* component) = 0;
    virtual const Region* findWeakestRegion(const RacePowerCombo* combo) = 0;
    virtual const Region* findRegionWithoutToken(const RacePowerCombo* combo, const std::string& typeName) = 0;
    virtual const Region* findBestPlacement(const RacePowerCombo* combo, const Token* token) = 0;
};

// Minimal-standard linear congruential generator, one per bot, never reseeded.
class MinStdRandom {
public:
    // The product stays below 2^47, hence the 64-bit step before the remainder. From state 1 the
    // first results are 48271 and 182605794. The modulus is prime, so a non-zero state never
    // becomes 0 and results run from 1 to 2147483646.
    uint32_t next()
    {
        _state = static_cast<uint32_t>((static_cast<uint64_t>(_state) * 48271u) % 2147483647u);
        return _state;
    }
    // Uniform integer in [0, n - 1] by rejection, so every entry is equally likely.
    uint32_t uniform(uint32_t n);

private:
    // Must not be 0, since the generator would then return 0 forever. The fixed start gives every
    // new bot the same sequence, which keeps games repeatable.
    uint32_t _state = 1;
};

class Kv1Bot : public AbstractBot, public Kv1BotHelper {
public:
    Kv1Bot();
    ~Kv1Bot() override;

    std::vector<AttackOption> listAttackOptions(int depth) override;
    float getDeclineBias() override;
    float getComboWorth(const RacePowerCombo& combo) override;
    float getCopyWorth(const RacePowerCombo& combo) override;

    // Decisions not overridden here, namely beforeDecline, mustAbandon and payCoins, keep the
    // behaviour of AbstractBot.
    void pickCombo() override;
    void conquerOrDecline() override;
    void redeploy() override;
    void defeatedRedeploy() override;
    void rollDie() override;
    void copyPowerOrFinish() override;

    int getRegionCoins(const Region* region, const RacePowerCombo* combo) override;
    float getRegionValue(const Region* region, const kv1bot::Kv1Component* component) override;
    const Region* findWeakestRegion(const RacePowerCombo* combo) override;
    const Region* findRegionWithoutToken(const RacePowerCombo* combo, const std::string& typeName) override;
    const Region* findBestPlacement(const RacePowerCombo* combo, const Token* token) override;

    float regionValue(const Region* region, const RacePowerCombo* combo);
    float defenceValue(const Region* region, const RacePowerCombo* combo);
    // The caller owns the move. executeMove takes a reference, so a null result has to be handled
    // before calling it.
    std::unique_ptr<kv1bot::Kv1RedeployMove> chooseRedeployMove(const RacePowerCombo* combo);

    // Simulation on the private rules core, between beginSimulation and endSimulation.
    void beginSimulation();
    void endSimulation();
    void simulatePickCombo(RacePowerCombo* pileCombo);
    void simulateAbandon();
    void simulateDecline();
    void simulateCopyPower(const Power* power);
    // The modifier is only lent for the call; ownership stays with the option or BotAction that
    // holds it.
    void simulateAttack(const Region* region, const Token* token, const AttackModifier* modifier);
    void simulateRedeploy(const Token* token, const Location& location);
    void finishSimulatedTurn();
    void readyTroops();

    kv1bot::Kv1ComponentRegistry& components() { return _components; }
    kv1bot::Kv1TokenRegistry& tokens() { return _tokens; }
    kv1bot::Kv1RegionCache& regions() { return _regions; }
    MinStdRandom& random() { return _random; }

private:
    void executeMove(const kv1bot::Kv1RedeployMove& move);

    // The registries and the cache hold a plain pointer back to this bot. It stays valid because
    // the bot can be neither copied nor moved, its base owning unique_ptr members.
    kv1bot::Kv1ComponentRegistry _components;
    kv1bot::Kv1TokenRegistry _tokens;
    kv1bot::Kv1RegionCache _regions;
    MinStdRandom _random;
};

// One possible course of the bot's turn; immutable once made.
class Simulation {
public:
    static std::shared_ptr<const Simulation> root();
    static std::shared_ptr<const Simulation> pickRoot(const RacePowerCombo* combo);
    static std::shared_ptr<const Simulation> abandonRoot();
    static std::shared_ptr<const Simulation> declineRoot();
    static std::shared_ptr<const Simulation> copyRoot(const Power* power);

    // Leaves this node untouched and returns a new one, so several options can be tried from the
    // same parent.
    std::shared_ptr<const Simulation> child(const AttackOption& option) const;
    std::shared_ptr<const Simulation> withOutcome(int coins, int raceTokens) const;
    void replay(Kv1Bot& bot) const;

    float score = 0.0f;
    // Copying this list copies pointers only, so turns with a common beginning can share the same
    // constant actions.
    std::vector<std::shared_ptr<const BotAction>> moves;
    const RacePowerCombo* comboToPick = nullptr;
    bool abandonsRegions = false;
    bool goesIntoDecline = false;
    int coinsGained = 0;
    int raceTokensInHand = 0;
    const Power* powerToCopy = nullptr;
};

// Breadth-first beam search over simulated turns.
class SimulationSearch {
public:
    // Without a cap, breadth-first growth multiplies at each level: ten options per turn would
    // give 1000 partial turns after three attacks.
    static constexpr size_t kBeamWidth = 50;

    explicit SimulationSearch(Kv1Bot& bot) : _bot(bot) {}
    void run(std::shared_ptr<const Simulation> root);
    // Shares ownership of the result, so the chosen turn stays usable after the search object is
    // gone.
    std::shared_ptr<const Simulation> best() const;

    const std::vector<std::shared_ptr<const Simulation>>& frontier() const { return _frontier; }
    const std::vector<std::shared_ptr<const Simulation>>& finished() const { return _finished; }
    // Keeps the beam's best partial turns (exposed for tests).
    static void trim(std::vector<std::shared_ptr<const Simulation>>& list, size_t width);

private:
    void expand(const std::shared_ptr<const Simulation>& s, int depth);
    void finishCandidates();

    Kv1Bot& _bot;
    std::vector<std::shared_ptr<const Simulation>> _frontier;
    std::vector<std::shared_ptr<const Simulation>> _finished;
};

std::shared_ptr<const BotAction> planConquestAction(Kv1Bot& bot);
const RacePowerCombo* planPickCombo(Kv1Bot& bot);
// Returns a combo, whereas copyRoot and sendCopyPower take a Power, so the caller has to get the
// power from the result.
const RacePowerCombo* planCopyPower(Kv1Bot& bot);

} // namespace kvdm

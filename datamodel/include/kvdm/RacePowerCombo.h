/*
 * Answers rules questions for a race, its power and, while one is set, a copied power. Two private
 * walks visit these parts in that fixed order and skip the null ones, so a hook can treat them
 * alike as ComboComponent pointers. The combo also records its own life: a state, the turns on
 * which it became active and copied, and the player holding it. RacePowerComboID names a combo by
 * numbers where no pointer is at hand.
 */
#pragma once
// A race paired with a special power: the single place where the rules ask
// races and powers, folding their hook answers.
#include "kvdm/ComboComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pb {
class Combo;
class ComboID;
}

namespace VRN {
class DynObjectClass;
}

namespace kvdm {

class GameBox;
class GameState;
class Player;
class Region;

// Identity by value. A copied power is not part of it, so copying does not change which combo an
// id names.
struct RacePowerComboID {
    int32_t raceId = -1;
    int32_t powerId = -1;

    RacePowerComboID() = default;
    RacePowerComboID(int race, int power) : raceId(race), powerId(power) {}
    RacePowerComboID(const Race* race, const Power* power);
    explicit RacePowerComboID(const pb::ComboID& message);

    // Both halves must be -1: race 3 with power -1 is incomplete but not null.
    bool isNull() const { return raceId == -1 && powerId == -1; }
    void toPb(pb::ComboID& message) const;
    const VRN::DynObjectClass* getRaceClass() const;
    const VRN::DynObjectClass* getPowerClass() const;

    bool operator==(const RacePowerComboID& o) const { return raceId == o.raceId && powerId == o.powerId; }
    bool operator!=(const RacePowerComboID& o) const { return !(*this == o); }
    // Orders by race first and by power only on a tie: (2, 9) comes before (3, 1), which comes
    // before (3, 4). This agrees with operator==, so ids can serve as keys of a sorted container.
    bool operator<(const RacePowerComboID& o) const
    {
        return raceId != o.raceId ? raceId < o.raceId : powerId < o.powerId;
    }
};

// The pointers only refer to where the value comes from; a Bonus owns none of them, so it must not
// be used after they are gone.
struct Bonus {
    int32_t value = 0;
    const RacePowerCombo* combo = nullptr;
    const Player* player = nullptr;
    const Region* region = nullptr;
    const ComboComponent* component = nullptr;

    // The value is the third argument although it is the first field.
    Bonus(const RacePowerCombo* c, const Player* p, int v, const Region* r, const ComboComponent* comp)
        : value(v), combo(c), player(p), region(r), component(comp) {}
};

// Race, power and player are held by plain pointers that the combo does not delete, so they must
// outlive it.
class RacePowerCombo {
public:
    enum State : int32_t { InPlay = 1, Declining = 2, Discarded = 3, Declined = 4 };

    // VRN::Exception when the box lacks the race or the power.
    static std::unique_ptr<RacePowerCombo> make(const GameBox& box, const RacePowerComboID& id);
    static std::unique_ptr<RacePowerCombo> fromPb(const GameBox& box, const pb::Combo& message);
    void toPb(pb::Combo& message) const;
    bool matchesPb(const pb::Combo& message) const;
    RacePowerComboID comboId() const;

    int32_t state() const { return _state; }
    const Race* race() const { return _race; }
    const Power* power() const { return _power; }
    // Null while no power is copied.
    const Power* getCopiedPower() const { return _copiedPower; }
    Player* player() const { return _player; }
    void setPlayer(Player* p) { _player = p; }
    int32_t turnBecameActive() const { return _turnBecameActive; }
    int32_t copyTurn() const { return _copyTurn; }
    int32_t minAttackTokens() const { return _minAttackTokens; }

    // Overwrites the turn even when one is already recorded, so a combo brought back into play
    // counts from the new turn: first activated on turn 2 and again on turn 6, it reports 6.
    void activate(int turn) { _state = InPlay; _turnBecameActive = turn; }
    // This and the two setters below do not check the state they leave, so keeping the steps in
    // order is up to the caller.
    void setDeclining() { _state = Declining; }
    void discard() { _state = Discarded; }
    void decline() { _state = Declined; }
    // The first call wins: turn 3 followed by turn 5 leaves 3. As 0 means unset, a turn numbered 0
    // would not hold against a later call.
    void setTurnBecameActiveIfUnset(int turn) { if (_turnBecameActive == 0) _turnBecameActive = turn; }
    void setCopyTurnIfUnset(int turn) { if (_copyTurn == 0) _copyTurn = turn; }
    void setCopiedPower(GameState& state, const Power* power);
    // Removes the power from both component walks at once, but leaves _copyTurn as it was.
    void clearCopiedPower() { _copiedPower = nullptr; }
    int startingTokenCount() const;
    std::string raceTokenType() const;
    // Covers the step into decline as well as its end. A discarded combo answers false, so false
    // does not by itself mean that the combo is in play.
    bool isInDecline() const { return _state == Declining || _state == Declined; }
    bool hasComponent(const ComboComponent* component) const;
    bool hasTokensOnBoard(GameState& state) const;
    bool isPlaying() const;

    // Folded hooks.
    int getExtraSkipCost() const;
    int getTokensAddedWhenSkipped() const;
    int getAttackCostModifier(GameState& state, const Region* region) const;
    std::string getExtraPhaseName(GameState& state) const;
    bool actsInDecline() const;
    bool canDeclineAfterConquest() const;
    bool allowsExtraDeclineCombo() const;
    bool rollsDieBeforeConquest() const;
    bool hasDiplomatRule() const;
    bool hasExtraConquestPhase() const;
    bool hasIgorRule() const;
    bool mayPayForReinforcement() const;
    bool hasBeforeEndConquerPhase() const;
    bool hasIceWitchesRule() const;
    bool keepsPreviousDeclineCombos() const;
    bool copiesPowers() const;
    bool hasSkagsRule() const;
    bool canAttackNonAdjacent(GameState& state, const Region* region) const;
    bool filterForbiddenRegion(GameState& state, const Region* region) const;
    bool checkFinishState(GameState& state) const;
    int adjustTokensLostOnDefeat(GameState& state, const Region* region) const;
    int addAttackCoinCost(GameState& state) const;
    bool checkDeclineCondition(GameState& state) const;
    bool checkAttackTokenType(GameState& state, const Token* token) const;
    // Const here protects only the combo's own fields. This hook and those after it receive a
    // modifiable GameState, so they can change the game.
    void giveStartingTokens(GameState& state) const;
    void onTurnEnding(GameState& state) const;
    void removeTokensOnDecline(GameState& state) const;
    void onConquestEnd(GameState& state) const;
    void collectTokens(GameState& state) const;
    void onPlayerStateChanged(GameState& state) const;
    void onBeforeEndConquer(GameState& state) const;
    void onRegionAbandoned(GameState& state, const Region* region) const;
    void onRegionConquered(GameState& state, const Region* region) const;
    void onRegionLost(GameState& state, const Region* region) const;
    void onComboVisited(GameState& state, const RacePowerCombo& combo) const;

    Awards turnAwards(GameState& state) const;
    // Results go into the caller's awards rather than a return value, so one collection can be
    // passed along for several regions.
    void regionAwards(GameState& state, const Region* region, Awards& awards) const;
    bool canReachRegion(GameState& state, const Region* region) const;
    bool isNextToOwnRegion(GameState& state, const Region* region, bool mountainOnly) const;

private:
    // Private, so a combo is obtained through make or fromPb. std::make_unique cannot reach this
    // constructor.
    RacePowerCombo(const Race* race, const Power* power);
    // Calls f on the race, then the power, then the copied power, which fixes the order of any
    // effects f has. With nothing copied, f runs at most twice.
    template <class F> void forEachComponent(F&& f) const
    {
        if (_race) f(static_cast<const ComboComponent*>(_race));
        if (_power) f(static_cast<const ComboComponent*>(_power));
        if (_copiedPower) f(static_cast<const ComboComponent*>(_copiedPower));
    }
    // Stops at the first true: if the power agrees, the copied power is not asked. Use
    // forEachComponent when every part must be reached. Without any part the answer is false.
    template <class F> bool anyComponent(F&& f) const
    {
        if (_race && f(static_cast<const ComboComponent*>(_race))) return true;
        if (_power && f(static_cast<const ComboComponent*>(_power))) return true;
        if (_copiedPower && f(static_cast<const ComboComponent*>(_copiedPower))) return true;
        return false;
    }

    int32_t _state = InPlay;
    // Race and power have no default value, so the constructor must set both before a walk tests
    // them for null.
    const Race* _race;
    const Power* _power;
    const Power* _copiedPower = nullptr;
    Player* _player = nullptr;
    // In both turn fields 0 stands for not yet set.
    int32_t _turnBecameActive = 0;
    int32_t _copyTurn = 0;
    int32_t _minAttackTokens = 1;
};

using ComboList = std::vector<std::unique_ptr<RacePowerCombo>>;
// The iterator points into the given list, so adding or erasing combos can invalidate it.
ComboList::const_iterator findComboById(const ComboList& combos, const RacePowerComboID& id);

} // namespace kvdm

/*
 * Declares the base class whose virtual hooks let a race or a power bend a rule, with Race and
 * Power derived from it. Some hooks answer a question by return value, some adjust a bool, a
 * number or an award list passed by reference, and the rest react to a step of the game. Nearly
 * all are const and receive the GameState, so what they change lives there and not in the
 * component. Two macros supply the repeated part of a concrete class.
 */
#pragma once
// Races and powers. Every rule that differs between them is a hook here
// whose default is the plain rule; components keep no per-game state.
#include "kvdm/Location.h"
#include "kvdm/Tokens.h"

#include <VRN/VRNObject.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {

class GameBox;
class GameState;
class Region;
class Token;
class RacePowerCombo;
struct Bonus;

using Awards = std::vector<std::shared_ptr<const Bonus>>;

class ComboComponent : public VRN::DynObject {
public:
    // The count is fixed at construction; there is no setter.
    explicit ComboComponent(int nbrTokens) : _nbrTokens(nbrTokens) {}
    ~ComboComponent() override = default;

    static const VRN::DynObjectClass& dynClass();
    // dynClass names the class at compile time, getDynClass the class of the object at hand. A
    // subclass has to supply both, or its objects report the record of their parent.
    const VRN::DynObjectClass& getDynClass() const override;

    int nbrTokens() const { return _nbrTokens; }

    // Unlike the rule hooks this one is not const and works on the box instead of a running game,
    // so it belongs to setup.
    virtual void createTokens(GameBox& box);                                                      // 3
    virtual int getExtraSkipCost() const { return 0; }                                            // 4
    virtual int getTokensAddedWhenSkipped() const { return 0; }                                   // 5
    virtual int getComboValueBonus() const { return 0; }                                          // 6
    // Zero leaves the cost as it is. The result is signed, so an override can make an attack
    // cheaper as well as dearer.
    virtual int getAttackCostModifier(GameState&, const Region*) const { return 0; }              // 7
    // Returns a reference, so an override has to hand out a string that outlives the call, such as
    // a static, and not a temporary.
    virtual const std::string& getExtraPhaseName(GameState& state) const;                         // 8
    // The yes-or-no hooks without a GameState can answer only from the component itself; a rule
    // that depends on the position needs one of the hooks that take the state.
    virtual bool actsInDecline() const { return false; }                                          // 9
    virtual bool canDeclineAfterConquest() const { return false; }                                // 10
    virtual bool allowsExtraDeclineCombo() const { return false; }                                // 11
    virtual bool rollsDieBeforeConquest() const { return false; }                                 // 12
    virtual bool hasDiplomatRule() const { return false; }                                        // 13
    virtual bool hasExtraConquestPhase() const { return false; }                                  // 14
    virtual bool hasIgorRule() const { return false; }                                            // 15
    virtual bool mayPayForReinforcement() const { return false; }                                 // 16
    virtual bool hasBeforeEndConquerPhase() const { return false; }                               // 17
    virtual bool hasIceWitchesRule() const { return false; }                                      // 18
    virtual bool keepsPreviousDeclineCombos() const { return false; }                             // 19
    virtual bool copiesPowers() const { return false; }                                           // 20
    virtual bool hasSkagsRule() const { return false; }                                           // 21
    virtual bool areRegionsLinked(GameState&, const Region*, const RacePowerCombo&, bool) const { return false; } // 22
    virtual bool canAttackNonAdjacent(GameState&, const Region*, const RacePowerCombo&) const { return false; }   // 23
    // The flag goes in and out. The default leaves it alone, so if one component sets it to true,
    // a later one without an opinion keeps it true. An override that wrote false without a reason
    // would undo the earlier answer.
    virtual void filterForbiddenRegion(GameState&, const Region*, bool& /*forbidden*/) const {}   // 24
    virtual void canEnterAnywhere(GameState&, const Region*, bool& /*allowed*/) const {}          // 25
    // Awards is one shared list; an override should append its own entries and leave those already
    // there in place.
    virtual void addTurnEndCoins(GameState&, Awards&) const {}                                    // 26
    virtual void addRegionCoins(GameState&, const Region*, Awards&) const {}                      // 27
    virtual void checkFinishState(GameState&, bool& /*canFinish*/) const {}                       // 28
    // The number arrives already worked out and is adjusted in place; the default keeps the plain
    // loss.
    virtual void adjustTokensLostOnDefeat(GameState&, const Region*, int& /*lost*/) const {}      // 29
    virtual void addAttackCoinCost(GameState&, int& /*coins*/) const {}                           // 30
    virtual void checkDeclineCondition(GameState&, bool& /*flag*/) const {}                       // 31
    virtual void checkAttackTokenType(GameState&, const Token*, bool& /*flag*/) const {}          // 32
    virtual int unusedHook(GameState&, const Region*, const Token*) const { return 0; }           // 33
    // const covers the component only; the tokens are handed out through the mutable state.
    virtual void giveStartingTokens(GameState&) const {}                                          // 34
    virtual void onTurnEnding(GameState&) const {}                                                // 35
    virtual void onRegionAbandoned(GameState&, const Region*) const {}                            // 36
    virtual void onComboVisited(GameState&, const RacePowerCombo&) const {}                       // 37
    virtual void removeTokensOnDecline(GameState&) const {}                                       // 38
    virtual void onRegionConquered(GameState&, const Region*) const {}                            // 39
    virtual void onRegionLost(GameState&, const Region*) const {}                                 // 40
    virtual void onConquestEnd(GameState&) const {}                                               // 41
    virtual void collectTokens(GameState&) const {}                                               // 42
    virtual void onPlayerStateChanged(GameState&) const {}                                        // 43
    virtual void onBeforeEndConquer(GameState&) const {}                                          // 44
    // The pointers do not own their tokens, and the default list is empty, so a caller can loop
    // over it without a test.
    virtual std::vector<const Token*> getTokens() const { return {}; }                           // 45

    using TokenFactory = std::function<std::unique_ptr<Token>()>;
    // The factory gives up ownership of each token it makes, while the result holds plain
    // pointers, so the caller must not delete them.
    std::vector<const Token*> createSpecialTokens(GameBox& box, int count, const TokenFactory& factory) const;
    void giveTokensToPlayer(GameState& state, const std::string& typeName, int count) const;
    void returnTokensToBox(GameState& state, const std::vector<const Token*>& tokens) const;

protected:
    // The combo holding this component (as race, power or copied power).
    RacePowerCombo* comboOf(GameState& state) const;

private:
    int _nbrTokens;
};

class Race : public ComboComponent {
public:
    // nbrTokens goes to the base class, maxTokens stays here; both are int, so swapping them
    // compiles silently.
    Race(int nbrTokens, int maxTokens) : ComboComponent(nbrTokens), _maxTokens(maxTokens) {}

    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;

    int maxTokens() const { return _maxTokens; }
    // Reads -1 until assignIndex has stored an index, so it must not be used to address a list
    // before that.
    int raceIndex() const { return _raceIndex; }
    void assignIndex();

    void createTokens(GameBox& box) override;
    void giveStartingTokens(GameState& state) const override;

    // Pure virtual, so Race cannot be instantiated by itself. KV_EXPANSION_RACE supplies the
    // override but only declares kTokenTypeName; each race has to define that string in one source
    // file or linking fails.
    virtual const std::string& getTokenTypeName() const = 0;                                       // 46
    // Taking and placing are separate questions. A legal redeploy needs a yes to both, so an
    // override that tightens one does not have to repeat the other.
    virtual bool canTakeToken(GameState& state, const Token* token) const;                         // 47
    virtual bool canPlaceToken(GameState& state, const Token* token, const Location& destination) const; // 48
    virtual bool isImmuneRegion(GameState&, const Region*) const { return false; }                 // 49
    // Changes the game through the state although the method is const. It returns nothing, so
    // legality has to be settled beforehand with the two tests above.
    virtual void moveToken(GameState& state, const Token* token, const Location& destination) const; // 50
    virtual bool canAbandonRegion(GameState& state) const;                                          // 51

    bool wouldEmptyRegion(const Region* region, GameState& state) const;
    // Returns the plan by value and takes the target as a plain argument, apart from
    // onTokensConquered, which is told of a region and its attacker.
    AttackPlan planAttack(GameState& state, const Token* token, const Region* target) const;
    void onTokensConquered(GameState& state, const Region* region, const Token* attacker) const;

private:
    int _maxTokens;
    int _raceIndex = -1;
};

class Power : public ComboComponent {
public:
    explicit Power(int nbrTokens) : ComboComponent(nbrTokens) {}

    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;

    int powerIndex() const { return _powerIndex; }
    void assignIndex();

private:
    // Kept apart from the race index, so a race and a power may both have index 0; an index means
    // something only together with its kind.
    int _powerIndex = -1;
};

// The common part of a pack's race or power class: its class record for
// lookup by name and its token counts.
#define KV_EXPANSION_RACE(Name, tokens, maxTokens)                                                                     \
public:                                                                                                                \
    VRN_DECLARE_DYNCLASS                                                                                               \
    static const std::string kTokenTypeName;                                                                           \
    const std::string& getTokenTypeName() const override { return kTokenTypeName; }                                    \
    Name() : Race(tokens, maxTokens) {}

// Goes inside the class body and leaves the access at public for what follows. For a class Foo
// with 4 tokens it yields Foo() : Power(4) {}, which needs no semicolon after it. There is no
// token type name as in the race macro, because getTokenTypeName is declared on Race alone.
#define KV_EXPANSION_POWER(Name, tokens)                                                                               \
public:                                                                                                                \
    VRN_DECLARE_DYNCLASS                                                                                               \
    Name() : Power(tokens) {}

} // namespace kvdm

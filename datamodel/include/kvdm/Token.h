/*
 * Gives every piece one set of questions with default answers, which each kind of piece overrides
 * where it differs. Questions that depend on the position receive the GameState as an argument.
 * The simple is... questions default to false, so code can ask any token without casting it to its
 * kind. Race tokens override the most and may learn their race only after construction; lost
 * tribes and mountains change a few fixed answers.
 */
#pragma once
// Every piece on the board. A token's place lives in the game state; the
// token itself only answers the rules' questions about it.
#include <memory>
#include <string>

namespace pb {
class TokenID;
}

namespace kvdm {

class ComboComponent;
class GameState;
class Race;
class Region;
class RacePowerCombo;
class Location;
class AttackPlan;

// Copying is deleted because a token is one particular piece, referred to by pointer; a copy would
// be a second piece with the same id.
class Token {
public:
    explicit Token(std::string typeName);
    virtual ~Token() = default;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    virtual bool makesRegionImmune(GameState& state, const Region* region) const;       // 1
    virtual int getCount() const;                                                       // 2
    // AttackPlan is only forward-declared here, which is enough to declare these methods. A source
    // that calls or overrides them needs its full definition.
    virtual AttackPlan getAttackPlan(GameState& state, const Region* target) const;     // 3
    // Takes a plan and returns one by value, so the result of one token can be handed on to the
    // next.
    virtual AttackPlan applyAttack(GameState& state, AttackPlan plan) const;            // 4
    virtual bool canBePlacedAt(GameState& state, const Location& destination) const;    // 5
    virtual bool canBeTaken(GameState& state) const;                                    // 6
    virtual void moveTo(GameState& state, const Location& destination) const;           // 7
    virtual void onRegionConquered(GameState& state, const Region* region,
                                   const Token* attacker) const;                        // 8
    virtual bool onLootTaken(GameState& state, const Region* region, const Token* other) const; // 9
    virtual bool isMountain() const { return false; }                                   // 10
    // True for race tokens and lost tribes, but not for mountains, which keep this default.
    virtual bool isOccupying() const { return false; }                                  // 11
    virtual bool isRaceToken() const { return false; }                                  // 12
    virtual RacePowerCombo* getCombo(GameState& state) const;                           // 13
    virtual bool isInDecline(GameState& state) const;                                   // 14
    // The answer depends on the kind as well as the flag. With true, a plain token says false
    // while a lost tribe and a race token say true; with false, a plain token and a race token say
    // true and a lost tribe says false.
    virtual bool isHostileTo(bool flag) const { return !flag; }                         // 15
    virtual bool isDiplomatToken() const { return false; }                              // 16
    virtual bool isIvoryTowerToken() const { return false; }                            // 17
    virtual bool isSwordToken() const { return false; }                                 // 18
    virtual bool isBehemothOrEncampment() const { return false; }                       // 19
    virtual bool isLavaToken() const { return false; }                                  // 20
    virtual bool isWinterToken() const { return false; }                                // 21
    virtual bool isCopycatToken() const { return false; }                               // 22
    virtual bool isLootToken() const { return false; }                                  // 23
    // Not a wider form of isBehemothOrEncampment: a race token answers true here and keeps the
    // false default there.
    virtual bool isBehemothOrRaceToken() const { return false; }                        // 24

    const ComboComponent* owner() const { return _owner; }
    // Stores the pointer without taking ownership, so the component must outlive the token or be
    // replaced here.
    void setOwner(const ComboComponent* owner) { _owner = owner; }
    const std::string& typeName() const { return _typeName; }
    int index() const { return _index; }
    int id() const { return _id; }
    int setIndex(int index);

private:
    const ComboComponent* _owner = nullptr;
    std::string _typeName;
    int _index = 0;
    int _id = 0;
};

// Adds a race to the token. Built from a Race, the token can know it from the start; built from a
// type name, it has none until resolveRace finds it with the help of a GameState.
class RaceToken : public Token {
public:
    explicit RaceToken(const Race* race);
    explicit RaceToken(std::string typeName); // race found later by resolveRace

    bool makesRegionImmune(GameState& state, const Region* region) const override;
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    void moveTo(GameState& state, const Location& destination) const override;
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
    bool isOccupying() const override { return true; }
    bool isRaceToken() const override { return true; }
    RacePowerCombo* getCombo(GameState& state) const override;
    bool isInDecline(GameState& state) const override;
    bool isHostileTo(bool) const override { return true; }
    bool isBehemothOrRaceToken() const override { return true; }
    // Const although it settles the race, which works because _race is mutable. Questions that are
    // themselves const can therefore trigger it.
    virtual void resolveRace(GameState& state) const;                                   // 25

    // The race, resolved through the game state when not yet known.
    virtual const Race* race(GameState& state) const;
    // Does not try to resolve anything, so it can return null where race(state) would find the
    // race. Callers without a GameState must allow for that.
    const Race* knownRace() const { return _race; }

protected:
    // Mutable so that const methods can fill it in on demand. A const call may therefore write to
    // the token.
    mutable const Race* _race = nullptr;
};

// Occupies a region as a race token does, yet isRaceToken stays false. Code that needs a race or
// its combo must test that and not isOccupying alone.
class LostTribeToken : public Token {
public:
    LostTribeToken();
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
    bool isOccupying() const override { return true; }
    // Needs no look-up: a lost tribe counts as in decline whatever the state.
    bool isInDecline(GameState&) const override { return true; }
    bool isHostileTo(bool flag) const override { return flag; }
};

// Differs from a plain token only in isMountain, so it neither occupies its region nor counts as
// in decline by an override of its own.
class MountainToken : public Token {
public:
    MountainToken();
    bool isMountain() const override { return true; }
};

// These strings are built during start-up. Another source's namespace-scope initialiser must not
// read them, since the order between sources is not fixed.
extern const std::string kLostTribeTokenType;  // "LostTribeToken"
extern const std::string kMountainTokenType;   // "MountainToken"

// Both conversions work on the bare id, so no Token object is needed to read or write one.
int tokenIdFromPb(const pb::TokenID& message);
void tokenIdToPb(int id, pb::TokenID& message);

} // namespace kvdm

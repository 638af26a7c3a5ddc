#pragma once
// The special tokens of the five expansions: coins, towers, pots of gold,
// Hordes-of race tokens, the catapult, the sword, fireballs, Behemoths,
// winter, the Skags' loot, lava and the copy token.
#include "kvdm/Location.h"
#include "kvdm/Token.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kvdm {

class GypsyCoinToken : public Token {
public:
    static const std::string kTypeName;
    GypsyCoinToken() : Token(kTypeName) {}
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
};

class IvoryTowerToken : public Token {
public:
    static const std::string kTypeName;
    IvoryTowerToken() : Token(kTypeName) {}
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    bool isIvoryTowerToken() const override { return true; }
    static bool isInstance(const Token* token) { return dynamic_cast<const IvoryTowerToken*>(token) != nullptr; }
    static std::string tokenTypeName() { return kTypeName; }
};

// A race token of whatever race is paired with the Hordes-of power. The
// race is kept in the game state (the token's state number), not in the
// token, which the server and every replica share: each copy of the game
// knows it for itself, and it stays the same while the token is out of the
// box, so the count of race tokens on the board never drifts.
class HordesOfToken : public RaceToken {
public:
    static const std::string kTypeName;
    HordesOfToken() : RaceToken(kTypeName) {}
    void resolveRace(GameState& state) const override;
    const Race* race(GameState& state) const override;
    bool isInDecline(GameState&) const override { return false; }
    bool isHostileTo(bool flag) const override { return !flag; }
    // Binds the token to a race in this game (null: look it up again).
    void bindRace(GameState& state, const Race* race) const;

private:
    const Race* lookUpRace(GameState& state) const;
};

class PotOfGoldToken : public Token {
public:
    static const std::string kTypeName;
    PotOfGoldToken() : Token(kTypeName) {}
    int getCount() const override { return 0; }
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
};

class CatapultToken : public Token {
public:
    static const std::string kTypeName;
    CatapultToken() : Token(kTypeName) {}
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    static bool isInstance(const Token* token) { return dynamic_cast<const CatapultToken*>(token) != nullptr; }
};

class SwordToken : public Token {
public:
    static const std::string kTypeName;
    SwordToken() : Token(kTypeName) {}
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    bool canBeTaken(GameState& state) const override;
    bool isSwordToken() const override { return true; }
    static bool isInstance(const Token* token) { return dynamic_cast<const SwordToken*>(token) != nullptr; }
};

class FireballToken : public Token {
public:
    static const std::string kTypeName;
    FireballToken() : Token(kTypeName) {}
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    AttackPlan applyAttack(GameState& state, AttackPlan plan) const override;
    bool canBeTaken(GameState& state) const override;
    static bool isInstance(const Token* token) { return dynamic_cast<const FireballToken*>(token) != nullptr; }
};

// One Behemoth is all the tokens of one type; it moves and attacks whole.
class BehemothToken : public Token {
public:
    explicit BehemothToken(std::string typeName) : Token(std::move(typeName)) {}
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    void moveTo(GameState& state, const Location& destination) const override;
    bool isBehemothOrEncampment() const override { return true; }
    bool isBehemothOrRaceToken() const override { return true; }

private:
    int allowed(GameState& state) const;
};

class MaleBehemothToken : public BehemothToken {
public:
    static const std::string kTypeName;
    MaleBehemothToken() : BehemothToken(kTypeName) {}
};

class FemaleBehemothToken : public BehemothToken {
public:
    static const std::string kTypeName;
    FemaleBehemothToken() : BehemothToken(kTypeName) {}
};

class WinterToken : public Token {
public:
    static const std::string kTypeName;
    WinterToken() : Token(kTypeName) {}
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
    bool isWinterToken() const override { return true; }
};

// The Skags' loot. The ten "LootToken" tokens are hidden on conquered
// regions; the other classes carry their face in their type.
class LootToken : public Token {
public:
    static const std::string kTypeName;
    LootToken(uint16_t value, bool attack) : LootToken(kTypeName, value, attack) {}
    int getCount() const override { return 0; }
    bool canBeTaken(GameState&) const override { return true; }
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
    bool onLootTaken(GameState& state, const Region* region, const Token* other) const override;
    bool isLootToken() const override { return true; }

    uint16_t value() const { return _value; }
    bool isAttack() const { return _attack != 0; }

    static std::string tokenTypeName() { return kTypeName; }
    static std::string typeNameForValue(int value);

protected:
    LootToken(std::string typeName, uint16_t value, bool attack)
        : Token(std::move(typeName)), _attack(attack ? 1 : 0), _value(value) {}

private:
    uint8_t _attack;
    uint16_t _value;
};

class Loot0Token : public LootToken {
public:
    static const std::string kTypeName;
    Loot0Token() : LootToken(kTypeName, 0, false) {}
    bool canBeTaken(GameState&) const override { return false; } // only hidden loot is taken
};
class Loot1Token : public LootToken {
public:
    static const std::string kTypeName;
    Loot1Token() : LootToken(kTypeName, 1, false) {}
    bool canBeTaken(GameState&) const override { return false; } // only hidden loot is taken
};
class Loot2Token : public LootToken {
public:
    static const std::string kTypeName;
    Loot2Token() : LootToken(kTypeName, 2, false) {}
    bool canBeTaken(GameState&) const override { return false; } // only hidden loot is taken
};
class Loot3Token : public LootToken {
public:
    static const std::string kTypeName;
    Loot3Token() : LootToken(kTypeName, 3, false) {}
    bool canBeTaken(GameState&) const override { return false; } // only hidden loot is taken
};
class LootAttackToken : public LootToken {
public:
    static const std::string kTypeName;
    LootAttackToken() : LootToken(kTypeName, 0, true) {}
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
    bool canBeTaken(GameState&) const override { return false; } // only hidden loot is taken
    static std::string tokenTypeName() { return kTypeName; }
};

class LavaToken : public Token {
public:
    static const std::string kTypeName;
    LavaToken() : Token(kTypeName) {}
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    bool canBeTaken(GameState& state) const override;
    bool isLavaToken() const override { return true; }
};

class CopycatToken : public Token {
public:
    static const std::string kTypeName;
    CopycatToken() : Token(kTypeName) {}
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    bool isCopycatToken() const override { return true; }
};

// Factories the creating components hand to createSpecialTokens.
std::unique_ptr<Token> makeGypsyCoinToken();
std::unique_ptr<Token> makeIvoryTowerToken();
std::unique_ptr<Token> makeHordesOfToken();
std::unique_ptr<Token> makePotOfGoldToken();
std::unique_ptr<Token> makeCatapultToken();
std::unique_ptr<Token> makeSwordToken();
std::unique_ptr<Token> makeFireballToken();
std::unique_ptr<Token> makeMaleBehemothToken();
std::unique_ptr<Token> makeFemaleBehemothToken();
std::unique_ptr<Token> makeWinterToken();
std::unique_ptr<Token> makeLavaToken();
std::unique_ptr<Token> makeCopycatToken();

} // namespace kvdm

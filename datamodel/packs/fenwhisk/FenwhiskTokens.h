#pragma once
// The Fenwhisk pack's special tokens: the Ice Witches' winter, the Skags'
// loot, lava and the copy token.
// Each token's rules are the hooks of kvdm::Token; the pack's races and
// powers create them through the factories below.
#include "kvdm/Location.h"
#include "kvdm/Token.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kvdm {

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
        : Token(std::move(typeName)), _attack(attack ? 1 : 0), _value(value)
    {}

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
std::unique_ptr<Token> makeWinterToken();
std::unique_ptr<Token> makeLavaToken();
std::unique_ptr<Token> makeCopycatToken();

} // namespace kvdm

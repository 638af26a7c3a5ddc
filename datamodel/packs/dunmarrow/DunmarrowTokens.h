#pragma once
// The Dunmarrow pack's special tokens: the Leprechauns' pots of gold, the
// catapult and the Mercenaries' sword.
// Each token's rules are the hooks of kvdm::Token; the pack's races and
// powers create them through the factories below.
#include "kvdm/Location.h"
#include "kvdm/Token.h"

#include <memory>
#include <string>

namespace kvdm {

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

// Factories the creating components hand to createSpecialTokens.
std::unique_ptr<Token> makePotOfGoldToken();
std::unique_ptr<Token> makeCatapultToken();
std::unique_ptr<Token> makeSwordToken();

} // namespace kvdm

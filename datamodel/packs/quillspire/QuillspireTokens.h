#pragma once
// The Quillspire pack's special tokens: fireballs and the two Behemoths.
// Each token's rules are the hooks of kvdm::Token; the pack's races and
// powers create them through the factories below.
#include "kvdm/Location.h"
#include "kvdm/Token.h"

#include <memory>
#include <string>

namespace kvdm {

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

// Factories the creating components hand to createSpecialTokens.
std::unique_ptr<Token> makeFireballToken();
std::unique_ptr<Token> makeMaleBehemothToken();
std::unique_ptr<Token> makeFemaleBehemothToken();

} // namespace kvdm

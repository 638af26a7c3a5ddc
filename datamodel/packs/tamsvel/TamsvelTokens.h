#pragma once
// The Tamsvel pack's special tokens: the Gypsies' coins and the
// Priestesses' ivory tower.
// Each token's rules are the hooks of kvdm::Token; the pack's races and
// powers create them through the factories below.
#include "kvdm/Location.h"
#include "kvdm/Token.h"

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

// Factories the creating components hand to createSpecialTokens.
std::unique_ptr<Token> makeGypsyCoinToken();
std::unique_ptr<Token> makeIvoryTowerToken();

} // namespace kvdm

#pragma once
// The Ashgrove pack's special token: the Hordes-of race token.
// Each token's rules are the hooks of kvdm::Token; the pack's races and
// powers create them through the factories below.
#include "kvdm/Location.h"
#include "kvdm/Token.h"

#include <memory>
#include <string>

namespace kvdm {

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

// Factories the creating components hand to createSpecialTokens.
std::unique_ptr<Token> makeHordesOfToken();

} // namespace kvdm

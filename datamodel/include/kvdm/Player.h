/*
 * Keeps one seat's possessions and hands out plain pointers to the combos it owns. The combos sit
 * in two lists, live and discarded, and the look-ups return pointers to them rather than copies.
 * Tokens and coins have direct setters that change just the one field they name, while loadFrom
 * and saveTo carry the seat from and to its message.
 */
#pragma once
// One seat of a game: its combos, hand, assigned tokens and coins. A seat of
// a game state changes its combos and tokens only through that state
// (GameState::giveComboToPlayer, discardCombo, moveComboToDecline, moveToken,
// restore), which keeps its look-up indexes in step.
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Tokens.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace pb {
class Player;
}

namespace kvdm {

class GameBox;

// No state has the number 0, so a zero-initialised value names none of them.
enum class EPlayerState : int32_t {
    BeforeStart = 1,
    AfterEnd = 2,
    PickCombo = 3,
    ConquerOrDeclineOrAbandon = 4,
    ConquerOrAbandon = 5,
    Conquer = 6,
    ExtraConquer = 7,
    Redeploy = 8,
    DefeatedRedeploy = 9,
    Scoring = 10,
    BeforeDecline = 11,
    MustAbandon = 12,
    MercenaryAfterFailedReinforcement = 13,
    RollOrDecline = 14,
    BeforeEndConquer = 15,
    Copy = 16,
    CopyOrDecline = 17,
};

std::ostream& operator<<(std::ostream& os, EPlayerState state);

struct PlayerInfo {
    int32_t id = 0;
    std::string name;
};

class Player {
public:
    Player() = default;
    // Deleting the copy also rules out an implicit move. A player therefore stays at one address,
    // which the plain Player pointers kept by combos rely on.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int32_t seat() const { return _seat; }
    void setSeat(int32_t seat) { _seat = seat; }
    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    int32_t getCoins() const { return _coins; }
    // Stores the new total, not a change: to pay 2 out of 5 coins, the caller passes 3.
    void setCoins(int32_t n) { _coins = n; }

    // Only the list is read-only. A combo reached through it can still be changed, because a const
    // unique_ptr does not make its target const.
    const ComboList& liveCombos() const { return _liveCombos; }
    const ComboList& discardedCombos() const { return _discardedCombos; }
    void addCombo(std::unique_ptr<RacePowerCombo> combo);
    void discardCombo(RacePowerCombo* combo);
    void moveComboToDecline(RacePowerCombo* combo);
    RacePowerCombo* liveComboNotInDecline() const;
    RacePowerCombo* declinedCombo() const;
    RacePowerCombo* comboToReactivate() const;
    RacePowerCombo* liveComboById(const RacePowerComboID& id) const;
    RacePowerCombo* comboWithRace(const Race* race) const;
    const Token* handTokenOfCombo(const RacePowerCombo& combo) const;
    void forEachCombo(const std::function<void(const RacePowerCombo&)>& f) const;

    const Tokens& handTokens() const { return _handTokens; }
    const Tokens& assignedTokens() const { return _assignedTokens; }
    // Hand and assigned tokens are separate sets. Adding to or removing from one leaves the other
    // as it was, so a change to both takes two calls.
    void addHandToken(const Token* t) { _handTokens.add(t); }
    void removeHandToken(const Token* t) { _handTokens.remove(t); }
    void addAssignedToken(const Token* t) { _assignedTokens.add(t); }
    void removeAssignedToken(const Token* t) { _assignedTokens.remove(t); }

    void loadFrom(const GameBox& box, const pb::Player& message);
    void saveTo(pb::Player& message) const;

private:
    // Erasing an entry destroys its combo unless the unique_ptr was moved out first. Growth of the
    // vector moves only the unique_ptrs, so pointers to the combos stay valid.
    ComboList _liveCombos;
    ComboList _discardedCombos;
    // -1 until setSeat is called, since 0 can be a real seat.
    int32_t _seat = -1;
    std::string _name;
    Tokens _handTokens;
    Tokens _assignedTokens;
    int32_t _coins = 0;
};

} // namespace kvdm

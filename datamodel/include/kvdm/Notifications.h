/*
 * Carries game events from the rules to whoever observes them. An event is built as an object
 * derived from VRN::Notification and handed by unique_ptr to GameState::post, which works with the
 * sink installed there; notificationCenterSink makes one that forwards to a notification centre.
 * Three base classes give typed access to the player, combo or game state concerned, and the
 * structs built on them add the details of the event. The pointers to game objects are borrowed,
 * so an observer that keeps a notification for later must be sure those objects still exist.
 */
#pragma once
// What the rules tell the screens: one class per kind, each with its fixed
// name, its sender and its payload.
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"

#include <VRN/NotificationCenter.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VRN {
class DynObjectClass;
}

namespace kvdm {

class GameState;
class Region;
class Token;
class Power;

namespace NotificationNames {
// Defined in a source file. Static initialisers in other source files must not read these strings,
// since C++ does not fix the order of initialisation between them.
extern const std::string PlayerStateChanged, TokenRedeployed, WentIntoDecline, RegionAttacked, TroopsReadied,
    PlayerAttributesDidChange, PlayerDidRedeployDefeatedTroops, PlayerRedeployingDefeatedTroops, AttackingRegion,
    LostTokensMovedToIgor, LostTokensTransformedInIgor, ComboAdded, ComboPicked, ComboRemoved, MercenaryMayPay,
    LootAttack, LootDecline, LootPick, FullGameStateChanged, DieRolled, EndOfGame, Bonus, NewTurnStarted,
    CoinsTransferred, WaitingForPlayer, PowerCopied, PowerCopiedRemoved, RedeployingToken;
// None of these names has a notification class of its own below.
extern const std::string ActivateNextCombo, Conquer, FinishRedeployment, FinishTurn, MayRollDie, Redeploy;
} // namespace NotificationNames

// Keeps the player under its own type beside the general sender, so observers need no cast to
// reach it.
class PlayerNotification : public VRN::Notification {
public:
    PlayerNotification(const std::string& name, const Player* sender);
    const Player* player() const { return _player; }

private:
    const Player* _player;
};

class ComboNotification : public PlayerNotification {
public:
    ComboNotification(const std::string& name, const RacePowerCombo* combo);
    // Takes the sender from the caller instead of leaving it to be found from the combo alone.
    ComboNotification(const std::string& name, const RacePowerCombo* combo, const Player* sender);
    const RacePowerCombo* combo() const { return _combo; }

private:
    const RacePowerCombo* _combo;
};

class GameStateNotification : public VRN::Notification {
public:
    GameStateNotification(const std::string& name, const GameState* sender);
    const GameState* gameState() const { return _state; }

private:
    const GameState* _state;
};

struct PlayerStateChangedNotification : PlayerNotification {
    PlayerStateChangedNotification(const Player* sender, EPlayerState previous);
    // Only the old state travels here; the new one is read from GameState::playerState.
    EPlayerState previous;
};

// Carries both ends of the move because GameState::tokenLocation can tell only one place at a
// time. The Locations are copies, but what they point to is still borrowed.
struct TokenMoveNotification : PlayerNotification {
    TokenMoveNotification(const std::string& name, const Player* sender, const Token* token, const Location& from,
                          const Location& to);
    const Token* token;
    Location from;
    Location to;
};
struct TokenRedeployedNotification : TokenMoveNotification {
    TokenRedeployedNotification(const Player* sender, const Token* token, const Location& from, const Location& to);
};
// Same payload as TokenRedeployedNotification; the separate type lets an observer tell the two
// events apart.
struct RedeployingTokenNotification : TokenMoveNotification {
    RedeployingTokenNotification(const Player* sender, const Token* token, const Location& from, const Location& to);
};

struct WentIntoDeclineNotification : ComboNotification {
    explicit WentIntoDeclineNotification(const RacePowerCombo* combo);
};
struct TroopsReadiedNotification : ComboNotification {
    explicit TroopsReadiedNotification(const RacePowerCombo* combo);
};
struct ComboAddedNotification : ComboNotification {
    explicit ComboAddedNotification(const RacePowerCombo* combo);
};
struct ComboPickedNotification : ComboNotification {
    ComboPickedNotification(const RacePowerCombo* combo, const Player* picker);
};
struct ComboRemovedNotification : ComboNotification {
    explicit ComboRemovedNotification(const RacePowerCombo* combo);
    // A copy of the id, so an observer can match the removed combo with what it has on record
    // without following combo().
    RacePowerComboID comboId;
};

struct RegionAttackedNotification : PlayerNotification {
    RegionAttackedNotification(const Player* sender, const Token* token, const Region* region,
                               const int32_t* dieValue, bool success);
    const Token* token;
    const Region* region;
    // Null when the attack came without a die value, which differs from a roll of 0. The
    // constructor takes a pointer to const and this member owns its own integer, so the caller may
    // pass the address of a local.
    std::unique_ptr<int32_t> dieValue;
    bool success;
};

// Has neither die value nor success flag, unlike RegionAttackedNotification, so an observer cannot
// read an outcome from it.
struct AttackingRegionNotification : PlayerNotification {
    AttackingRegionNotification(const Player* sender, const Token* token, const Region* region);
    const Token* token;
    const Region* region;
};

// Adds no data; it gives the two Igor events below a common type.
class IgorNotification : public ComboNotification {
public:
    IgorNotification(const std::string& name, const RacePowerCombo* combo) : ComboNotification(name, combo) {}
};

// Filled step by step: construct it, call add for each lost token, then post it. Posting hands
// over ownership, so all the adding has to come first.
struct LostTokensMovedToIgorNotification : IgorNotification {
    explicit LostTokensMovedToIgorNotification(const RacePowerCombo* igorCombo);
    // Tokens are grouped by region: two tokens from one region and one from another make two map
    // entries, with two tokens and one.
    void add(const Region* region, const Token* token);
    // False until something has been added, so the caller can skip posting an event with nothing
    // to show.
    bool hasTokens() const { return !tokens.empty(); }
    void forEachRegion(const std::function<void(const Region*, const std::vector<const Token*>&)>& f) const;

    // A map of bare pointers would sort by address, which can change from run to run. This
    // comparator takes the order from the regions instead, and regions it ranks as equal share one
    // entry.
    struct ByIndex {
        bool operator()(const Region* a, const Region* b) const;
    };
    std::map<const Region*, std::vector<const Token*>, ByIndex> tokens;
};

struct LostTokensTransformedInIgorNotification : IgorNotification {
    // The two lists are passed separately, and nothing in their types ties their lengths together.
    LostTokensTransformedInIgorNotification(const RacePowerCombo* igorCombo, const std::vector<const Token*>& transformed,
                                            const std::vector<const Token*>& igorTokens);
    std::vector<const Token*> transformed;
    std::vector<const Token*> igorTokens;
};

struct MercenaryMayPayNotification : PlayerNotification {
    MercenaryMayPayNotification(const Player* sender, int32_t coins);
    int32_t coins;
};

struct LootAttackNotification : PlayerNotification {
    LootAttackNotification(const Player* sender, const Region* region);
    const Region* region;
};
// The only one of the three loot events without a region.
struct LootDeclineNotification : PlayerNotification {
    explicit LootDeclineNotification(const Player* sender);
};
struct LootPickNotification : PlayerNotification {
    LootPickNotification(const Player* sender, const Region* region);
    const Region* region;
};

struct DieRolledNotification : GameStateNotification {
    DieRolledNotification(const GameState* sender, int32_t dieValue, const VRN::DynObjectClass* component);
    int32_t dieValue;
    const VRN::DynObjectClass* component;
};
struct EndOfGameNotification : GameStateNotification {
    explicit EndOfGameNotification(const GameState* sender);
};
struct BonusNotification : GameStateNotification {
    BonusNotification(const GameState* sender, const Awards& bonuses, bool atEndOfTurn);
    // Held by value, so later changes to the caller's awards do not reach the observers.
    Awards bonuses;
    bool atEndOfTurn;
};
struct NewTurnStartedNotification : GameStateNotification {
    explicit NewTurnStartedNotification(const GameState* sender);
};

struct CoinsTransferredNotification : PlayerNotification {
    // The receiver takes the sender's place and is read through player(); the payer is the extra
    // field. Mind the argument order, since swapping the two players still compiles.
    CoinsTransferredNotification(const Player* receiver, const Player* payer, int32_t amount, const Region* region);
    const Player* payer;
    int32_t amount;
    const Region* region;
};

struct WaitingForPlayerNotification : PlayerNotification {
    WaitingForPlayerNotification(const Player* sender, int32_t actionType);
    int32_t actionType;
};

struct PowerCopiedNotification : PlayerNotification {
    PowerCopiedNotification(const Player* sender, const RacePowerCombo* copyingCombo);
    // The combo that does the copying, not the one whose power is copied.
    const RacePowerCombo* copyingCombo;
};
struct PowerCopiedRemovedNotification : PlayerNotification {
    PowerCopiedRemovedNotification(const Player* sender, const Power* copiedPower);
    // Here the power itself is named, whereas PowerCopiedNotification names a combo.
    const Power* copiedPower;
};

// A notification sink that posts every rules notification through the
// notification centre, so observers registered by name and sender see it.
std::function<void(std::unique_ptr<VRN::Notification>)> notificationCenterSink(VRN::NotificationCenter& center);

// A plain notification with a player as sender ("PlayerAttributesDidChange"...).
std::unique_ptr<VRN::Notification> makePlayerNotification(const std::string& name, const Player* sender);

} // namespace kvdm

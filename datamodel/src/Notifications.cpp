/*
 * Builds the notifications that report game events and passes them to a notification center. Each
 * constructor hands a name and a sender up to VRN::Notification, and the intermediate classes also
 * keep the sender as a typed pointer. The sender is a Player for player and combo events and a
 * GameState for game-wide ones, so the name tells which type stands behind the untyped pointer.
 * Tokens, regions, combos and players are passed on as plain pointers that the notifications do
 * not own.
 */
#include "kvdm/Notifications.h"

#include "kvdm/Board.h"

namespace kvdm {

namespace NotificationNames {
// The text is what identifies a notification, so changing it also affects code that compares with
// the literal name. These strings are built during start-up, and static initialisers in other
// source files must not rely on them being ready.
const std::string PlayerStateChanged = "PlayerStateChanged";
const std::string TokenRedeployed = "TokenRedeployed";
const std::string WentIntoDecline = "WentIntoDecline";
const std::string RegionAttacked = "RegionAttacked";
const std::string TroopsReadied = "TroopsReadied";
const std::string PlayerAttributesDidChange = "PlayerAttributesDidChange";
const std::string PlayerDidRedeployDefeatedTroops = "PlayerDidRedeployDefeatedTroops";
const std::string PlayerRedeployingDefeatedTroops = "PlayerRedeployingDefeatedTroops";
const std::string AttackingRegion = "AttackingRegion";
const std::string LostTokensMovedToIgor = "LostTokensMovedToIgor";
const std::string LostTokensTransformedInIgor = "LostTokensTransformedInIgor";
const std::string ComboAdded = "ComboAdded";
const std::string ComboPicked = "ComboPicked";
const std::string ComboRemoved = "ComboRemoved";
const std::string MercenaryMayPay = "MercenaryMayPay";
const std::string LootAttack = "LootAttack";
const std::string LootDecline = "LootDecline";
const std::string LootPick = "LootPick";
const std::string FullGameStateChanged = "FullGameStateChanged";
const std::string DieRolled = "DieRolled";
const std::string EndOfGame = "EndOfGame";
const std::string Bonus = "Bonus";
const std::string NewTurnStarted = "NewTurnStarted";
const std::string CoinsTransferred = "CoinsTransferred";
const std::string WaitingForPlayer = "WaitingForPlayer";
const std::string PowerCopied = "PowerCopied";
const std::string PowerCopiedRemoved = "PowerCopiedRemoved";
const std::string RedeployingToken = "RedeployingToken";
const std::string ActivateNextCombo = "ActivateNextCombo";
const std::string Conquer = "Conquer";
const std::string FinishRedeployment = "FinishRedeployment";
const std::string FinishTurn = "FinishTurn";
const std::string MayRollDie = "MayRollDie";
const std::string Redeploy = "Redeploy";
} // namespace NotificationNames

namespace N = NotificationNames;

namespace {
// The base class takes a non-const sender. The cast only serves to pass the pointer on; receivers
// should keep treating the object as const.
void* mut(const void* p)
{
    return const_cast<void*>(p);
}
} // namespace

// The typed copy in _player spares receivers a cast from the untyped sender.
PlayerNotification::PlayerNotification(const std::string& name, const Player* sender)
    : VRN::Notification(name, mut(sender)), _player(sender)
{
}

// The sender is the combo's player. It is null when the combo is null or has no player, so
// receivers have to allow for that.
ComboNotification::ComboNotification(const std::string& name, const RacePowerCombo* combo)
    : PlayerNotification(name, combo ? combo->player() : nullptr), _combo(combo)
{
}

// For events whose sender must be given separately from the combo's own player.
ComboNotification::ComboNotification(const std::string& name, const RacePowerCombo* combo, const Player* sender)
    : PlayerNotification(name, sender), _combo(combo)
{
}

// Here the untyped sender is a GameState; casting it to Player would be undefined behaviour when
// used.
GameStateNotification::GameStateNotification(const std::string& name, const GameState* sender)
    : VRN::Notification(name, mut(sender)), _state(sender)
{
}

// Carries only the state before the change; the player itself is available as the sender.
PlayerStateChangedNotification::PlayerStateChangedNotification(const Player* sender, EPlayerState prev)
    : PlayerNotification(N::PlayerStateChanged, sender), previous(prev)
{
}

// Common base of the token moves: f is where the token comes from and d where it goes. The
// subclasses differ in name only, so receivers can handle both through this type.
TokenMoveNotification::TokenMoveNotification(const std::string& name, const Player* sender, const Token* t,
                                             const Location& f, const Location& d)
    : PlayerNotification(name, sender), token(t), from(f), to(d)
{
}

TokenRedeployedNotification::TokenRedeployedNotification(const Player* sender, const Token* t, const Location& f,
                                                         const Location& d)
    : TokenMoveNotification(N::TokenRedeployed, sender, t, f, d)
{
}

RedeployingTokenNotification::RedeployingTokenNotification(const Player* sender, const Token* t, const Location& f,
                                                           const Location& d)
    : TokenMoveNotification(N::RedeployingToken, sender, t, f, d)
{
}

WentIntoDeclineNotification::WentIntoDeclineNotification(const RacePowerCombo* c) : ComboNotification(N::WentIntoDecline, c) {}
TroopsReadiedNotification::TroopsReadiedNotification(const RacePowerCombo* c) : ComboNotification(N::TroopsReadied, c) {}
ComboAddedNotification::ComboAddedNotification(const RacePowerCombo* c) : ComboNotification(N::ComboAdded, c) {}
// The picker is passed explicitly, so the sender does not depend on whether the combo already has
// a player.
ComboPickedNotification::ComboPickedNotification(const RacePowerCombo* c, const Player* picker)
    : ComboNotification(N::ComboPicked, c, picker)
{
}
// The id is read at construction, so receivers can identify the removed combo without going
// through its pointer. A null combo yields a default id.
ComboRemovedNotification::ComboRemovedNotification(const RacePowerCombo* c)
    : ComboNotification(N::ComboRemoved, c), comboId(c ? c->comboId() : RacePowerComboID())
{
}

// A null die means that no die was involved and leaves dieValue null, which keeps it distinct from
// a rolled 0. Otherwise the value is copied, so the caller's variable may go away.
RegionAttackedNotification::RegionAttackedNotification(const Player* sender, const Token* t, const Region* r,
                                                       const int32_t* die, bool ok)
    : PlayerNotification(N::RegionAttacked, sender), token(t), region(r),
      dieValue(die ? std::make_unique<int32_t>(*die) : nullptr), success(ok)
{
}

AttackingRegionNotification::AttackingRegionNotification(const Player* sender, const Token* t, const Region* r)
    : PlayerNotification(N::AttackingRegion, sender), token(t), region(r)
{
}

// Orders regions by board index instead of by address, which gives the same order on each run. Two
// Region objects with equal index count as the same key, and neither pointer may be null.
bool LostTokensMovedToIgorNotification::ByIndex::operator()(const Region* a, const Region* b) const
{
    return a->index() < b->index();
}

LostTokensMovedToIgorNotification::LostTokensMovedToIgorNotification(const RacePowerCombo* igor)
    : IgorNotification(N::LostTokensMovedToIgor, igor)
{
}

void LostTokensMovedToIgorNotification::add(const Region* region, const Token* token)
{
    // The first token of a region creates its list and later ones are appended, so two calls for
    // one region give one entry with two tokens in call order.
    tokens[region].push_back(token);
}

// Calls f once per region with all its tokens. The vector is passed by reference, so f must copy
// it to keep it.
void LostTokensMovedToIgorNotification::forEachRegion(
    const std::function<void(const Region*, const std::vector<const Token*>&)>& f) const
{
    for (const auto& entry : tokens)
        f(entry.first, entry.second);
}

// The tokens before the change go to transformed and those after it to igorTokens. Their lengths
// are not compared, so receivers should not pair them by position.
LostTokensTransformedInIgorNotification::LostTokensTransformedInIgorNotification(
    const RacePowerCombo* igor, const std::vector<const Token*>& from, const std::vector<const Token*>& to)
    : IgorNotification(N::LostTokensTransformedInIgor, igor), transformed(from), igorTokens(to)
{
}

MercenaryMayPayNotification::MercenaryMayPayNotification(const Player* sender, int32_t c)
    : PlayerNotification(N::MercenaryMayPay, sender), coins(c)
{
}

LootAttackNotification::LootAttackNotification(const Player* sender, const Region* r)
    : PlayerNotification(N::LootAttack, sender), region(r)
{
}
LootDeclineNotification::LootDeclineNotification(const Player* sender) : PlayerNotification(N::LootDecline, sender) {}
LootPickNotification::LootPickNotification(const Player* sender, const Region* r)
    : PlayerNotification(N::LootPick, sender), region(r)
{
}

// A game-wide event: the sender is the state, so no player is attached to the roll.
DieRolledNotification::DieRolledNotification(const GameState* sender, int32_t die, const VRN::DynObjectClass* c)
    : GameStateNotification(N::DieRolled, sender), dieValue(die), component(c)
{
}
EndOfGameNotification::EndOfGameNotification(const GameState* sender) : GameStateNotification(N::EndOfGame, sender) {}
BonusNotification::BonusNotification(const GameState* sender, const Awards& b, bool end)
    : GameStateNotification(N::Bonus, sender), bonuses(b), atEndOfTurn(end)
{
}
NewTurnStartedNotification::NewTurnStartedNotification(const GameState* sender)
    : GameStateNotification(N::NewTurnStarted, sender)
{
}

// The sender is the player who receives the coins; the one who pays is only found in payer.
CoinsTransferredNotification::CoinsTransferredNotification(const Player* receiver, const Player* p, int32_t a,
                                                           const Region* r)
    : PlayerNotification(N::CoinsTransferred, receiver), payer(p), amount(a), region(r)
{
}

WaitingForPlayerNotification::WaitingForPlayerNotification(const Player* sender, int32_t type)
    : PlayerNotification(N::WaitingForPlayer, sender), actionType(type)
{
}

PowerCopiedNotification::PowerCopiedNotification(const Player* sender, const RacePowerCombo* c)
    : PlayerNotification(N::PowerCopied, sender), copyingCombo(c)
{
}
// Names the power that is no longer copied, whereas PowerCopiedNotification carries the copying
// combo.
PowerCopiedRemovedNotification::PowerCopiedRemovedNotification(const Player* sender, const Power* p)
    : PlayerNotification(N::PowerCopiedRemoved, sender), copiedPower(p)
{
}

// The returned function keeps a reference to the center, which must outlive it. Null notifications
// are ignored. The notification is destroyed once the call is over, so observers must not keep a
// pointer to it.
std::function<void(std::unique_ptr<VRN::Notification>)> notificationCenterSink(VRN::NotificationCenter& center)
{
    return [&center](std::unique_ptr<VRN::Notification> notification) {
        if (notification)
            center.postNotification(*notification);
    };
}

// Creates a plain VRN::Notification and not a PlayerNotification, so a dynamic_cast to the latter
// fails and the player can only be reached through the untyped sender. It accepts any name, such
// as Conquer, which has no class of its own here.
std::unique_ptr<VRN::Notification> makePlayerNotification(const std::string& name, const Player* sender)
{
    return std::make_unique<VRN::Notification>(name, mut(sender));
}

} // namespace kvdm

// The Fenwhisk pack's special tokens.
#include "fenwhisk/FenwhiskTokens.h"

#include "kvdm/ExpansionUtil.h"

#include <set>

namespace kvdm {

using namespace expansion;

const std::string WinterToken::kTypeName = "WinterToken";
const std::string LootToken::kTypeName = "LootToken";
// Each face class has its own kTypeName, which hides the one of LootToken. The LootToken methods
// below still see LootToken's, so their lookups by type are for hidden loot and not for shown
// faces.
const std::string Loot0Token::kTypeName = "Loot0Token";
const std::string Loot1Token::kTypeName = "Loot1Token";
const std::string Loot2Token::kTypeName = "Loot2Token";
const std::string Loot3Token::kTypeName = "Loot3Token";
const std::string LootAttackToken::kTypeName = "LootAttackToken";
const std::string LavaToken::kTypeName = "LavaToken";
const std::string CopycatToken::kTypeName = "CopycatToken";

std::unique_ptr<Token> makeWinterToken() { return std::make_unique<WinterToken>(); }
std::unique_ptr<Token> makeLavaToken() { return std::make_unique<LavaToken>(); }
std::unique_ptr<Token> makeCopycatToken() { return std::make_unique<CopycatToken>(); }

// ---------------------------------------------------------------- winter

bool WinterToken::canBeTaken(GameState& state) const
{
    // The hand is the only source: a winter already laid on a region cannot be picked up again,
    // even during Redeploy.
    return inState(state, EPlayerState::Redeploy) && state.tokenLocation(this).kind() == Location::PlayerHand;
}

bool WinterToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    if (!inState(state, EPlayerState::Redeploy))
        return false;
    // The hand is accepted before the region checks, so a token can be put back without an owner
    // combo or a free region.
    if (destination.kind() == Location::PlayerHand)
        return true;
    if (destination.kind() != Location::RegionKind)
        return false;
    const Region* region = destination.region();
    RacePowerCombo* witches = ownerCombo(state, this);
    // A region holds one winter at most, and without an owner combo there is nothing to measure
    // the distance from.
    if (!witches || state.regionTokens(region).hasType(kTypeName))
        return false;
    if (state.occupyingCombo(region) == witches)
        return true;
    // One step from a held region is enough. With the witches on farm1, mount1 next to it is
    // accepted and forest1, two steps away, is not.
    for (const Region* n : neighbours(state, region))
        if (state.occupyingCombo(n) == witches)
            return true;
    return false;
}

void WinterToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    // Winter stays on a conquered region.
    for (const Token* t : state.regionTokensOfType(region, kTypeName))
        state.moveToken(t, Location::makeRegion(region));
}

// ---------------------------------------------------------------- loot

std::string LootToken::typeNameForValue(int value)
{
    switch (value) {
    case 0:
        return Loot0Token::kTypeName;
    case 1:
        return Loot1Token::kTypeName;
    case 2:
        return Loot2Token::kTypeName;
    case 3:
        return Loot3Token::kTypeName;
    // Values outside 0 to 3 fall back to the hidden type, so 4 gives the name of LootToken itself.
    default:
        return kTypeName;
    }
}

namespace {
// The owner of a loot token is the component that created it. Races are compared by index, not by
// address; a null combo, a combo without a race or an owner that is not a race gives false.
bool isSkagsCombo(const RacePowerCombo* combo, const ComboComponent* lootOwner)
{
    auto* skags = dynamic_cast<const Race*>(lootOwner);
    return combo && skags && combo->race() && combo->race()->raceIndex() == skags->raceIndex();
}
} // namespace

// Returns true when a trap went off and the attack is to be stopped, false when the conquest may
// go on.
bool LootToken::onLootTaken(GameState& state, const Region* region, const Token* other) const
{
    // The attack's tokens: the plan the rules keep for this attack, or at
    // least the attacking token.
    const AttackPlanData* plan = state.lastAttackPlan();
    // The last plan may belong to an attack on another region, so it counts only if its region
    // matches.
    Tokens attackers = plan && plan->region == region ? plan->tokens : Tokens();
    if (attackers.empty() && other)
        attackers.add(other);
    const Token* raceToken = nullptr;
    // The callback is used for its side effect: it leaves a race token of the attack in raceToken.
    attackers.anyOfEachType([&](const Token* t) {
        if (!t->isRaceToken())
            return false;
        raceToken = t;
        return true;
    });
    const Token* attacker = raceToken ? raceToken : (attackers.empty() ? nullptr : attackers[0]);
    if (!attacker)
        return false;
    RacePowerCombo* combo = state.comboWithComponent(attacker->owner());
    // The race that hid the trap passes it without setting it off, and the trap stays where it is.
    if (isSkagsCombo(combo, owner()))
        return false;

    const Token* trap = nullptr;
    for (const Token* t : state.regionTokensOfType(region, kTypeName)) {
        auto* loot = dynamic_cast<const LootToken*>(t);
        if (loot && loot->isAttack()) {
            trap = t;
            break;
        }
    }
    if (!trap)
        return false;
    // The shown token makes the region immune. If the box has none left, the trap still goes off,
    // but without that protection.
    Tokens shown = state.tokensInBox(LootAttackToken::kTypeName, 1);
    if (!shown.empty())
        state.moveToken(shown[0], Location::makeRegion(region));
    state.post(std::make_unique<LootAttackNotification>(combo ? combo->player() : nullptr, region));
    state.moveToken(trap, Location::makeNone());
    // The attack costs a single race token, however many took part. An attack without race tokens
    // loses nothing here.
    if (raceToken)
        state.moveToken(raceToken, Location::makeNone());
    return true;
}

void LootToken::onRegionConquered(GameState& state, const Region* region, const Token* attacker) const
{
    // Without an attacker the combo and player stay null: the loot is still announced and removed,
    // but nobody is paid.
    RacePowerCombo* combo = attacker ? state.comboWithComponent(attacker->owner()) : nullptr;
    if (isSkagsCombo(combo, owner()))
        return;
    // The conqueror picks up the hidden loot.
    Player* player = combo ? combo->player() : nullptr;
    // One call deals with all the hidden loot on the region, not just with this token.
    for (const Token* t : state.regionTokensOfType(region, kTypeName)) {
        auto* loot = dynamic_cast<const LootToken*>(t);
        if (!loot)
            continue;
        state.post(std::make_unique<LootPickNotification>(player, region));
        // Loot worth 0 is announced and removed like the rest, but adds no coins. Loot worth 3
        // takes a player from 5 to 8.
        if (loot->value() > 0 && player)
            state.addCoins(*player, loot->value(), nullptr);
        state.moveToken(t, Location::makeNone());
    }
}

// ---------------------------------------------------------------- lava

bool LavaToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::BeforeEndConquer) && state.tokenLocation(this).kind() != Location::RegionKind;
}

namespace {
// Whether a new lava on a region can be fed by a Mountain of the combo,
// letting every lava already placed draw on some other Mountain.
class LavaSupply {
public:
    // The two methods call each other and answer in opposite senses: true from place is a failure,
    // true from feed a success. The sets remember what was tried, which ends the recursion, so an
    // object is good for one question only.
    LavaSupply(GameState& state, const RacePowerCombo* combo) : _state(state), _combo(combo) {}

    // True when the region finds no Mountain to feed it.
    bool place(const Region* region)
    {
        if (!_places.insert(region).second)
            return false;
        // With only mount1 held and a lava on swamp3, forest1 asks mount1, which asks whether
        // swamp3 has another source. It has none, so forest1 fails. Once mount3 beside swamp3 is
        // held too, swamp3 can draw on it and mount1 is free for forest1.
        for (const Region* n : neighbours(_state, region))
            if (n->terrain() == Region::Mountain && _state.occupyingCombo(n) == _combo && feed(n))
                return false;
        return true;
    }

    // True when the Mountain can feed one more lava.
    bool feed(const Region* mountain)
    {
        // A Mountain already asked in this search cannot be counted again as the other source of a
        // neighbouring lava.
        if (!_mountains.insert(mountain).second)
            return false;
        for (const Region* m : neighbours(_state, mountain))
            if (_state.regionTokens(m).anyOf([](const Token* t) { return t->isLavaToken(); }) && place(m))
                return false;
        return true;
    }

private:
    GameState& _state;
    const RacePowerCombo* _combo;
    std::set<const Region*> _places, _mountains;
};
} // namespace

AttackPlan LavaToken::getAttackPlan(GameState& state, const Region* target) const
{
    RacePowerCombo* combo = state.activeCombo();
    // Lava flows only in the turn of the combo it belongs to, and only next to a region of that
    // combo.
    if (!combo || combo != ownerCombo(state, this) || !combo->isNextToOwnRegion(state, target, true))
        return AttackPlan();
    if (LavaSupply(state, combo).place(target))
        return AttackPlan();
    // The plan is this one token, whatever stands on the target: no defenders are counted.
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    return plan;
}

// ---------------------------------------------------------------- copy token

bool CopycatToken::canBeTaken(GameState& state) const
{
    return inState(state, EPlayerState::Copy) || inState(state, EPlayerState::CopyOrDecline);
}

bool CopycatToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    // Asking canBeTaken keeps taking and placing tied to the same two states, so a change to one
    // carries over to the other.
    return canBeTaken(state) && destination.kind() == Location::PowerKind;
}

} // namespace kvdm

/*
 * Gives tokens their identity and their answers to the rules' questions. The base class supplies
 * passive defaults; race tokens override them by finding their Race and delegating to it, while
 * tribe tokens react to conquest by leaving the region. Positions are changed through GameState.
 * An id packs the type above the low eight bits and the index within them, and the protobuf
 * helpers at the end use the same layout.
 */
#include "kvdm/Token.h"

#include "kvdm/ComboComponent.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/GameState.h"

#include "gameObjects.pb.h"

namespace kvdm {

const std::string kLostTribeTokenType = "LostTribeToken";
const std::string kMountainTokenType = "MountainToken";

Token::Token(std::string typeName) : _typeName(std::move(typeName))
{
    _id = tokenTypeIdOf(_typeName) << 8;
}

int Token::setIndex(int index)
{
    _index = index;
    // Type 3 with index 5 gives 3 * 256 + 5 = 773. Only the low eight bits of the index enter the
    // id, so index 256 yields the same id as 0, though _index keeps the full value.
    _id = (tokenTypeIdOf(_typeName) << 8) | (index & 0xFF);
    return _id;
}

bool Token::makesRegionImmune(GameState&, const Region*) const { return false; }
int Token::getCount() const { return 1; }
AttackPlan Token::getAttackPlan(GameState&, const Region*) const { return AttackPlan(); }
// Takes ownership of the plan and destroys it; the empty result matches what the default
// getAttackPlan() offers.
AttackPlan Token::applyAttack(GameState&, AttackPlan plan) const
{
    plan.reset();
    return AttackPlan();
}
bool Token::canBePlacedAt(GameState&, const Location&) const { return false; }
bool Token::canBeTaken(GameState&) const { return false; }
void Token::moveTo(GameState& state, const Location& destination) const { state.moveToken(this, destination); }
void Token::onRegionConquered(GameState&, const Region*, const Token*) const {}
bool Token::onLootTaken(GameState&, const Region*, const Token*) const { return false; }
RacePowerCombo* Token::getCombo(GameState&) const { return nullptr; }
bool Token::isInDecline(GameState&) const { return false; }

// ---------------------------------------------------------------- RaceToken

RaceToken::RaceToken(const Race* race) : Token(race->getTokenTypeName()), _race(race) {}
RaceToken::RaceToken(std::string typeName) : Token(std::move(typeName)) {}

// Does nothing here, so race() can return null and its callers have to test for that.
void RaceToken::resolveRace(GameState&) const {}

const Race* RaceToken::race(GameState& state) const
{
    // Looked up on first need, and tried again on later calls for as long as no race is found.
    if (!_race)
        resolveRace(state);
    return _race;
}

bool RaceToken::makesRegionImmune(GameState& state, const Region* region) const
{
    const Race* r = race(state);
    return r && r->isImmuneRegion(state, region);
}

// A plan that lacks nothing passes, one lacking 4 or more is refused. In between, lacking 3 needs
// dieValue() to be 4, while lacking 1 or 2 also passes if the active combo may pay and the active
// player has at least one coin.
AttackPlan RaceToken::getAttackPlan(GameState& state, const Region* target) const
{
    const Race* r = race(state);
    if (!r)
        return AttackPlan();
    AttackPlan plan = r->planAttack(state, this, target);
    if (!plan || plan->missing <= 0)
        return plan;
    if (plan->missing >= 4)
        return AttackPlan();
    if (state.dieValue() == 4)
        return plan;
    RacePowerCombo* active = state.activeCombo();
    Player* player = state.activePlayer();
    if (active && active->mayPayForReinforcement() && player && player->getCoins() > 0 && plan->missing <= 2)
        return plan;
    return AttackPlan();
}

bool RaceToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    const Race* r = race(state);
    return r && r->canPlaceToken(state, this, destination);
}

bool RaceToken::canBeTaken(GameState& state) const
{
    const Race* r = race(state);
    return r && r->canTakeToken(state, this);
}

void RaceToken::moveTo(GameState& state, const Location& destination) const
{
    const Race* r = race(state);
    if (r)
        r->moveToken(state, this, destination);
    else
        Token::moveTo(state, destination);
}

void RaceToken::onRegionConquered(GameState& state, const Region* region, const Token* attacker) const
{
    if (const Race* r = race(state))
        r->onTokensConquered(state, region, attacker);
}

RacePowerCombo* RaceToken::getCombo(GameState& state) const
{
    const Race* r = race(state);
    return r ? state.comboWithRace(r) : nullptr;
}

// A token whose race or combo cannot be found counts as not in decline.
bool RaceToken::isInDecline(GameState& state) const
{
    RacePowerCombo* c = getCombo(state);
    return c && c->isInDecline();
}

// ---------------------------------------------------------------- neutral tokens

LostTribeToken::LostTribeToken() : Token(kLostTribeTokenType) {}

void LostTribeToken::onRegionConquered(GameState& state, const Region* region, const Token*) const
{
    // Gathers the region's tribe tokens before moving the first, and clears them all in one call,
    // not just this token.
    Tokens tribes = state.regionTokensOfType(region, kLostTribeTokenType);
    for (const Token* t : tribes)
        state.moveToken(t, Location::makeNone());
}

MountainToken::MountainToken() : Token(kMountainTokenType) {}

int tokenIdFromPb(const pb::TokenID& message)
{
    // Must stay the inverse of tokenIdToPb(): 773 splits into type 3 and index 5, and joins to 773
    // again. An index of 300 is cut to 44.
    return (message.token_type_id() << 8) + (message.index() & 0xFF);
}

void tokenIdToPb(int id, pb::TokenID& message)
{
    message.set_index(id & 0xFF);
    message.set_token_type_id(id >> 8);
}

} // namespace kvdm

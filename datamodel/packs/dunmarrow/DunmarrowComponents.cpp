// The Dunmarrow pack: Barbarians, Homunculi, Leprechauns, Pixies, Pygmies and
// the Barricade, Catapult, Corrupt, Imperial and Mercenary powers.
#include "dunmarrow/DunmarrowComponents.h"

#include "dunmarrow/DunmarrowTokens.h"
#include "kvdm/GameOptions.h"
#include "kvdm/PackRegistry.h"

#include "kvdm/ExpansionUtil.h"

namespace kvdm {

using namespace expansion;

VRN_IMPLEMENT_DYNCLASS(BarbarianRace, "kvdm::BarbarianRace")
VRN_IMPLEMENT_DYNCLASS(HomunculiRace, "kvdm::HomunculiRace")
VRN_IMPLEMENT_DYNCLASS(LeprechaunRace, "kvdm::LeprechaunRace")
VRN_IMPLEMENT_DYNCLASS(PixyRace, "kvdm::PixyRace")
VRN_IMPLEMENT_DYNCLASS(PygmyRace, "kvdm::PygmyRace")
VRN_IMPLEMENT_DYNCLASS(BarricadePower, "kvdm::BarricadePower")
VRN_IMPLEMENT_DYNCLASS(CatapultPower, "kvdm::CatapultPower")
VRN_IMPLEMENT_DYNCLASS(CorruptPower, "kvdm::CorruptPower")
VRN_IMPLEMENT_DYNCLASS(ImperialPower, "kvdm::ImperialPower")
VRN_IMPLEMENT_DYNCLASS(MercenaryPower, "kvdm::MercenaryPower")
VRN_IMPLEMENT_DYNCLASS(DunmarrowComponentPack, "kvdm::DunmarrowComponentPack")

const std::string BarbarianRace::kTokenTypeName = "BarbarianToken";
const std::string HomunculiRace::kTokenTypeName = "HomunculiToken";
const std::string LeprechaunRace::kTokenTypeName = "LeprechaunToken";
const std::string PixyRace::kTokenTypeName = "PixyToken";
const std::string PygmyRace::kTokenTypeName = "PygmyToken";

namespace {
bool isRedeploying(GameState& state)
{
    return state.playerState() == EPlayerState::Redeploy || state.playerState() == EPlayerState::DefeatedRedeploy;
}
} // namespace

// ---------------------------------------------------------------- Barbarians and Pixies

bool BarbarianRace::canTakeToken(GameState& state, const Token* token) const
{
    return !isRedeploying(state) && Race::canTakeToken(state, token);
}

bool BarbarianRace::canPlaceToken(GameState& state, const Token* token, const Location& destination) const
{
    return !isRedeploying(state) && Race::canPlaceToken(state, token, destination);
}

bool PixyRace::canTakeToken(GameState& state, const Token* token) const
{
    return !isRedeploying(state) && Race::canTakeToken(state, token);
}

bool PixyRace::canPlaceToken(GameState& state, const Token* token, const Location& destination) const
{
    return !isRedeploying(state) && Race::canPlaceToken(state, token, destination);
}

void PixyRace::onConquestEnd(GameState& state) const
{
    Player* active = state.activePlayer();
    if (!active)
        return;
    Tokens::List pixies;
    for (const Region* r : state.board().regions()) {
        state.regionTokens(r).raceTokensOf(state, this, pixies);
        for (size_t i = 1; i < pixies.size(); ++i)
            state.moveToken(pixies[i], Location::makePlayerHand(active));
    }
}

// ---------------------------------------------------------------- Homunculi

void HomunculiRace::giveStartingTokens(GameState& state) const
{
    Race::giveStartingTokens(state);
    RacePowerCombo* combo = state.comboWithRace(this);
    if (!combo || !combo->player())
        return;
    Tokens lying = state.comboTokens(*combo).ofType(kTokenTypeName);
    moveAll(state, lying.list(), Location::makePlayerHand(combo->player()));
}

// ---------------------------------------------------------------- Leprechauns

void LeprechaunRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    _tokens = createSpecialTokens(box, 16, makePotOfGoldToken);
}

void LeprechaunRace::giveStartingTokens(GameState& state) const
{
    Race::giveStartingTokens(state);
    giveTokensToPlayer(state, PotOfGoldToken::kTypeName, 16);
}

void LeprechaunRace::collectTokens(GameState& state) const
{
    Player* active = state.activePlayer();
    if (!active)
        return;
    RacePowerCombo* combo = state.comboWithRace(this);
    for (const Token* pot : _tokens) {
        Location at = state.tokenLocation(pot);
        if (at.kind() != Location::RegionKind)
            continue;
        state.moveToken(pot, Location::makeNone());
        state.addCoins(*active, 1, combo);
        Awards awards{makeAward(combo, active, 1, at.region(), this)};
        state.post(std::make_unique<BonusNotification>(&state, awards, false));
    }
}

void LeprechaunRace::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- Pygmies

namespace {
const std::string kMagicWandTypeName = "MagicWandToken";
} // namespace

void PygmyRace::checkAttackTokenType(GameState& state, const Token* token, bool& flag) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (combo && combo->isInDecline())
        return;
    // The base game's wand, named by its token type: packs do not link one another.
    if (token && token->typeName() != kMagicWandTypeName)
        flag = true;
}

// ---------------------------------------------------------------- Barricade, Imperial

void BarricadePower::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* combo = comboOf(state);
    if (isLive(combo) && state.regionsOccupiedBy(*combo).size() <= 4)
        award(awards, combo, 3, nullptr, this);
}

void ImperialPower::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* combo = comboOf(state);
    if (!isLive(combo))
        return;
    int n = static_cast<int>(state.regionsOccupiedBy(*combo).size());
    if (n >= 4)
        award(awards, combo, n - 3, nullptr, this);
}

// ---------------------------------------------------------------- Corrupt

void CorruptPower::addAttackCoinCost(GameState& state, int& coins) const
{
    if (isLive(comboOf(state)))
        coins += 1;
}

void CorruptPower::onRegionLost(GameState& state, const Region* region) const
{
    RacePowerCombo* mine = comboOf(state);
    RacePowerCombo* attacker = state.activeCombo();
    if (!isLive(mine) || !mine->player() || !attacker || !attacker->player() || attacker == mine)
        return;
    if (state.transferCoins(*attacker->player(), *mine->player(), 1, mine) >= 1)
        state.post(std::make_unique<CoinsTransferredNotification>(mine->player(), attacker->player(), 1, region));
}

// ---------------------------------------------------------------- Catapult

void CatapultPower::createTokens(GameBox& box) { _tokens = createSpecialTokens(box, 1, makeCatapultToken); }

const Token* CatapultPower::catapultToken(const Power* power)
{
    auto* catapult = dynamic_cast<const CatapultPower*>(power);
    return catapult && !catapult->_tokens.empty() ? catapult->_tokens.front() : nullptr;
}

const Region* CatapultPower::catapultRegion(const Power* power, GameState& state)
{
    const Token* token = catapultToken(power);
    return token ? state.tokenLocation(token).region() : nullptr;
}

bool CatapultPower::canCatapultReach(const Power* power, GameState& state, const Region* target)
{
    auto* catapult = dynamic_cast<const CatapultPower*>(power);
    return catapult && catapult->reaches(state, target);
}

bool CatapultPower::reaches(GameState& state, const Region* target) const
{
    if (_tokens.empty() || !target)
        return false;
    const Token* catapult = _tokens.front();
    if (state.tokenState(catapult) != 0)
        return false; // fired this turn
    const Region* from = state.tokenLocation(catapult).region();
    if (!from || adjacent(state, from, target))
        return false;
    for (const Region* n : neighbours(state, from))
        if (n->terrain() != Region::Sea && adjacent(state, n, target))
            return true;
    return false;
}

bool CatapultPower::canAttackNonAdjacent(GameState& state, const Region* region, const RacePowerCombo&) const
{
    return reaches(state, region);
}

int CatapultPower::getAttackCostModifier(GameState& state, const Region* region) const
{
    return reaches(state, region) ? 1 : 0;
}

void CatapultPower::giveStartingTokens(GameState& state) const
{
    giveTokensToPlayer(state, CatapultToken::kTypeName, 1);
}

void CatapultPower::onRegionConquered(GameState& state, const Region*) const
{
    // The first conquest made while the catapult stands uses it up.
    if (_tokens.empty())
        return;
    const Token* catapult = _tokens.front();
    if (state.tokenLocation(catapult).kind() == Location::RegionKind && state.tokenState(catapult) == 0)
        state.setTokenState(catapult, 1);
}

void CatapultPower::collectTokens(GameState& state) const
{
    Player* active = state.activePlayer();
    if (!active)
        return;
    for (const Token* t : _tokens) {
        state.moveToken(t, Location::makePlayerHand(active));
        state.setTokenState(t, 0);
    }
}

void CatapultPower::onRegionAbandoned(GameState& state, const Region* region) const
{
    if (!state.gameBox().options().rules().fix4037())
        return;
    Player* current = state.currentPlayer();
    if (!current)
        return;
    moveAll(state, state.regionTokensOfType(region, CatapultToken::kTypeName).list(),
            Location::makePlayerHand(current));
}

void CatapultPower::removeTokensOnDecline(GameState& state) const
{
    // A catapult fired by the declining combo is fresh for its next owner.
    for (const Token* t : _tokens)
        state.setTokenState(t, 0);
    returnTokensToBox(state, _tokens);
}

// ---------------------------------------------------------------- Mercenary

void MercenaryPower::createTokens(GameBox& box) { _tokens = createSpecialTokens(box, 1, makeSwordToken); }

void MercenaryPower::giveStartingTokens(GameState& state) const { giveTokensToPlayer(state, SwordToken::kTypeName, 1); }

void MercenaryPower::onRegionConquered(GameState& state, const Region*) const
{
    RacePowerCombo* active = state.activeCombo();
    Player* player = state.activePlayer();
    if (!active || active->isInDecline() || !player)
        return;
    moveAll(state, _tokens, Location::makePlayerHand(player));
}

void MercenaryPower::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- pack

DunmarrowComponentPack::DunmarrowComponentPack() : ComponentPack("Dunmarrow") {}

void DunmarrowComponentPack::fillGameBox(IGameBox& box)
{
    addRace<BarbarianRace>(box);
    addRace<HomunculiRace>(box);
    addRace<LeprechaunRace>(box);
    addRace<PixyRace>(box);
    addRace<PygmyRace>(box);
    addPower<BarricadePower>(box);
    addPower<CatapultPower>(box);
    addPower<CorruptPower>(box);
    addPower<ImperialPower>(box);
    addPower<MercenaryPower>(box);
}

namespace {
void registerDunmarrowClasses()
{
    DunmarrowComponentPack::dynClass().registerClass();
    for (const VRN::DynObjectClass* cls :
         {&BarbarianRace::dynClass(), &HomunculiRace::dynClass(), &LeprechaunRace::dynClass(), &PixyRace::dynClass(),
          &PygmyRace::dynClass(), &BarricadePower::dynClass(), &CatapultPower::dynClass(), &CorruptPower::dynClass(),
          &ImperialPower::dynClass(), &MercenaryPower::dynClass()})
        cls->registerClass();
}

const FunctionPackRegistrar registrar("dunmarrow", &registerDunmarrowClasses);
} // namespace

} // namespace kvdm

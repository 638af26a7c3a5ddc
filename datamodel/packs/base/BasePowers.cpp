// The special powers of the base game.
#include "base/BaseComponents.h"

#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/PackRegistry.h"

namespace kvdm {

// #Name turns the argument into text and the adjacent literals merge, so KV_POWER(HillPower)
// passes "kvdm::HillPower" as the class name; renaming a class changes that string too. Each power
// listed here also has an addPower call in fillGameBox and an entry in registerClassicClasses, so
// a new one needs all three.
#define KV_POWER(Name) VRN_IMPLEMENT_DYNCLASS(Name, "kvdm::" #Name)
KV_POWER(AlchemistPower)
KV_POWER(CommandoPower)
KV_POWER(FlyingPower)
KV_POWER(ForestPower)
KV_POWER(HillPower)
KV_POWER(FortifiedPower)
KV_POWER(BivouackingPower)
KV_POWER(HeroicPower)
KV_POWER(DragonMasterPower)
KV_POWER(BerserkPower)
KV_POWER(DiplomatPower)
KV_POWER(MerchantPower)
KV_POWER(MountedPower)
KV_POWER(PillagingPower)
KV_POWER(SeafaringPower)
KV_POWER(SpiritPower)
KV_POWER(StoutPower)
KV_POWER(SwampPower)
KV_POWER(UnderworldPower)
KV_POWER(WealthyPower)
#undef KV_POWER

namespace {
// Appends one bonus to the caller's list, so awards from several components add up instead of
// replacing each other. A null combo is accepted and gives a bonus without a player; region is
// null for coins not tied to a place.
void award(Awards& awards, const RacePowerCombo* combo, int value, const Region* region, const ComboComponent* c)
{
    awards.push_back(std::make_shared<const Bonus>(combo, combo ? combo->player() : nullptr, value, region, c));
}

// Returns the combo holding this component only while it is not in decline. Null thus stands for
// both no combo and a declined one, which lets callers test eligibility with a single if.
RacePowerCombo* liveCombo(GameState& state, const ComboComponent* c)
{
    RacePowerCombo* combo = state.comboWithComponent(c);
    return combo && !combo->isInDecline() ? combo : nullptr;
}

void terrainCoin(GameState& state, const ComboComponent* c, const Region* region, Region::Terrain terrain,
                 Awards& awards)
{
    if (RacePowerCombo* combo = liveCombo(state, c))
        if (region->terrain() == terrain)
            award(awards, combo, 1, region, c);
}
} // namespace

// ---------------------------------------------------------------- coins

void AlchemistPower::addTurnEndCoins(GameState& state, Awards& awards) const
{
    if (RacePowerCombo* combo = liveCombo(state, this))
        award(awards, combo, 2, nullptr, this);
}

void ForestPower::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    terrainCoin(state, this, region, Region::Forest, awards);
}

void HillPower::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    terrainCoin(state, this, region, Region::Hill, awards);
}

void SwampPower::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    terrainCoin(state, this, region, Region::Swamp, awards);
}

void MerchantPower::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    // No terrain test here, so any region passed in earns the coin, unlike the terrain powers
    // above.
    if (RacePowerCombo* combo = liveCombo(state, this))
        award(awards, combo, 1, region, this);
}

void PillagingPower::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* combo = liveCombo(state, this);
    // award would accept a null combo, so this return is what keeps a declined or absent power
    // from producing bonuses without a player.
    if (!combo)
        return;
    // An entry with a null or empty token list earns no coin. With three entries of which one is
    // empty, two separate bonuses of 1 are added, each tied to its own region.
    for (const auto& entry : state.defeatedRegions())
        if (entry.second && !entry.second->empty())
            award(awards, combo, 1, state.board().regionAt(entry.first), this);
}

void WealthyPower::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* combo = state.comboWithComponent(this);
    if (!combo)
        return;
    // A combo with a copied power counts from the turn of the copy, otherwise from the turn it
    // became active. Active since turn 2 with no copy, it gets 7 coins when state.turn() is 2 and
    // none on turn 3. Decline is not tested; the turn alone decides.
    int turn = combo->getCopiedPower() ? combo->copyTurn() : combo->turnBecameActive();
    if (state.turn() == turn)
        award(awards, combo, 7, nullptr, this);
}

// ---------------------------------------------------------------- conquest

int MountedPower::getAttackCostModifier(GameState&, const Region* region) const
{
    return region->terrain() == Region::Farm || region->terrain() == Region::Hill ? 1 : 0;
}

int UnderworldPower::getAttackCostModifier(GameState&, const Region* region) const
{
    return region->hasFlag(Region::Cavern) ? 1 : 0;
}

// Treats caverns as linked to each other: the target must be a cavern and the combo must occupy
// another one. Combos are compared by address, so another combo of the same player does not count.
// With mountainOnly it is the held cavern, not the target, that must be a mountain.
bool UnderworldPower::areRegionsLinked(GameState& state, const Region* target, const RacePowerCombo& combo,
                                       bool mountainOnly) const
{
    if (!target->hasFlag(Region::Cavern))
        return false;
    // Skipping the target keeps a cavern the combo already holds from linking to itself.
    for (const Region* r : state.board().caverns())
        if (r != target && state.occupyingCombo(r) == &combo && (!mountainOnly || r->terrain() == Region::Mountain))
            return true;
    return false;
}

bool FlyingPower::canAttackNonAdjacent(GameState&, const Region*, const RacePowerCombo& combo) const
{
    return !combo.isInDecline();
}

// allowed is only raised to true and not cleared, so permission granted earlier survives; without
// an active combo the caller's value stands.
void FlyingPower::canEnterAnywhere(GameState& state, const Region*, bool& allowed) const
{
    RacePowerCombo* combo = state.comboWithComponent(this);
    if (combo && !combo->isInDecline())
        allowed = true;
}

void SeafaringPower::filterForbiddenRegion(GameState& state, const Region* region, bool& forbidden) const
{
    RacePowerCombo* combo = state.comboWithComponent(this);
    // With this rules option on, a declined combo leaves forbidden as it was. With it off, decline
    // makes no difference and the code below still opens water.
    if (state.gameBox().options().rules().fix4275() && combo && combo->isInDecline())
        return;
    // Only clears the flag, and only for sea and lake; other regions keep whatever the caller set.
    if (region->terrain() == Region::Sea || region->terrain() == Region::Lake)
        forbidden = false;
}

// ---------------------------------------------------------------- token powers

void TokenPower::giveStartingTokens(GameState& state) const { giveTokensToPlayer(state, _tokenType, _count); }

void TokenPower::onRegionAbandoned(GameState& state, const Region* region) const
{
    for (const Token* t : state.regionTokensOfType(region, _tokenType))
        state.moveToken(t, Location::makeNone());
}

void TokenPower::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// Brings the power's tokens back to the active player's hand, wherever they lie, by walking
// _tokens. The createTokens overrides below fill that list, so until one has run there is nothing
// to collect.
void TokenPower::collectTokens(GameState& state) const
{
    Player* active = state.activePlayer();
    if (!active)
        return;
    for (const Token* t : _tokens)
        state.moveToken(t, Location::makePlayerHand(active));
}

BivouackingPower::BivouackingPower() : TokenPower(5, EncampmentToken::kTypeName, 5) {}
void BivouackingPower::createTokens(GameBox& box)
{
    _tokens = createSpecialTokens(box, _count, [] { return std::make_unique<EncampmentToken>(); });
}

HeroicPower::HeroicPower() : TokenPower(5, HeroeToken::kTypeName, 2) {}
void HeroicPower::createTokens(GameBox& box)
{
    _tokens = createSpecialTokens(box, _count, [] { return std::make_unique<HeroeToken>(); });
}

DragonMasterPower::DragonMasterPower() : TokenPower(5, DragonToken::kTypeName, 1) {}
void DragonMasterPower::createTokens(GameBox& box)
{
    _tokens = createSpecialTokens(box, _count, [] { return std::make_unique<DragonToken>(); });
}

DiplomatPower::DiplomatPower() : TokenPower(5, DiplomatToken::kTypeName, 1) {}
void DiplomatPower::createTokens(GameBox& box)
{
    _tokens = createSpecialTokens(box, _count, [] { return std::make_unique<DiplomatToken>(); });
}

void FortifiedPower::createTokens(GameBox& box)
{
    // The six fortresses are created up front but handed out one at a time by onConquestEnd.
    _tokens = createSpecialTokens(box, 6, [] { return std::make_unique<FortressToken>(); });
}

void FortifiedPower::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    // hasType asks only whether a fortress is present, so a region pays one coin however many it
    // holds. In decline liveCombo returns null and standing fortresses stop paying.
    if (RacePowerCombo* combo = liveCombo(state, this))
        if (state.regionTokens(region).hasType(FortressToken::kTypeName))
            award(awards, combo, 1, region, this);
}

void FortifiedPower::onRegionAbandoned(GameState& state, const Region* region) const
{
    for (const Token* t : state.regionTokensOfType(region, FortressToken::kTypeName))
        state.moveToken(t, Location::makeNone());
}

void FortifiedPower::onConquestEnd(GameState& state) const
{
    if (liveCombo(state, this))
        giveTokensToPlayer(state, FortressToken::kTypeName, 1);
}

// ---------------------------------------------------------------- pack

VRN_IMPLEMENT_DYNCLASS(KestrevaleClassicComponentPack, "kvdm::KestrevaleClassicComponentPack")

KestrevaleClassicComponentPack::KestrevaleClassicComponentPack() : ComponentPack("Classic") {}

void KestrevaleClassicComponentPack::fillGameBox(IGameBox& box)
{
    addRace<AmazonRace>(box);
    addRace<DwarfRace>(box);
    addRace<ElfRace>(box);
    addRace<GhoulRace>(box);
    addRace<GiantRace>(box);
    addRace<HalflingRace>(box);
    addRace<HumanRace>(box);
    addRace<OrcRace>(box);
    addRace<RatmenRace>(box);
    addRace<SkeletonRace>(box);
    addRace<SorcererRace>(box);
    addRace<TritonRace>(box);
    addRace<TrollRace>(box);
    addRace<WizardRace>(box);
    addPower<AlchemistPower>(box);
    addPower<BerserkPower>(box);
    addPower<BivouackingPower>(box);
    addPower<CommandoPower>(box);
    addPower<DragonMasterPower>(box);
    addPower<FlyingPower>(box);
    addPower<ForestPower>(box);
    addPower<FortifiedPower>(box);
    addPower<HeroicPower>(box);
    addPower<HillPower>(box);
    addPower<MerchantPower>(box);
    addPower<MountedPower>(box);
    addPower<PillagingPower>(box);
    addPower<SeafaringPower>(box);
    addPower<SpiritPower>(box);
    addPower<StoutPower>(box);
    addPower<SwampPower>(box);
    addPower<UnderworldPower>(box);
    addPower<WealthyPower>(box);
    auto options = box.getOptions();
    // Without options the diplomat is included. The unsigned cast turns a negative count into a
    // very large number, so 2 leaves it out while 3 and -1 both let it in.
    if (!options || static_cast<unsigned>(options->nbrPlayers) > 2)
        addPower<DiplomatPower>(box);
}

namespace {
void registerClassicClasses()
{
    KestrevaleClassicComponentPack::dynClass().registerClass();
    for (const VRN::DynObjectClass* cls :
         {&RatmenRace::dynClass(), &GiantRace::dynClass(), &TritonRace::dynClass(), &HalflingRace::dynClass(),
          &TrollRace::dynClass(), &HumanRace::dynClass(), &DwarfRace::dynClass(), &WizardRace::dynClass(),
          &ElfRace::dynClass(), &OrcRace::dynClass(), &AmazonRace::dynClass(), &GhoulRace::dynClass(),
          &SkeletonRace::dynClass(), &SorcererRace::dynClass()})
        cls->registerClass();
    for (const VRN::DynObjectClass* cls :
         {&AlchemistPower::dynClass(),   &DragonMasterPower::dynClass(), &UnderworldPower::dynClass(),
          &FlyingPower::dynClass(),      &SeafaringPower::dynClass(),    &CommandoPower::dynClass(),
          &MountedPower::dynClass(),     &ForestPower::dynClass(),       &HillPower::dynClass(),
          &SwampPower::dynClass(),       &MerchantPower::dynClass(),     &FortifiedPower::dynClass(),
          &WealthyPower::dynClass(),     &PillagingPower::dynClass(),    &BerserkPower::dynClass(),
          &BivouackingPower::dynClass(), &DiplomatPower::dynClass(),     &HeroicPower::dynClass(),
          &SpiritPower::dynClass(),      &StoutPower::dynClass()})
        cls->registerClass();
}

// Constructed during static initialisation, which hands over the function with no explicit call
// from elsewhere. If this file is built into a static library, a linker may leave the object file
// out when nothing refers to it, and the registration goes with it.
const FunctionPackRegistrar registrar("base", &registerClassicClasses);
} // namespace

} // namespace kvdm

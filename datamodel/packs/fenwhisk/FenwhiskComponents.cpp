// The Fenwhisk pack: Ice Witches, Skags, Slingmen and the Lava, Copycat and
// Soul-touch powers.
#include "fenwhisk/FenwhiskComponents.h"

#include "fenwhisk/FenwhiskTokens.h"
#include "kvdm/PackRegistry.h"

#include "kvdm/ExpansionUtil.h"

namespace kvdm {

using namespace expansion;

// Implements the pack's races and powers as hooks that the game calls on their components, and
// registers them by name. createTokens puts a component's special tokens in the box, and _tokens
// remembers them so that later hooks can move them wherever they are. During a turn the hooks hand
// tokens out by regions held, pay coins and post notifications; on decline the components with
// tokens send theirs back to the box. The hooks are const, so what changes in play lives in
// GameState and not in the components.
VRN_IMPLEMENT_DYNCLASS(IceWitchesRace, "kvdm::IceWitchesRace")
VRN_IMPLEMENT_DYNCLASS(SkagsRace, "kvdm::SkagsRace")
VRN_IMPLEMENT_DYNCLASS(SlingmenRace, "kvdm::SlingmenRace")
VRN_IMPLEMENT_DYNCLASS(LavaPower, "kvdm::LavaPower")
VRN_IMPLEMENT_DYNCLASS(CopycatPower, "kvdm::CopycatPower")
VRN_IMPLEMENT_DYNCLASS(SoulTouchPower, "kvdm::SoulTouchPower")
VRN_IMPLEMENT_DYNCLASS(FenwhiskComponentPack, "kvdm::FenwhiskComponentPack")

const std::string IceWitchesRace::kTokenTypeName = "IceWitchesToken";
const std::string SkagsRace::kTokenTypeName = "SkagsToken";
const std::string SlingmenRace::kTokenTypeName = "SlingmenToken";
// Returned by reference from getExtraPhaseName, so it has to outlive the calls.
const std::string LavaPower::kPhaseName = "BeforeEndConquerPhase";

// ---------------------------------------------------------------- Ice Witches

void IceWitchesRace::createTokens(GameBox& box)
{
    // The base call comes first and sets up the ordinary race tokens; the Winter tokens are extra.
    Race::createTokens(box);
    _tokens = createSpecialTokens(box, 6, makeWinterToken);
}

// Deals Winter tokens once conquests are over, when the final set of regions is known: two regions
// with a magic source bring two tokens.
void IceWitchesRace::onConquestEnd(GameState& state) const
{
    RacePowerCombo* active = state.activeCombo();
    // A race in decline gets no Winter tokens, and without an active combo there are no regions to
    // count.
    if (!isLive(state.comboWithComponent(this)) || !active)
        return;
    int n = countOccupied(state, *active, [](const Region* r) { return r->hasFlag(Region::MagicSource); });
    boxToHand(state, WinterToken::kTypeName, n, state.activePlayer());
}

void IceWitchesRace::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- Skags

void SkagsRace::makeLoot(std::vector<std::unique_ptr<Token>>& out, int n, uint16_t value, bool attack)
{
    for (int i = 0; i < n; ++i)
        out.push_back(std::make_unique<LootToken>(value, attack));
}

// Makes twenty tokens: ten plain LootToken, worth 0, 0, 1, 1, 2, 2 and 3 plus three attack tokens,
// and ten more of separate types in the same numbers. cashLoot casts them all to LootToken, so
// anything added here must derive from it.
void SkagsRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    std::vector<std::unique_ptr<Token>> loot;
    makeLoot(loot, 2, 0, false);
    makeLoot(loot, 2, 1, false);
    makeLoot(loot, 2, 2, false);
    makeLoot(loot, 1, 3, false);
    makeLoot(loot, 3, 0, true);
    for (int i = 0; i < 2; ++i)
        loot.push_back(std::make_unique<Loot0Token>());
    for (int i = 0; i < 2; ++i)
        loot.push_back(std::make_unique<Loot1Token>());
    for (int i = 0; i < 2; ++i)
        loot.push_back(std::make_unique<Loot2Token>());
    loot.push_back(std::make_unique<Loot3Token>());
    for (int i = 0; i < 3; ++i)
        loot.push_back(std::make_unique<LootAttackToken>());
    _tokens.clear();
    for (auto& token : loot) {
        // The owner is set before the token moves into the box, because the box takes ownership
        // and _tokens keeps plain pointers.
        token->setOwner(this);
        _tokens.push_back(box.addToken(std::move(token)));
    }
}

// Lays one loot token from the box on the conquered region. A single remaining token is picked
// directly, as the modulus would otherwise be 0.
void SkagsRace::onRegionConquered(GameState& state, const Region* region) const
{
    // The type name selects the ten plain tokens; the separate Loot0Token to LootAttackToken types
    // are not drawn.
    Tokens hidden = state.tokensInBox(LootToken::kTypeName, 10);
    const size_t n = hidden.size();
    if (n == 0)
        return;
    // Server and replicas hold the same shuffle value, so all pick the same
    // token. The modulus is n - 1, as every peer computes it.
    const size_t i = n == 1 ? 0 : static_cast<size_t>(state.lootShuffleValue() % static_cast<uint32_t>(n - 1));
    state.moveToken(hidden[i], Location::makeRegion(region));
}

// Pays the loot lying on regions the Skags still hold: values 2, 0 and 1 bring 3 coins. Tokens
// elsewhere, or on regions since lost, are passed over and stay put.
void SkagsRace::cashLoot(GameState& state, bool returnToBox) const
{
    RacePowerCombo* skags = state.comboWithComponent(this);
    if (!skags || !skags->player())
        return;
    for (const Token* t : _tokens) {
        const Region* at = state.tokenLocation(t).region();
        if (!at || state.occupyingCombo(at) != skags)
            continue;
        int value = static_cast<const LootToken*>(t)->value();
        if (value > 0)
            state.addCoins(*skags->player(), value, nullptr);
        // Outside the value check, so loot worth nothing is cleared away as well.
        if (returnToBox)
            state.moveToken(t, Location::makeNone());
    }
}

void SkagsRace::onComboVisited(GameState& state, const RacePowerCombo&) const
{
    // The loot stays where it is and pays again at the next decline.
    cashLoot(state, false);
    state.post(std::make_unique<LootDeclineNotification>(state.activePlayer()));
}

// Cashes the remaining loot when the game runs out of turns, as no later decline would pay it. The
// notification is posted while the loot still lies on the map.
void SkagsRace::onTurnEnding(GameState& state) const
{
    if (!state.hasReachedTurnLimit())
        return;
    state.post(std::make_unique<LootDeclineNotification>(state.activePlayer()));
    cashLoot(state, true);
}

void SkagsRace::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- Slingmen

bool SlingmenRace::slingReaches(GameState& state, const Region* target)
{
    // Measures from the active combo, whichever it is, so a caller that cares about the race must
    // check that itself.
    RacePowerCombo* active = state.activeCombo();
    if (!active || !target)
        return false;
    std::vector<const Region*> own = state.regionsOccupiedBy(*active);
    if (own.empty())
        return false;
    // One own region next to the target rules the sling out, even if another own region is two
    // steps away. The target is skipped since it may already be conquered.
    for (const Region* r : own)
        if (r != target && adjacent(state, r, target))
            return false;
    for (const Region* r : own) {
        if (r == target)
            continue;
        // The region in between may be empty or held by anyone; only Sea breaks the path. From A
        // over land M to T is in reach if A and T do not touch.
        for (const Region* n : neighbours(state, r))
            if (n->terrain() != Region::Sea && adjacent(state, n, target))
                return true;
    }
    return false;
}

bool SlingmenRace::canAttackNonAdjacent(GameState& state, const Region* region, const RacePowerCombo&) const
{
    return slingReaches(state, region);
}

// Pays one coin for a conquest made at a distance. It repeats the reach test after the fact, which
// works because slingReaches leaves the conquered region out of the own ones; a conquest next door
// pays nothing.
void SlingmenRace::onRegionConquered(GameState& state, const Region* region) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (!isLive(combo) || !combo->player() || !slingReaches(state, region))
        return;
    state.addCoins(*combo->player(), 1, combo);
    Awards awards;
    award(awards, combo, 1, region, this);
    state.post(std::make_unique<BonusNotification>(&state, awards, false));
}

// ---------------------------------------------------------------- Lava

void LavaPower::createTokens(GameBox& box) { _tokens = createSpecialTokens(box, 4, makeLavaToken); }

const std::string& LavaPower::getExtraPhaseName(GameState& state) const
{
    // The method returns a reference, so the empty name must be static too; a local string would
    // be gone on return.
    static const std::string none;
    return state.playerState() == EPlayerState::Conquer ? kPhaseName : none;
}

// Deals one Lava token per mountain held, in the phase announced by getExtraPhaseName, so the
// tokens can still be used before conquests end. Three mountains give three of the four tokens.
void LavaPower::onBeforeEndConquer(GameState& state) const
{
    RacePowerCombo* active = state.activeCombo();
    if (!isLive(comboOf(state)) || !active)
        return;
    int n = countOccupied(state, *active, [](const Region* r) { return r->terrain() == Region::Mountain; });
    boxToHand(state, LavaToken::kTypeName, n, state.activePlayer());
}

void LavaPower::collectTokens(GameState& state) const
{
    // Lava lasts until its owner's next turn.
    returnTokensToBox(state, _tokens);
}

void LavaPower::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- Copycat

void CopycatPower::createTokens(GameBox& box) { _tokens = createSpecialTokens(box, 1, makeCopycatToken); }

void CopycatPower::giveStartingTokens(GameState& state) const { giveTokensToPlayer(state, CopycatToken::kTypeName, 1); }

// Brings the Copycat token back to its owner's hand from wherever it lies. With no active player
// it stays where it is.
void CopycatPower::collectTokens(GameState& state) const
{
    Player* active = state.activePlayer();
    if (active)
        moveAll(state, _tokens, Location::makePlayerHand(active));
}

void CopycatPower::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- Soul-touch

void SoulTouchPower::removeTokensOnDecline(GameState& state) const
{
    // Looks among the active player's live combos for the first one already in decline.
    Player* active = state.activePlayer();
    if (!active)
        return;
    RacePowerCombo* older = nullptr;
    for (const auto& c : active->liveCombos())
        if (c->isInDecline()) {
            // Taking the first match makes the order of liveCombos matter if more than one is in
            // decline.
            older = c.get();
            break;
        }
    // The older decline combo stays in play behind the new one.
    if (older && !older->hasComponent(this))
        state.moveComboToDecline(older);
}

// ---------------------------------------------------------------- pack

FenwhiskComponentPack::FenwhiskComponentPack() : ComponentPack("Fenwhisk") {}

// Adds one instance of each component to the box, which then offers them for combos.
void FenwhiskComponentPack::fillGameBox(IGameBox& box)
{
    addRace<IceWitchesRace>(box);
    addRace<SkagsRace>(box);
    addRace<SlingmenRace>(box);
    addPower<LavaPower>(box);
    addPower<CopycatPower>(box);
    addPower<SoulTouchPower>(box);
}

namespace {
// Makes the classes known by name, so they can be created from their registered names. A new race
// or power needs an entry here as well as in fillGameBox.
void registerFenwhiskClasses()
{
    FenwhiskComponentPack::dynClass().registerClass();
    for (const VRN::DynObjectClass* cls :
         {&IceWitchesRace::dynClass(), &SkagsRace::dynClass(), &SlingmenRace::dynClass(), &LavaPower::dynClass(),
          &CopycatPower::dynClass(), &SoulTouchPower::dynClass()})
        cls->registerClass();
}

// Its constructor runs during static initialisation and hands the function to the pack registry,
// so nothing has to call this pack explicitly.
const FunctionPackRegistrar registrar("fenwhisk", &registerFenwhiskClasses);
} // namespace

} // namespace kvdm

// The Quillspire pack: Fauns, Shrubmen, Igors and the Fireball, Behemoth and
// Aquatic powers.
#include "quillspire/QuillspireComponents.h"

#include "quillspire/QuillspireTokens.h"
#include "kvdm/GameOptions.h"
#include "kvdm/PackRegistry.h"

#include "kvdm/ExpansionUtil.h"

#include <algorithm>

namespace kvdm {

using namespace expansion;

VRN_IMPLEMENT_DYNCLASS(FaunRace, "kvdm::FaunRace")
VRN_IMPLEMENT_DYNCLASS(ShrubmenRace, "kvdm::ShrubmenRace")
VRN_IMPLEMENT_DYNCLASS(IgorRace, "kvdm::IgorRace")
VRN_IMPLEMENT_DYNCLASS(FireballPower, "kvdm::FireballPower")
VRN_IMPLEMENT_DYNCLASS(BehemothPower, "kvdm::BehemothPower")
VRN_IMPLEMENT_DYNCLASS(AquaticPower, "kvdm::AquaticPower")
VRN_IMPLEMENT_DYNCLASS(QuillspireComponentPack, "kvdm::QuillspireComponentPack")

const std::string FaunRace::kTokenTypeName = "FaunToken";
const std::string ShrubmenRace::kTokenTypeName = "ShrubmenToken";
const std::string IgorRace::kTokenTypeName = "IgorToken";

// ---------------------------------------------------------------- Fauns

namespace {
// Gives the player one token of the type from the box. Without a player or with none left in the
// box it does nothing and posts nothing.
void boxTokenToHand(GameState& state, const std::string& typeName, const Player* player)
{
    if (!player)
        return;
    Tokens token = state.tokensInBox(typeName, 1);
    if (token.empty())
        return;
    // The old place has to be read before the move, because the second notification still reports
    // it.
    Location from = state.tokenLocation(token[0]);
    Location to = Location::makePlayerHand(player);
    state.post(std::make_unique<RedeployingTokenNotification>(player, token[0], from, to));
    state.moveToken(token[0], to);
    state.post(std::make_unique<TokenRedeployedNotification>(player, token[0], from, to));
}
} // namespace

void FaunRace::onConquestEnd(GameState& state) const
{
    // A combo without a player has no hand to fill, so the whole exchange is skipped, for the
    // defeated side as well.
    RacePowerCombo* faun = state.activeCombo();
    if (!faun || !faun->player())
        return;
    // Each region taken from a live combo gives both sides a token back.
    state.forEachDefeatedRegion([&](const Region*, const Tokens&, RacePowerCombo* held) {
        // A region taken from a declined combo, or from nobody, gives neither side a token. Two
        // regions taken from live combos give the Fauns two, as far as the box allows.
        if (!isLive(held))
            return;
        boxTokenToHand(state, faun->raceTokenType(), faun->player());
        boxTokenToHand(state, held->raceTokenType(), held->player());
    });
}

// ---------------------------------------------------------------- Shrubmen

bool ShrubmenRace::isImmuneRegion(GameState&, const Region* region) const
{
    return region && region->terrain() == Region::Forest;
}

// ---------------------------------------------------------------- Igors

void IgorRace::collectTokens(GameState& state) const
{
    EPlayerState ps = state.playerState();
    // With this rule switched on, the two late conquest states are left out, so lost tokens are
    // not exchanged there.
    if (state.gameBox().options().rules().fix4287() &&
        (ps == EPlayerState::ExtraConquer || ps == EPlayerState::BeforeEndConquer))
        return;
    Player* active = state.activePlayer();
    // The player count is a divisor below, so zero has to be ruled out here.
    if (!active || state.playerCount() == 0)
        return;
    Tokens::List lost;
    // Only assigned tokens that can occupy a region count as lost; others assigned to the player
    // are left alone.
    for (const Token* t : active->assignedTokens())
        if (t->isOccupying())
            lost.push_back(t);
    const size_t players = state.playerCount();
    // The division rounds down. With 7 lost tokens and 3 players, k is 2: six tokens are spent for
    // two Igors and the seventh stays assigned.
    const size_t k = lost.size() / players;
    // Every group of as many lost tokens as there are players becomes one Igor.
    std::vector<const Token*> spent(lost.begin(), lost.begin() + static_cast<long>(k * players));
    // The spent tokens go to the box before new ones are drawn, so Igor tokens among them can be
    // drawn again at once.
    moveAll(state, spent, Location::makeNone());
    if (k == 0)
        return;
    Tokens fresh = state.tokensInBox(kTokenTypeName, static_cast<int>(k));
    moveAll(state, fresh.list(), Location::makePlayerHand(active));
    state.post(
        std::make_unique<LostTokensTransformedInIgorNotification>(state.comboWithRace(this), spent, fresh.list()));
}

// ---------------------------------------------------------------- Fireballs

void FireballPower::createTokens(GameBox& box) { _tokens = createSpecialTokens(box, 4, makeFireballToken); }

void FireballPower::onConquestEnd(GameState& state) const
{
    RacePowerCombo* active = state.activeCombo();
    // Once the power's own combo is no longer live, it brings no more fireballs.
    if (!isLive(comboOf(state)) || !active)
        return;
    // One fireball is due for each region with a magic source that the active combo occupies.
    int n = countOccupied(state, *active, [](const Region* r) { return r->hasFlag(Region::MagicSource); });
    boxToHand(state, FireballToken::kTypeName, n, state.activePlayer());
}

void FireballPower::onRegionConquered(GameState& state, const Region* region) const
{
    // Fireballs left on the conquered region go back to the box, where a later conquest end can
    // draw them again.
    moveAll(state, state.regionTokensOfType(region, FireballToken::kTypeName).list(), Location::makeNone());
}

void FireballPower::removeTokensOnDecline(GameState& state) const { returnTokensToBox(state, _tokens); }

// ---------------------------------------------------------------- Behemoths

void BehemothPower::createTokens(GameBox& box)
{
    // The two kinds are kept in separate lists because each forms a stack that is sized and moved
    // on its own.
    _males = createSpecialTokens(box, 6, makeMaleBehemothToken);
    _females = createSpecialTokens(box, 6, makeFemaleBehemothToken);
}

std::vector<const Token*> BehemothPower::getTokens() const
{
    std::vector<const Token*> all = _males;
    all.insert(all.end(), _females.begin(), _females.end());
    return all;
}

int BehemothPower::allowedBehemoths(GameState& state) const
{
    RacePowerCombo* combo = comboOf(state);
    // A combo that is not live is allowed none, which makes the next update empty both stacks.
    if (!isLive(combo))
        return 0;
    int swamps = countOccupied(state, *combo, [](const Region* r) { return r->terrain() == Region::Swamp; });
    // Each list holds six tokens, so a seventh Swamp adds nothing.
    return std::min(swamps, 6);
}

// Brings each stack to the allowed size b. With b = 3 and one token out, two boxed ones join it;
// with b = 1 and three out, the first two return to the box. It can be called repeatedly, as a
// stack of the right size is left alone.
void BehemothPower::updateBehemoths(GameState& state) const
{
    const int b = allowedBehemoths(state);
    RacePowerCombo* combo = comboOf(state);
    for (const std::vector<const Token*>* list : {&_males, &_females}) {
        std::vector<const Token*> placed, boxed;
        for (const Token* t : *list)
            (state.tokenLocation(t).kind() == Location::None ? boxed : placed).push_back(t);
        const int n = static_cast<int>(placed.size());
        Location target;
        // New tokens go where the first one out already is, so the stack stays together. A stack
        // with none out starts in the hand of the combo's player.
        if (!placed.empty() || b < 1)
            target = placed.empty() ? Location::makeNone() : state.tokenLocation(placed.front());
        else if (combo && combo->player())
            target = Location::makePlayerHand(combo->player());
        // The stack grows where it stands, or shrinks from its first tokens.
        for (int i = 0; i < b - n && i < static_cast<int>(boxed.size()); ++i)
            state.moveToken(boxed[static_cast<size_t>(i)], target);
        for (int i = 0; i < n - b; ++i)
            state.moveToken(placed[static_cast<size_t>(i)], Location::makeNone());
    }
}

void BehemothPower::onRegionConquered(GameState& state, const Region*) const { updateBehemoths(state); }

void BehemothPower::onRegionLost(GameState& state, const Region* region) const
{
    // The stacks are resized first. What still stands on the region afterwards goes to the hand,
    // including tokens the update may have added there.
    updateBehemoths(state);
    RacePowerCombo* combo = comboOf(state);
    if (!combo || !combo->player())
        return;
    // The tokens go back to the player of the power's own combo, who need not be the active player
    // when a region is lost.
    moveAll(state, state.regionTokensOfType(region, MaleBehemothToken::kTypeName).list(),
            Location::makePlayerHand(combo->player()));
    moveAll(state, state.regionTokensOfType(region, FemaleBehemothToken::kTypeName).list(),
            Location::makePlayerHand(combo->player()));
}

void BehemothPower::onRegionAbandoned(GameState& state, const Region* region) const
{
    updateBehemoths(state);
    // Here the active player gets the tokens, unlike for a lost region, where the combo's player
    // does.
    Player* active = state.activePlayer();
    if (!active)
        return;
    moveAll(state, state.regionTokensOfType(region, MaleBehemothToken::kTypeName).list(),
            Location::makePlayerHand(active));
    moveAll(state, state.regionTokensOfType(region, FemaleBehemothToken::kTypeName).list(),
            Location::makePlayerHand(active));
}

void BehemothPower::collectTokens(GameState& state) const
{
    Player* active = state.activePlayer();
    if (!active)
        return;
    for (const Token* t : getTokens())
        if (state.tokenLocation(t).kind() == Location::RegionKind)
            state.moveToken(t, Location::makePlayerHand(active));
}

void BehemothPower::removeTokensOnDecline(GameState& state) const
{
    // Both stacks go back whole, with no regard to the number of Swamps.
    returnTokensToBox(state, _males);
    returnTokensToBox(state, _females);
}

// ---------------------------------------------------------------- Aquatic

void AquaticPower::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    RacePowerCombo* combo = comboOf(state);
    if (!isLive(combo))
        return;
    for (const Region* n : neighbours(state, region))
        if (n->terrain() == Region::Sea || n->terrain() == Region::Lake) {
            // The return after the first Sea or Lake keeps the bonus at one coin, even for a
            // region that touches both.
            award(awards, combo, 1, region, this);
            return;
        }
    // Away from water the region's base coin is lost.
    for (auto& b : awards)
        if (b->value == 1 && !b->component && b->region == region) {
            // The base coin is the award of 1 for this region with no component. It is replaced in
            // place by an award of 0 that names this power, so the list keeps its length and the
            // loss can be traced to its cause.
            b = makeAward(combo, combo->player(), 0, region, this);
            return;
        }
}

// ---------------------------------------------------------------- pack

QuillspireComponentPack::QuillspireComponentPack() : ComponentPack("Quillspire") {}

void QuillspireComponentPack::fillGameBox(IGameBox& box)
{
    addRace<FaunRace>(box);
    addRace<ShrubmenRace>(box);
    addRace<IgorRace>(box);
    addPower<FireballPower>(box);
    addPower<BehemothPower>(box);
    addPower<AquaticPower>(box);
}

namespace {
void registerQuillspireClasses()
{
    // The pack class is registered along with its races and powers, each through its own dynClass.
    QuillspireComponentPack::dynClass().registerClass();
    for (const VRN::DynObjectClass* cls :
         {&FaunRace::dynClass(), &ShrubmenRace::dynClass(), &IgorRace::dynClass(), &FireballPower::dynClass(),
          &BehemothPower::dynClass(), &AquaticPower::dynClass()})
        cls->registerClass();
}

// The constructor of this object runs during static initialization, with no call needed. It is
// given the function itself, not the result of calling it.
const FunctionPackRegistrar registrar("quillspire", &registerQuillspireClasses);
} // namespace

} // namespace kvdm

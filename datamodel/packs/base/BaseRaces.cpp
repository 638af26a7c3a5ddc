// The races of the base game.
#include "base/BaseComponents.h"

#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"

#include <bitset>

namespace kvdm {

// Defines the class object and the race's token type name together; KV_RACE(ElfRace, "ElfToken")
// sets ElfRace::kTokenTypeName to "ElfToken". The final semicolon is part of the macro, so the
// uses below carry none.
#define KV_RACE(Name, TokenType)                                                                                       \
    VRN_IMPLEMENT_DYNCLASS(Name, "kvdm::" #Name)                                                                       \
    const std::string Name::kTokenTypeName = TokenType;

KV_RACE(AmazonRace, "AmazonToken")
KV_RACE(DwarfRace, "DwarfToken")
KV_RACE(GiantRace, "GiantToken")
KV_RACE(ElfRace, "ElfToken")
KV_RACE(TrollRace, "TrollToken")
KV_RACE(HalflingRace, "HalflingToken")
KV_RACE(GhoulRace, "GhoulToken")
KV_RACE(HumanRace, "HumanToken")
KV_RACE(OrcRace, "OrcToken")
KV_RACE(RatmenRace, "RatmenToken")
KV_RACE(SkeletonRace, "SkeletonToken")
KV_RACE(SorcererRace, "SorcererToken")
KV_RACE(TritonRace, "TritonToken")
KV_RACE(WizardRace, "WizardToken")
#undef KV_RACE

namespace {
void awardRace(Awards& awards, const RacePowerCombo* combo, int value, const Region* region, const ComboComponent* c)
{
    awards.push_back(std::make_shared<const Bonus>(combo, combo ? combo->player() : nullptr, value, region, c));
}

bool activeCombo(const RacePowerCombo* c) { return c && !c->isInDecline(); }

// Turn-end award of one coin per region conquered this turn that held tokens.
void awardConquests(GameState& state, const RacePowerCombo* combo, const ComboComponent* c, Awards& awards)
{
    // Null and empty entries pay nothing; four entries, one of them empty, give three bonuses.
    for (const auto& entry : state.defeatedRegions())
        if (entry.second && !entry.second->empty())
            awardRace(awards, combo, 1, state.board().regionAt(entry.first), c);
}
} // namespace

// ---------------------------------------------------------------- Amazon

int AmazonRace::handCount(GameState& state) const
{
    // Counts only this race's tokens, in the hand of the combo's owner. A missing combo or owner
    // counts as 0, which the callers treat as being below their minimum.
    RacePowerCombo* combo = state.comboWithRace(this);
    if (!combo || !combo->player())
        return 0;
    return combo->player()->handTokens().countTokensOfRace(state, this);
}

// Brings the hand up to four Amazons by pulling tokens off the board, and demands an abandoned
// region when that is not enough. handCount reads the combo owner's hand while the moves go to the
// active player's, so the count rises only when these are the same player.
void AmazonRace::onConquestEnd(GameState& state) const
{
    if (handCount(state) >= 4)
        return;
    Player* active = state.activePlayer();
    if (!active)
        return;
    Location hand = Location::makePlayerHand(active);
    bool done = false;
    Tokens::List mine;
    for (const Region* r : state.board().regions()) {
        state.regionTokens(r).raceTokensOf(state, this, mine);
        // Stopping one short of the list's end leaves its last token in place. With 2 in hand and
        // three tokens in the list, two move and the hand reaches 4. Writing i + 1 < size() also
        // avoids the unsigned wrap that size() - 1 would give on an empty list.
        for (size_t i = 0; i + 1 < mine.size(); ++i) {
            state.moveToken(mine[i], hand);
            if (handCount(state) > 3) {
                done = true;
                break;
            }
        }
        if (done)
            break;
    }
    if (handCount(state) < 4)
        state.setPlayerState(EPlayerState::MustAbandon);
}

void AmazonRace::checkFinishState(GameState& state, bool& canFinish) const
{
    // Only withdraws permission: redeployment cannot finish with 3 or fewer in hand, and otherwise
    // canFinish stays as the caller set it.
    if (state.playerState() == EPlayerState::Redeploy && handCount(state) <= 3)
        canFinish = false;
}

bool AmazonRace::canPlaceToken(GameState& state, const Token* token, const Location& destination) const
{
    // While a region has to be given up, the only legal move is into the owner's hand, and a token
    // already there does not count as a move.
    if (state.playerState() == EPlayerState::MustAbandon) {
        RacePowerCombo* combo = state.comboWithRace(this);
        if (destination.kind() != Location::PlayerHand || !combo || !combo->player() ||
            destination.player()->seat() != combo->player()->seat())
            return false;
        return !state.tokenLocation(token).samePlace(destination);
    }
    // Tested before the move, so the limit is 4 and not 3: from 5 in hand one may go out and leave
    // 4, while from 4 none may.
    if (state.tokenLocation(token).kind() == Location::PlayerHand && destination.kind() == Location::RegionKind &&
        handCount(state) <= 4)
        return false;
    return Race::canPlaceToken(state, token, destination);
}

bool AmazonRace::canTakeToken(GameState& state, const Token* token) const
{
    EPlayerState ps = state.playerState();
    if ((ps == EPlayerState::Redeploy || ps == EPlayerState::DefeatedRedeploy) &&
        state.tokenLocation(token).kind() == Location::PlayerHand && handCount(state) <= 4)
        return false;
    return Race::canTakeToken(state, token);
}

void AmazonRace::moveToken(GameState& state, const Token* token, const Location& destination) const
{
    // The base move has to come first so that handCount includes the token just moved; the one
    // that makes 4 ends MustAbandon and starts redeployment.
    Race::moveToken(state, token, destination);
    if (state.playerState() == EPlayerState::MustAbandon && handCount(state) > 3)
        state.setPlayerState(EPlayerState::Redeploy);
}

bool AmazonRace::canAbandonRegion(GameState& state) const
{
    // A hand of 3 or fewer permits abandoning without asking the base rule, which gives the player
    // a way out of MustAbandon.
    return handCount(state) <= 3 || Race::canAbandonRegion(state);
}

// ---------------------------------------------------------------- coins

void DwarfRace::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    // No decline test, unlike the human and wizard coins below, so a mine goes on paying after
    // decline.
    if (region->hasFlag(Region::Mine))
        awardRace(awards, state.comboWithRace(this), 1, region, this);
}

void HumanRace::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (activeCombo(combo) && region->terrain() == Region::Farm)
        awardRace(awards, combo, 1, region, this);
}

void WizardRace::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (activeCombo(combo) && region->hasFlag(Region::MagicSource))
        awardRace(awards, combo, 1, region, this);
}

void OrcRace::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (activeCombo(combo))
        awardConquests(state, combo, this, awards);
}

// ---------------------------------------------------------------- conquest

int GiantRace::getAttackCostModifier(GameState& state, const Region* region) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    return combo && combo->isNextToOwnRegion(state, region, true) ? 1 : 0;
}

int TritonRace::getAttackCostModifier(GameState& state, const Region* region) const
{
    RegionState* rs = state.regionState(region);
    if (!rs)
        return 0;
    for (const Region* n : rs->neighbours())
        if (n->terrain() == Region::Sea || n->terrain() == Region::Lake)
            return 1;
    return 0;
}

void ElfRace::adjustTokensLostOnDefeat(GameState& state, const Region* region, int& lost) const
{
    // A single wand in the region leaves lost as the caller set it, so this test must precede the
    // one that zeroes the loss.
    if (state.regionTokensOfType(region, MagicWandToken::kTypeName).size() == 1)
        return;
    RacePowerCombo* combo = state.comboWithRace(this);
    if (activeCombo(combo))
        lost = 0;
}

// ---------------------------------------------------------------- Troll

void TrollRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    // The returned list is dropped because lairs are looked up again by type name, in the box or
    // in a region.
    createSpecialTokens(box, 10, [] { return std::make_unique<TrollLairToken>(); });
}

void TrollRace::onRegionConquered(GameState& state, const Region* region) const
{
    Tokens lair = state.tokensInBox(TrollLairToken::kTypeName, 1);
    if (!lair.empty())
        state.moveToken(lair[0], Location::makeRegion(region));
}

void TrollRace::onRegionAbandoned(GameState& state, const Region* region) const
{
    for (const Token* t : state.regionTokensOfType(region, TrollLairToken::kTypeName))
        state.moveToken(t, Location::makeNone());
}

// ---------------------------------------------------------------- Halfling

void HalflingRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    _holes = createSpecialTokens(box, 2, [] { return std::make_unique<HolesInTheGroundToken>(); });
}

void HalflingRace::canEnterAnywhere(GameState&, const Region*, bool& allowed) const { allowed = true; }

void HalflingRace::onRegionConquered(GameState& state, const Region* region) const
{
    // A token state of 0 means not yet used, 1 placed. The first conquest takes the first hole,
    // the second takes the other, and a third finds none at 0. The return limits this to one hole
    // per conquest.
    for (const Token* hole : _holes)
        if (state.tokenState(hole) == 0) {
            state.setTokenState(hole, 1);
            state.moveToken(hole, Location::makeRegion(region));
            return;
        }
}

void HalflingRace::onRegionAbandoned(GameState& state, const Region* region) const
{
    // The state stays 1 here, so a hole lost by abandoning is not placed again until
    // removeTokensOnDecline resets it.
    for (const Token* t : state.regionTokensOfType(region, HolesInTheGroundToken::kTypeName))
        state.moveToken(t, Location::makeNone());
}

void HalflingRace::removeTokensOnDecline(GameState& state) const
{
    for (const Token* hole : _holes) {
        state.setTokenState(hole, 0);
        state.moveToken(hole, Location::makeNone());
    }
}

// ---------------------------------------------------------------- Skeleton

void SkeletonRace::onConquestEnd(GameState& state) const
{
    RacePowerCombo* combo = state.activeCombo();
    Player* active = state.activePlayer();
    if (!combo || !active)
        return;
    int n = static_cast<int>(state.defeatedRegions().size());
    Location hand = Location::makePlayerHand(active);
    // Integer division rounds down: 5 defeated regions ask for 2 tokens, a single one for 0.
    for (const Token* t : state.tokensInBox(combo->raceTokenType(), n / 2)) {
        // Read before the move, because afterwards the token's location is the hand and both
        // notifications need its origin.
        Location from = state.tokenLocation(t);
        state.post(std::make_unique<RedeployingTokenNotification>(active, t, from, hand));
        state.moveToken(t, hand);
        state.post(std::make_unique<TokenRedeployedNotification>(active, t, from, hand));
    }
}

// ---------------------------------------------------------------- Sorcerer

void SorcererRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    _wand = createSpecialTokens(box, 1, [] { return std::make_unique<MagicWandToken>(); });
}

void SorcererRace::giveStartingTokens(GameState& state) const
{
    Race::giveStartingTokens(state);
    RacePowerCombo* combo = state.comboWithRace(this);
    // Only a wand at no location is handed out, so one already in play is not pulled back;
    // removeTokensOnDecline returns it to that state.
    if (wand() && combo && combo->player() && state.tokenLocation(wand()).kind() == Location::None)
        state.moveToken(wand(), Location::makePlayerHand(combo->player()));
}

void SorcererRace::onRegionConquered(GameState& state, const Region* region) const
{
    const Token* w = wand();
    // The wand lying in the conquered region shows that it took part in this attack; other
    // conquests leave it alone.
    if (!w || !state.regionTokens(region).contains(w))
        return;
    RacePowerCombo* defender = state.defeatedCombo(region);
    if (defender && defender->player()) {
        // The token state is a bit set of seats already hit. From 0, beating seat 2 gives 4, then
        // seat 0 gives 5. MagicWandToken::qualifies tests the same bits to refuse a second attack
        // on a player. set() throws for a seat of 6 or more.
        std::bitset<6> bits(static_cast<unsigned long>(state.tokenState(w)));
        bits.set(static_cast<size_t>(defender->player()->seat()));
        state.setTokenState(w, static_cast<int>(bits.to_ulong()));
    }
    if (Player* active = state.activePlayer())
        state.moveToken(w, Location::makePlayerHand(active));
}

void SorcererRace::onTurnEnding(GameState& state) const
{
    // Clears the recorded seats, so opponents hit during this turn can be targeted again.
    if (wand())
        state.setTokenState(wand(), 0);
}

void SorcererRace::removeTokensOnDecline(GameState& state) const
{
    if (wand())
        state.moveToken(wand(), Location::makeNone());
}

} // namespace kvdm

// The Tamsvel pack: Gypsies, Priestesses, White Ladies, Historian and
// Peace-loving.
#include "tamsvel/TamsvelComponents.h"

#include "tamsvel/TamsvelTokens.h"
#include "kvdm/PackRegistry.h"

#include "kvdm/ExpansionUtil.h"

#include <set>

namespace kvdm {

using namespace expansion;

// Pays coins and hands out tokens for the three races and two powers, mostly at turn end or when a
// region or combo changes. The classes shown keep no game data of their own: a hook looks up its
// combo in the GameState and many of them stop if that combo is not live. Gypsy coins link three
// hooks, being dropped on abandoned regions, scored by addTurnEndCoins and then swept up by
// onTurnEnding, so scoring has to come before the sweep. The registrar at the end makes the
// classes available by name.
VRN_IMPLEMENT_DYNCLASS(GypsyRace, "kvdm::GypsyRace")
VRN_IMPLEMENT_DYNCLASS(PriestessRace, "kvdm::PriestessRace")
VRN_IMPLEMENT_DYNCLASS(WhiteLadyRace, "kvdm::WhiteLadyRace")
VRN_IMPLEMENT_DYNCLASS(HistorianPower, "kvdm::HistorianPower")
VRN_IMPLEMENT_DYNCLASS(PeaceLovingPower, "kvdm::PeaceLovingPower")
VRN_IMPLEMENT_DYNCLASS(TamsvelComponentPack, "kvdm::TamsvelComponentPack")

const std::string GypsyRace::kTokenTypeName = "GypsyToken";
const std::string PriestessRace::kTokenTypeName = "PriestessToken";
const std::string WhiteLadyRace::kTokenTypeName = "WhiteLadyToken";

// ---------------------------------------------------------------- Gypsies

void GypsyRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    createSpecialTokens(box, 100, makeGypsyCoinToken);
}

void GypsyRace::onRegionAbandoned(GameState& state, const Region* region) const
{
    if (!isLive(state.comboWithRace(this)))
        return;
    // Asks the box for a single coin; when none is left, the region is abandoned without one.
    Tokens coin = state.tokensInBox(GypsyCoinToken::kTypeName, 1);
    if (!coin.empty())
        state.moveToken(coin[0], Location::makeRegion(region));
}

void GypsyRace::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* combo = state.comboWithRace(this);
    if (!isLive(combo))
        return;
    // Pays per region and not per coin, so a region with two coins on it still earns 1.
    for (const Region* r : state.board().regions())
        if (state.regionTokens(r).hasType(GypsyCoinToken::kTypeName))
            award(awards, combo, 1, r, nullptr);
}

// There is no check for a live combo here, so coins are also removed if the race has meanwhile
// gone into decline.
void GypsyRace::onTurnEnding(GameState& state) const
{
    // Scored already: the coins only last the Gypsy player's turn.
    for (const Region* r : state.board().regions())
        moveAll(state, state.regionTokensOfType(r, GypsyCoinToken::kTypeName).list(), Location::makeNone());
}

// ---------------------------------------------------------------- Priestesses

void PriestessRace::createTokens(GameBox& box)
{
    Race::createTokens(box);
    createSpecialTokens(box, 1, makeIvoryTowerToken);
}

// Only ever raises the flag. With no Priestess on the board it keeps the value it came with, so an
// earlier yes is not undone.
void PriestessRace::checkDeclineCondition(GameState& state, bool& flag) const
{
    if (state.raceTokensOnBoard(this) > 0)
        flag = true;
}

void PriestessRace::onPlayerStateChanged(GameState& state) const
{
    boxToHand(state, IvoryTowerToken::kTypeName, 1, state.activePlayer());
}

// A declined region with four Priestesses pays 4 in place of its earlier awards. The list passed
// in must hold this region's awards alone, because clear drops everything in it. While the race is
// active the list is left as it is.
void PriestessRace::addRegionCoins(GameState& state, const Region* region, Awards& awards) const
{
    RacePowerCombo* combo = state.comboWithComponent(this);
    if (!combo || !combo->isInDecline())
        return;
    // In decline every Priestess counts, and replaces whatever the region
    // earned so far.
    awards.clear();
    award(awards, combo, state.raceTokenCount(region), region, this);
}

// ---------------------------------------------------------------- White Ladies

bool WhiteLadyRace::isImmuneRegion(GameState& state, const Region*) const
{
    // The region is not looked at: once the race is in decline the answer is yes for whichever one
    // is asked about.
    RacePowerCombo* combo = state.comboWithRace(this);
    return combo && combo->isInDecline();
}

// ---------------------------------------------------------------- Historian

void HistorianPower::onComboVisited(GameState& state, const RacePowerCombo&) const
{
    RacePowerCombo* mine = comboOf(state);
    if (!isLive(mine) || !mine->player())
        return;
    // The coin is paid here, and the notification below only reports it, so the two amounts have
    // to be changed together.
    state.addCoins(*mine->player(), 1, mine);
    Awards awards;
    award(awards, mine, 1, nullptr, this);
    state.post(std::make_unique<BonusNotification>(&state, awards, false));
}

// Pays the owner one coin for each different declined combo on the board and one for all other
// occupying tokens together. Two declined combos spread over five regions plus two Lost Tribes
// give 2 + 1 = 3. Nothing is paid unless the owner is the active player.
void HistorianPower::giveStartingTokens(GameState& state) const
{
    RacePowerCombo* mine = comboOf(state);
    Player* active = state.activePlayer();
    if (!mine || !mine->player() || !active || active->seat() != mine->player()->seat())
        return;
    Awards awards;
    std::set<RacePowerComboID> counted;
    bool lostTribe = false;
    for (const Region* r : state.board().regions()) {
        for (const Token* t : state.regionTokens(r)) {
            if (!t->isOccupying())
                continue;
            if (t->isRaceToken()) {
                RacePowerCombo* c = t->getCombo(state);
                // The insert succeeds only the first time an id is seen, so a combo holding
                // several regions is paid once. It comes last in the test so that active combos
                // are never entered.
                if (c && c->isInDecline() && counted.insert(c->comboId()).second)
                    award(awards, mine, 1, r, this);
            } else if (!lostTribe) {
                award(awards, mine, 1, r, this);
                lostTribe = true;
            }
        }
    }
    // The number of awards is used as the coin total, which holds only as long as every award
    // above is worth exactly 1.
    state.addCoins(*mine->player(), static_cast<int>(awards.size()), mine);
    state.post(std::make_unique<BonusNotification>(&state, awards, false));
}

// ---------------------------------------------------------------- Peace-loving

void PeaceLovingPower::addTurnEndCoins(GameState& state, Awards& awards) const
{
    RacePowerCombo* mine = comboOf(state);
    if (!isLive(mine))
        return;
    bool fought = false;
    state.forEachDefeatedRegion([&](const Region*, const Tokens&, RacePowerCombo* held) {
        // One region taken from a live combo is enough to lose the bonus; regions taken from
        // others do not matter.
        if (isLive(held))
            fought = true;
    });
    // The 3 coins are a single award tied to no region, however many regions the combo holds.
    if (!fought)
        award(awards, mine, 3, nullptr, this);
}

// ---------------------------------------------------------------- pack

TamsvelComponentPack::TamsvelComponentPack() : ComponentPack("Tamsvel") {}

void TamsvelComponentPack::fillGameBox(IGameBox& box)
{
    addRace<GypsyRace>(box);
    addRace<PriestessRace>(box);
    addRace<WhiteLadyRace>(box);
    addPower<HistorianPower>(box);
    addPower<PeaceLovingPower>(box);
}

namespace {
void registerTamsvelClasses()
{
    TamsvelComponentPack::dynClass().registerClass();
    // A new race or power in this pack has to be added to this list as well as to fillGameBox.
    for (const VRN::DynObjectClass* cls :
         {&GypsyRace::dynClass(), &PriestessRace::dynClass(), &WhiteLadyRace::dynClass(), &HistorianPower::dynClass(),
          &PeaceLovingPower::dynClass()})
        cls->registerClass();
}

// Constructed during static initialisation, with nothing else here referring to it. If this file
// goes into a static library, the linker may leave it out and the pack would not register.
const FunctionPackRegistrar registrar("tamsvel", &registerTamsvelClasses);
} // namespace

} // namespace kvdm

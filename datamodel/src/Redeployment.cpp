// Token moves during a turn, going into decline, end-of-turn scoring, combo
// picking and power copying.
#include "kvdm/RulesCore.h"

#include "kvdm/GameOptions.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include <VRN/VRNObject.h>

namespace kvdm {

void RulesCore::moveToken(const Token* token, const Location& to)
{
    GameState& g = *_state;
    // Has to come before the token's location is read, since the rollback may put tokens back
    // where they were.
    if (g.playerState() == EPlayerState::BeforeDecline)
        g.rollbackMoveTransaction();
    // Read before the move, because afterwards the old place is no longer known.
    const Location from = g.tokenLocation(token);
    token->moveTo(g, to);
    if (const Region* region = from.region()) {
        // No occupying combo after the move means the last token has left, so the region counts as
        // abandoned.
        if (!g.occupyingCombo(region)) {
            if (RacePowerCombo* a = g.activeCombo())
                a->onRegionAbandoned(g, region);
            g.endMoveTransaction();
        }
    }
    // A token move uses up the choice to decline. The state is then read again, so a move into a
    // region goes on to Conquer in the same call, while a move from a region to the hand stops at
    // ConquerOrAbandon.
    if (g.playerState() == EPlayerState::ConquerOrDeclineOrAbandon)
        plainStateChange(EPlayerState::ConquerOrAbandon);
    const EPlayerState s = g.playerState();
    if ((s == EPlayerState::ConquerOrDeclineOrAbandon || s == EPlayerState::ConquerOrAbandon) &&
        to.kind() == Location::RegionKind)
        plainStateChange(EPlayerState::Conquer);
}

void RulesCore::goIntoDecline()
{
    GameState& g = *_state;
    // dieFace yields 0 to 3, so 4 cannot come from a roll, and prepareConquestStep rolls afresh
    // when it finds it.
    g.setDieValue(4);
    Player* p = g.activePlayer();
    if (!p)
        return;
    RacePowerCombo* c = p->liveComboNotInDecline();
    if (!c)
        return;
    g.setActiveCombo(*p, *c);
    g.rollbackMoveTransaction();
    // The older declined combo that has to make room. It stays null if the new one may sit beside
    // others or keeps them, or if none qualifies.
    RacePowerCombo* o = nullptr;
    if (!c->allowsExtraDeclineCombo() && !c->keepsPreviousDeclineCombos())
        for (const auto& combo : p->liveCombos())
            if (combo->isInDecline() && !combo->allowsExtraDeclineCombo()) {
                o = combo.get();
                break;
            }
    // Runs before the switch to declining, so c itself still passes the filter.
    g.forEachCombo([&](const RacePowerCombo& live) {
        if (!live.isInDecline())
            live.onComboVisited(g, *c);
    });
    g.setActiveComboDeclining();
    c->removeTokensOnDecline(g);
    const bool acts = c->actsInDecline();
    const std::string cType = c->raceTokenType();
    const Region* tower = nullptr;
    for (const Region* r : g.board().regions()) {
        if (o) {
            // A separate list, because the moves below change what the region holds.
            Tokens old = g.regionTokensOfType(r, o->raceTokenType());
            for (const Token* t : old)
                g.moveToken(t, Location::makeNone());
            if (!old.empty())
                o->onRegionAbandoned(g, r);
        }
        if (!acts) {
            Tokens mine = g.regionTokensOfType(r, cType);
            // Starts at 1 to leave one token in the region: of four, three go and one stays.
            // Combos that act in decline keep them all.
            for (size_t i = 1; i < mine.size(); ++i)
                g.moveToken(mine[i], Location::makeNone());
        }
        for (const Token* t : g.regionTokens(r))
            if (t->isIvoryTowerToken()) {
                tower = r;
                break;
            }
    }
    // The declining race gathers in the tower region. This follows the thinning above, so a race
    // that does not act in decline brings one token from each other region it holds: three such
    // regions add three tokens.
    if (tower) {
        const bool fix = g.gameBox().options().rules().fix4050();
        for (const Region* r : g.board().regions()) {
            if (r == tower || g.regionTokens(r).countTokensOfRace(g, c->race()) == 0)
                continue;
            Tokens here = g.regionTokens(r);
            for (const Token* t : here) {
                bool ours = t->isRaceToken() && static_cast<const RaceToken*>(t)->race(g) == c->race();
                if (ours)
                    g.moveToken(t, Location::makeRegion(tower));
                else if (!(fix && t->isMountain()))
                    g.moveToken(t, Location::makeNone());
            }
        }
        // The tower token goes last, once the race has been gathered in its region.
        Tokens towerTokens = g.regionTokens(tower);
        for (const Token* t : towerTokens)
            if (t->isIvoryTowerToken())
                g.moveToken(t, Location::makeNone());
    }
    std::unique_ptr<ComboRemovedNotification> removed;
    if (o) {
        Tokens hand = p->handTokens().ofType(o->raceTokenType());
        for (const Token* t : hand)
            g.moveToken(t, Location::makeNone());
        if (hasSink())
            removed = std::make_unique<ComboRemovedNotification>(o);
        g.discardCombo(o);
    }
    if (!acts) {
        // Tokens in hand would have no further use for a combo that does not act in decline.
        Tokens hand = p->handTokens().ofType(cType);
        for (const Token* t : hand)
            g.moveToken(t, Location::makeNone());
    }
    if (removed)
        postNotification(std::move(removed));
}

Awards RulesCore::computeTurnBonuses()
{
    GameState& g = *_state;
    Awards out;
    Player* p = g.activePlayer();
    if (!p)
        return out;
    // Includes the player's declined combos. Nothing is credited here; applyBonuses does that with
    // the returned list.
    for (const auto& c : p->liveCombos()) {
        Awards a = c->turnAwards(g);
        out.insert(out.end(), a.begin(), a.end());
    }
    return out;
}

void RulesCore::applyBonuses(const Awards& bonuses)
{
    GameState& g = *_state;
    const int t = g.turn();
    auto stats = g.getStatistics();
    for (const auto& b : bonuses) {
        if (!b || !b->player)
            continue;
        // Found by seat, so the coins go to the player object of this state.
        Player* slot = g.player(b->player->seat());
        slot->setCoins(slot->getCoins() + b->value);
        if (stats && b->combo)
            stats->scoreAdded(t, *b->combo, b->value);
    }
    // Comes after all coins are credited, so the hook sees the new totals.
    if (RacePowerCombo* a = g.activeCombo())
        a->onTurnEnding(g);
}

void RulesCore::pickCombo(RacePowerCombo* combo, bool confirmed)
{
    GameState& g = *_state;
    Player* p = g.activePlayer();
    if (!combo || !p)
        return;
    // Sent for an unconfirmed pick too, which then ends without changing the game.
    if (hasSink())
        postNotification(std::make_unique<ComboPickedNotification>(combo, p));
    if (!confirmed)
        return;
    releaseCopiedPowers(*combo);
    // Worked out before the loop below puts coins on the skipped combos.
    const int cost = g.netPickCost(*combo);
    p->setCoins(p->getCoins() - cost);
    // Combos ahead of the picked one were skipped and collect coins and tokens. Picking the third
    // one pays the first two, 1 coin each if no component adds more.
    for (const auto& u : g.pile()) {
        if (u.get() == combo)
            break;
        g.addCoinsOnCombo(*u, u->getExtraSkipCost());
        int n = u->getTokensAddedWhenSkipped();
        if (n > 0)
            for (const Token* t : g.tokensInBox(u->raceTokenType(), n))
                g.moveToken(t, Location::makeCombo(u.get()));
    }
    // The combo is looked up again by id after the hand-over, and its cost enters the statistics
    // as a negative score.
    const RacePowerComboID id = combo->comboId();
    g.giveComboToPlayer(combo, *p);
    RacePowerCombo* owned = p->liveComboById(id);
    if (auto stats = g.getStatistics())
        if (owned)
            stats->scoreAdded(g.turn(), *owned, -cost);
    RacePowerCombo* a = comboToActivate();
    if (a)
        activateCombo(*p, a);
}

void RulesCore::copyPower(const Power* power)
{
    GameState& g = *_state;
    RacePowerCombo* c = g.activeCombo();
    const EPlayerState s = g.playerState();
    if (!power || !c || c->isInDecline() || !c->copiesPowers() ||
        (s != EPlayerState::Copy && s != EPlayerState::CopyOrDecline))
        return;
    std::vector<const Token*> special = c->power()->getTokens();
    // The copying power's first token is placed on the copied power, and releaseCopiedPowers later
    // uses its location to find the copy.
    if (!special.empty())
        g.moveToken(special.front(), Location::makePower(power));
    c->setCopiedPower(g, power);
    if (power->getDynClass().name() == "kvdm::WealthyPower")
        c->setCopyTurnIfUnset(g.turn());
    // A combo that became active this turn goes straight to conquest; an older one may still
    // decline or abandon.
    setPlayerState(c->turnBecameActive() == g.turn() ? EPlayerState::Conquer : EPlayerState::ConquerOrDeclineOrAbandon);
    if (hasSink())
        postNotification(std::make_unique<PowerCopiedNotification>(g.activePlayer(), c));
}

void RulesCore::releaseCopiedPowers(const RacePowerCombo& picked)
{
    GameState& g = *_state;
    // Gathered first, so the walk over players and combos is over before tokens move.
    std::vector<RacePowerCombo*> copiers;
    for (const auto& p : g.players())
        if (p)
            for (const auto& c : p->liveCombos())
                if (!c->isInDecline() && c->power() && c->power()->copiesPowers())
                    copiers.push_back(c.get());
    for (RacePowerCombo* c : copiers) {
        std::vector<const Token*> special = c->power()->getTokens();
        if (special.empty())
            continue;
        const Token* copyToken = special.front();
        const Power* on = g.tokenLocation(copyToken).power();
        if (!on)
            continue;
        // The copy ends if the copied power is the one being picked, or if the picked power is
        // itself one that copies.
        if (on != picked.power() && !(picked.power() && picked.power()->copiesPowers()))
            continue;
        if (c->player())
            g.moveToken(copyToken, Location::makePlayerHand(c->player()));
        if (const Power* copied = c->getCopiedPower()) {
            for (const Token* t : copied->getTokens())
                g.moveToken(t, Location::makeNone());
            g.endMoveTransaction();
            if (hasSink())
                postNotification(std::make_unique<PowerCopiedRemovedNotification>(c->player(), copied));
        }
        if (RacePowerCombo* live = g.liveComboById(c->comboId()))
            live->clearCopiedPower();
    }
}

} // namespace kvdm

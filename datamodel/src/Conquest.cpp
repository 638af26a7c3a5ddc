// Conquest of regions, the reinforcement die, the Mercenary offer and the
// other die uses of the rules core.
#include "kvdm/RulesCore.h"

#include "kvdm/GameOptions.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include <VRN/VRNObject.h>

#include <algorithm>

namespace kvdm {

std::pair<int, bool> RulesCore::attackRegion(const Token* token, const Region* region,
                                             std::unique_ptr<const AttackModifier> modifier)
{
    GameState& g = *_state;
    g.endMoveTransaction();
    Player* active = g.activePlayer();
    RacePowerCombo* combo = g.activeCombo();
    if (!active || !token || !region)
        return {-1, false};
    if (auto stats = g.getStatistics())
        if (RacePowerCombo* occupant = g.occupyingCombo(region))
            if (occupant->player())
                stats->attackCounted(*active, *occupant->player());

    AttackPlan plan = g.attackPlan(token, region);
    if (!plan)
        return {-1, false};

    if (modifier) {
        if (modifier->coins > 0) {
            const int c = modifier->coins;
            g.addCoins(*active, -c, combo);
            const int k = static_cast<int>(plan->tokens.size());
            const int m = plan->missing;
            const int m2 = m - 2 * c;
            int n = std::max(1, k - 1 + m2);
            if (combo)
                n = std::max(n, combo->minAttackTokens());
            AttackPlan replacement = g.newAttackPlan();
            *replacement = *plan;
            replacement->tokens.clear();
            for (const Token* t : plan->tokens) {
                if (static_cast<int>(replacement->tokens.size()) >= n)
                    break;
                if (t->isRaceToken())
                    replacement->tokens.add(t);
            }
            if (m > 0)
                replacement->missing = std::max(0, m2);
            plan = std::move(replacement);
        } else {
            for (const Token* extra : modifier->extraTokens)
                plan = extra->applyAttack(g, std::move(plan));
            if (!plan)
                return {-1, false};
        }
    }
    g.setLastAttackPlan(*plan);

    int d = -1;
    if (plan->missing >= 1) {
        d = dieProvider();
        if (d < plan->missing) {
            const int m = plan->missing;
            if (combo && combo->mayPayForReinforcement() && !combo->isInDecline() && m - d + 1 < 4 &&
                active->getCoins() >= 1) {
                g.setDieValue(d);
                clearCurrentPlayer();
                g.setPlayerState(EPlayerState::MercenaryAfterFailedReinforcement);
            } else {
                endConquest();
            }
            return {d, false};
        }
    }

    RacePowerCombo* defender = g.occupyingCombo(region);
    const Tokens former = g.regionTokens(region);
    const Token* attacker = plan->tokens.empty() ? token : plan->tokens[0];
    if (former.anyOfEachType([&](const Token* t) { return t->onLootTaken(g, region, attacker); })) {
        if (canStillAttack())
            continueConquest();
        else
            endConquest();
        // A die rolled for this attack travels with the result, or the
        // replicas could not roll it again.
        return {d, false};
    }
    Tokens kept;
    for (const Token* t : former)
        if (!t->isMountain() && t->typeName() != kMountainTokenType)
            kept.add(t);
    if (!kept.empty())
        g.setDefeatedTokens(region, std::make_unique<Tokens>(kept));
    const Tokens entering = plan->tokens;
    for (const Token* t : entering)
        g.moveToken(t, Location::makeRegion(region));
    kept.anyOfEachType([&](const Token* t) {
        t->onRegionConquered(g, region, attacker);
        return false;
    });
    if (defender)
        defender->onRegionLost(g, region);
    if (!attacker->isLavaToken() && g.activeCombo())
        g.activeCombo()->onRegionConquered(g, region);
    if (defender && defender->state() == RacePowerCombo::Declining && defender->race() &&
        g.raceTokensOnBoard(defender->race()) == 0 && defender->player() &&
        defender->player()->handTokens().ofType(defender->raceTokenType()).empty()) {
        auto removed = hasSink() ? std::make_unique<ComboRemovedNotification>(defender) : nullptr;
        g.discardCombo(defender);
        if (removed)
            postNotification(std::move(removed));
    }
    combo = g.activeCombo();
    if (g.gameBox().options().rules().fix4286() && combo && combo->rollsDieBeforeConquest() && attacker->isRaceToken())
        g.setDieValue(4);

    if (d >= 0 && !(combo && !combo->isInDecline() && combo->rollsDieBeforeConquest())) {
        endConquest();
    } else if (isConquestState(g.playerState()) && canStillAttack()) {
        continueConquest();
    } else {
        endConquest();
    }
    moveLostTokensToIgor();
    return {d, true};
}

bool RulesCore::canStillAttack()
{
    GameState& g = *_state;
    Player* p = g.activePlayer();
    RacePowerCombo* combo = g.activeCombo();
    if (!p)
        return false;
    if (combo && p->handTokens().countTokensOfRace(g, combo->race()) > 0)
        return true;
    for (const Token* t : p->handTokens())
        if (g.canTakeToken(t))
            return true;
    return false;
}

void RulesCore::continueConquest()
{
    GameState& g = *_state;
    g.clearLastAttackPlan();
    const EPlayerState s = g.playerState();
    switch (s) {
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon: plainStateChange(EPlayerState::Conquer); break;
    case EPlayerState::Conquer:
    case EPlayerState::BeforeEndConquer:
        plainStateChange(s);
        if (hasSink())
            postNotification(std::make_unique<PlayerStateChangedNotification>(g.activePlayer(), s));
        break;
    case EPlayerState::ExtraConquer:
        setPlayerState(EPlayerState::ExtraConquer);
        if (hasSink())
            postNotification(std::make_unique<PlayerStateChangedNotification>(g.activePlayer(), s));
        break;
    default: break;
    }
}

void RulesCore::endConquest()
{
    GameState& g = *_state;
    g.setDieValue(4);
    g.endMoveTransaction();
    const AttackPlanData* last = g.lastAttackPlan();
    const bool w = last && last->missing > 0;
    g.clearLastAttackPlan();
    RacePowerCombo* a = g.activeCombo();
    if (!w && a && a->hasExtraConquestPhase() && g.playerState() != EPlayerState::ExtraConquer && !a->isInDecline()) {
        setPlayerState(EPlayerState::ExtraConquer);
        return;
    }
    bool skags = false;
    g.forEachCombo([&](const RacePowerCombo& c) {
        if (!c.isInDecline() && c.hasSkagsRule())
            skags = true;
    });
    if (skags)
        for (const Token* t : g.gameBox().tokensOfType("LootAttackToken"))
            if (g.tokenLocation(t).kind() != Location::None)
                g.moveToken(t, Location::makeNone());
    if (a && a->hasBeforeEndConquerPhase() && g.playerState() != EPlayerState::BeforeEndConquer && !a->isInDecline()) {
        a->onBeforeEndConquer(g);
        clearCurrentPlayer();
        g.setPlayerState(EPlayerState::BeforeEndConquer);
    } else {
        if (a)
            a->onConquestEnd(g);
        clearCurrentPlayer();
        if (g.playerState() != EPlayerState::MustAbandon)
            g.setPlayerState(EPlayerState::Redeploy);
    }
    resetDie();
}

void RulesCore::payCoins(int coins, const Location&)
{
    GameState& g = *_state;
    if (g.playerState() != EPlayerState::MercenaryAfterFailedReinforcement || !g.lastAttackPlan())
        return;
    if (coins <= 0) {
        endConquest();
        return;
    }
    Player* p = g.activePlayer();
    const Token* sword = nullptr;
    if (p)
        for (const Token* t : p->handTokens())
            if (t->typeName() == "SwordToken" || t->isSwordToken()) {
                sword = t;
                break;
            }
    if (!sword) {
        // Nothing to pay with: the offer lapses and the conquest ends.
        endConquest();
        return;
    }
    const Region* region = g.lastAttackPlan()->region;
    g.clearLastAttackPlan();
    auto modifier = std::make_unique<AttackModifier>();
    modifier->coins = coins;
    attackRegion(sword, region, std::move(modifier));
}

void RulesCore::applyDieValue(int value, const Location& location, const VRN::DynObjectClass* cls)
{
    GameState& g = *_state;
    if (!cls || cls == berserkPowerClass() || cls->name() == "kvdm::BerserkPower") {
        g.setDieValue(value);
        return;
    }
    if (cls->name() != "kvdm::PygmyRace")
        return;
    const Region* region = location.region();
    RacePowerCombo* combo = region ? g.defeatedCombo(region) : nullptr;
    if (!combo || !combo->player())
        return;
    Player* owner = combo->player();
    Tokens tokens = g.tokensInBox(combo->raceTokenType(), value);
    for (const Token* t : tokens) {
        Location from = g.tokenLocation(t);
        Location to = Location::makePlayerHand(owner);
        if (hasSink())
            postNotification(std::make_unique<RedeployingTokenNotification>(owner, t, from, to));
        g.moveToken(t, to);
        if (hasSink())
            postNotification(std::make_unique<TokenRedeployedNotification>(owner, t, from, to));
    }
}

void RulesCore::setLootShuffle(unsigned value)
{
    _state->setLootShuffleValue(value);
}

void RulesCore::moveLostTokensToIgor()
{
    GameState& g = *_state;
    RacePowerCombo* igor = nullptr;
    for (const auto& p : g.players()) {
        if (!p)
            continue;
        RacePowerCombo* live = p->liveComboNotInDecline();
        if (live && live->hasIgorRule()) {
            igor = live;
            break;
        }
    }
    if (!igor || !igor->player())
        return;
    auto note = std::make_unique<LostTokensMovedToIgorNotification>(igor);
    Player* owner = igor->player();
    g.forEachDefeatedRegion([&](const Region* region, const Tokens& tokens, RacePowerCombo*) {
        for (const Token* t : tokens)
            if (t->isOccupying() && g.tokenLocation(t).kind() == Location::None) {
                g.moveToken(t, Location::makePlayer(owner));
                note->add(region, t);
            }
    });
    if (hasSink() && note->hasTokens())
        postNotification(std::move(note));
}

} // namespace kvdm

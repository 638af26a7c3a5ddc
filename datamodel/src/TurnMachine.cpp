// Turn and phase machine of the rules core.
#include "kvdm/RulesCore.h"

#include "kvdm/GameOptions.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include <VRN/RandomGenerator.h>
#include <VRN/VRNObject.h>

namespace kvdm {

// The lookup runs once and its first result is kept, even a null one; pygmyRaceClass looks its
// class up on each call.
const VRN::DynObjectClass* berserkPowerClass()
{
    static const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName("kvdm::BerserkPower");
    return cls;
}

const VRN::DynObjectClass* pygmyRaceClass()
{
    return VRN::DynObjectClass::findByName("kvdm::PygmyRace");
}

RulesCore::RulesCore(std::shared_ptr<const GameBox> box) : _state(GameState::create(std::move(box)))
{
    installStateSink();
}

// The lambda reads notificationSink at the time of each notification, so that member can be
// changed later without installing again. While it is empty, notifications are dropped.
void RulesCore::installStateSink()
{
    _state->setNotificationSink([this](std::unique_ptr<VRN::Notification> n) {
        if (notificationSink)
            notificationSink(std::move(n));
    });
}

void RulesCore::replaceState(std::unique_ptr<GameState> state)
{
    // The sink is held by the state, so a new state stays silent until it gets its own.
    _state = std::move(state);
    installStateSink();
}

// Calls the sink unchecked, so callers test hasSink() first; an empty std::function would throw.
void RulesCore::postNotification(std::unique_ptr<VRN::Notification> notification)
{
    notificationSink(std::move(notification));
}

bool RulesCore::isConquestState(EPlayerState s)
{
    return s == EPlayerState::ConquerOrDeclineOrAbandon || s == EPlayerState::ConquerOrAbandon ||
           s == EPlayerState::Conquer || s == EPlayerState::ExtraConquer || s == EPlayerState::BeforeEndConquer;
}

// The die value survives only in the conquest states and in MercenaryAfterFailedReinforcement.
// Other states put it back to 4, so this has to run after the new state is stored, not before.
void RulesCore::resetDie()
{
    EPlayerState s = _state->playerState();
    if (!isConquestState(s) && s != EPlayerState::MercenaryAfterFailedReinforcement)
        _state->setDieValue(4);
}

// The player is read before it is cleared and told about afterwards, so listeners already find no
// current player. With none set, nothing is posted.
void RulesCore::clearCurrentPlayer()
{
    Player* current = _state->explicitCurrentPlayer();
    _state->setCurrentPlayer(nullptr);
    if (current && hasSink())
        postNotification(makePlayerNotification(NotificationNames::PlayerDidRedeployDefeatedTroops, current));
}

void RulesCore::plainStateChange(EPlayerState s)
{
    clearCurrentPlayer();
    _state->setPlayerState(s);
    resetDie();
}

// Full state change with its side effects. Other methods here write the state directly when they
// need a different order or no such effects.
void RulesCore::setPlayerState(EPlayerState s)
{
    GameState& g = *_state;
    if (s != EPlayerState::DefeatedRedeploy)
        clearCurrentPlayer();
    EPlayerState previous = g.playerState();
    // The combo hears of the decline while the state still holds its old value. With fix4051 the
    // active player's live combo is made the active one first; without it, whichever combo is
    // active is told.
    if (s == EPlayerState::BeforeDecline) {
        RacePowerCombo* combo = nullptr;
        if (g.gameBox().options().rules().fix4051()) {
            combo = g.activePlayerLiveCombo();
            if (combo)
                g.setActiveCombo(*g.activePlayer(), *combo);
        } else {
            combo = g.activeCombo();
        }
        if (combo)
            combo->onPlayerStateChanged(g);
    }
    // Asking for Redeploy during MustAbandon leaves the state at MustAbandon, though the steps
    // around this line still run.
    if (!(g.playerState() == EPlayerState::MustAbandon && s == EPlayerState::Redeploy))
        g.setPlayerState(s);
    resetDie();
    // Troops are readied only on entry: asking for ExtraConquer again while in it must not pull
    // them back a second time.
    if (s == EPlayerState::ExtraConquer && previous != EPlayerState::ExtraConquer && g.activeCombo()) {
        readyTroops(g.activeCombo());
        if (hasSink())
            postNotification(std::make_unique<TroopsReadiedNotification>(g.activeCombo()));
    }
    if (s == EPlayerState::AfterEnd && hasSink())
        postNotification(std::make_unique<PlayerStateChangedNotification>(g.activePlayer(), previous));
}

// Setting the same player again posts no end of redeployment for them, but does post the start
// once more.
void RulesCore::setCurrentPlayer(const Player* q)
{
    Player* old = _state->explicitCurrentPlayer();
    _state->setCurrentPlayer(q);
    Player* now = _state->explicitCurrentPlayer();
    if (old && old != now && hasSink())
        postNotification(makePlayerNotification(NotificationNames::PlayerDidRedeployDefeatedTroops, old));
    if (now && hasSink())
        postNotification(makePlayerNotification(NotificationNames::PlayerRedeployingDefeatedTroops, now));
}

void RulesCore::shufflePiles(VRN::RandomGenerator& generator)
{
    _state->shufflePiles(generator);
}

void RulesCore::startGame(int firstSeat)
{
    GameState& g = *_state;
    g.applyComponentPositions();
    for (int i = 0; i < 6; ++i)
        g.addComboToPile(g.nextComboId());
    // The player list can hold null entries, which are skipped.
    for (const auto& p : g.players())
        if (p)
            p->setCoins(5);
    g.setTurn(1);
    g.setFirstPlayer(firstSeat);
    g.setActivePlayer(*g.player(firstSeat));
    // Written straight to the state, so the clearing, die reset and notifications of
    // RulesCore::setPlayerState do not take place here.
    g.setPlayerState(EPlayerState::PickCombo);
}

void RulesCore::startTurn(const Player& player)
{
    GameState& g = *_state;
    // Runs before setActivePlayer, while the state still names the player whose turn is ending.
    moveLostTokensToIgor();
    g.clearDefeatedRegions();
    g.setActivePlayer(player);
    clearCurrentPlayer();
    g.countTurnOf(player);
    if (hasSink())
        postNotification(std::make_unique<NewTurnStartedNotification>(&g));
    Player* p = g.activePlayer();
    if (RacePowerCombo* back = p->comboToReactivate()) {
        // Listeners are told of the removal before the combo is activated again and receives its
        // starting tokens.
        if (hasSink())
            postNotification(std::make_unique<ComboRemovedNotification>(back));
        back->activate(g.turn());
        back->giveStartingTokens(g);
    }
    // A player with no live combo out of decline goes to PickCombo. Otherwise the combo that acts
    // first is activated, and one that copies powers leads to CopyOrDecline. A null k is harmless,
    // since activateCombo ignores it.
    EPlayerState next = EPlayerState::PickCombo;
    if (p->liveComboNotInDecline()) {
        RacePowerCombo* k = comboToActivate();
        activateCombo(*p, k);
        next = (k && k->copiesPowers()) ? EPlayerState::CopyOrDecline : EPlayerState::ConquerOrDeclineOrAbandon;
    }
    plainStateChange(next);
}

// Gives the next combo to act in this turn, or null when none is left. Take a player with a
// declined combo A that acts in decline and a live combo B: with nothing active it returns A, with
// A active it returns B, and with B active it returns null, which sends endRedeploy to Scoring.
RacePowerCombo* RulesCore::comboToActivate()
{
    GameState& g = *_state;
    Player* p = g.activePlayer();
    if (!p)
        return nullptr;
    if (RacePowerCombo* a = g.activeCombo()) {
        if (!a->actsInDecline() || !a->isInDecline())
            return nullptr;
        return p->liveComboNotInDecline();
    }
    for (const auto& c : p->liveCombos())
        if (c->actsInDecline())
            return c.get();
    return p->liveComboNotInDecline();
}

void RulesCore::activateCombo(const Player& player, RacePowerCombo* combo)
{
    if (!combo)
        return;
    readyTroops(combo);
    _state->setActiveCombo(player, *combo);
    if (hasSink())
        postNotification(std::make_unique<TroopsReadiedNotification>(combo));
}

// Leaves minAttackTokens() race tokens in each region and takes the surplus into the active
// player's hand. With a minimum of 1, a region of 5 gives up 4, and a region of 1 is left alone.
void RulesCore::readyTroops(RacePowerCombo* combo)
{
    GameState& g = *_state;
    g.beginMoveTransaction();
    Player* owner = g.activePlayer();
    const bool fix = g.gameBox().options().rules().fix4045();
    const int m = combo->minAttackTokens();
    // One buffer for all regions, refilled by raceTokensOf. Being a separate list, it is not
    // disturbed when moveToken changes the region.
    Tokens::List list;
    for (const Region* r : g.board().regions()) {
        g.regionTokens(r).raceTokensOf(g, combo->race(), list);
        if (static_cast<int>(list.size()) <= m || !owner)
            continue;
        // The rule flag decides which tokens leave, not how many. With it, tokens of type
        // HordesOfToken go first and the others follow in list order; without it, tokens are taken
        // from the end of the list.
        if (fix) {
            int n = static_cast<int>(list.size()) - m;
            Tokens::List order;
            for (const Token* t : list)
                if (t->typeName() == "HordesOfToken")
                    order.push_back(t);
            for (const Token* t : list)
                if (t->typeName() != "HordesOfToken")
                    order.push_back(t);
            for (const Token* t : order) {
                if (n-- <= 0)
                    break;
                g.moveToken(t, Location::makePlayerHand(owner));
            }
        } else {
            while (static_cast<int>(list.size()) > m) {
                g.moveToken(list.back(), Location::makePlayerHand(owner));
                list.pop_back();
            }
        }
    }
    // A combo acting in decline gets its surplus back from the regions but skips these two steps.
    if (!combo->isInDecline()) {
        releaseCopiedPowers(*combo);
        combo->collectTokens(g);
    }
}

// A combo that became active this very turn may only conquer; an older one may also decline or
// abandon.
void RulesCore::endCopy()
{
    GameState& g = *_state;
    RacePowerCombo* a = g.activeCombo();
    setPlayerState(a && a->turnBecameActive() == g.turn() ? EPlayerState::Conquer
                                                           : EPlayerState::ConquerOrDeclineOrAbandon);
}

void RulesCore::endRedeploy()
{
    GameState& g = *_state;
    // Chosen before the state changes, while the combo that has just redeployed is still the
    // active one.
    RacePowerCombo* n = comboToActivate();
    clearCurrentPlayer();
    if (n) {
        // Only zero or non-zero matters here: a combo with no recorded turn gets Conquer. The
        // state is set before activateCombo so that the troops are readied under the new state.
        g.setPlayerState(n->turnBecameActive() != 0 ? EPlayerState::ConquerOrAbandon : EPlayerState::Conquer);
        resetDie();
        activateCombo(*g.activePlayer(), n);
    } else {
        g.setPlayerState(EPlayerState::Scoring);
        resetDie();
    }
}

// Tries the players in turn from start and returns the first who can redeploy defeated troops, or
// null. The active player is the last one tried and can be the result.
Player* RulesCore::searchDefeated(Player* start)
{
    GameState& g = *_state;
    if (!start || !g.activePlayer())
        return nullptr;
    // The search runs in DefeatedRedeploy without telling anyone, then puts
    // everything back exactly.
    const EPlayerState savedState = g.playerState();
    Player* savedCurrent = g.explicitCurrentPlayer();
    auto saved = g.releaseNotificationSink();
    g.setPlayerState(EPlayerState::DefeatedRedeploy);
    Player* found = nullptr;
    Player* q = start;
    // The count bounds the walk in case the active player is never reached.
    for (size_t i = 0; i <= g.playerCount() && q; ++i) {
        g.setCurrentPlayer(q);
        if (g.canRedeployDefeatedTroops(*q)) {
            found = q;
            break;
        }
        if (q == g.activePlayer())
            break;
        q = g.nextPlayer(*q);
    }
    g.setPlayerState(savedState);
    // Both values go back before the sink does, otherwise listeners would hear of the restoring.
    g.setCurrentPlayer(savedCurrent);
    g.setNotificationSink(std::move(saved));
    return found;
}

Player* RulesCore::findDefeatedRedeployer(Player* start)
{
    return searchDefeated(start);
}

void RulesCore::startDefeatedRedeploy(const Player* player)
{
    // The state comes first, so listeners told of the redeploying player already see
    // DefeatedRedeploy.
    _state->setPlayerState(EPlayerState::DefeatedRedeploy);
    resetDie();
    setCurrentPlayer(player);
}

// The search normally skips the next player and starts one further on. With players 0, 1, 2 in
// turn order and 0 active, it starts at 2. Under fix4280 it starts at 1 if that player's live
// combo has a race that acts in decline.
void RulesCore::startDefeatedRedeployAfterScoring()
{
    GameState& g = *_state;
    Player* active = g.activePlayer();
    if (!active)
        return;
    Player* q = g.nextPlayer(*active);
    bool keep = false;
    if (g.gameBox().options().rules().fix4280() && q) {
        RacePowerCombo* live = q->liveComboNotInDecline();
        keep = live && live->race() && live->race()->actsInDecline();
    }
    if (!keep && q)
        q = g.nextPlayer(*q);
    Player* found = searchDefeated(q);
    // On the last turn a found player is ignored. The current player is then cleared directly on
    // the state, without the notification that clearCurrentPlayer posts.
    if (found && !g.isLastTurn()) {
        g.setPlayerState(EPlayerState::DefeatedRedeploy);
        resetDie();
        setCurrentPlayer(found);
    } else {
        g.setCurrentPlayer(nullptr);
    }
}

// This query and the next two answer false with no active combo or with one in decline, so a
// declined combo acting again does not copy, roll or use the Skags rule.
bool RulesCore::activeComboCopiesPowers() const
{
    RacePowerCombo* a = _state->activeCombo();
    return a && !a->isInDecline() && a->copiesPowers();
}

bool RulesCore::activeComboRollsDie() const
{
    RacePowerCombo* a = _state->activeCombo();
    return a && !a->isInDecline() && a->rollsDieBeforeConquest();
}

bool RulesCore::activeComboHasSkagsRule() const
{
    RacePowerCombo* a = _state->activeCombo();
    return a && !a->isInDecline() && a->hasSkagsRule();
}

void RulesCore::createStatistics(const std::function<bool(const Player&)>& isLocal)
{
    _state->setStatistics(GameStatistics::create(static_cast<int>(_state->playerCount()), isLocal));
}

} // namespace kvdm

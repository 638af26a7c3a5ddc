// The game screen's reactions to the rules' notifications.
#include "kvingame/animations/RuleEventReactions.h"

#include "kvingame/animations/CoinsTransferredAnimation.h"
#include "kvingame/animations/ComponentWords.h"
#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/animations/EndOfTurnScoringAnimation.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/PlayerController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/animations/RegionAttackedAnimation.h"
#include "kvingame/animations/RollDieAnimation.h"
#include "kvingame/core/TurnCounterController.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/RacePowerCombo.h"

#include <VRN/NotificationCenter.h>

namespace kvapp {

namespace {

VRN::NotificationCenter& rulesCenter() { return VRN::NotificationCenter::getInstance(); }

constexpr float kDeclineFlipSeconds = 0.6f;

// What a notification brings into play: a new combo's race, power and copied
// power, or the power a combo copies; nothing for the others.
std::vector<const kvdm::ComboComponent*> componentsComingIntoPlay(const VRN::Notification& n)
{
    if (const auto* copied = dynamic_cast<const kvdm::PowerCopiedNotification*>(&n))
        return {copied->copyingCombo ? copied->copyingCombo->getCopiedPower() : nullptr};
    const auto* added = dynamic_cast<const kvdm::ComboNotification*>(&n);
    if (!added || !added->combo() || n.getName() != kvdm::NotificationNames::ComboAdded)
        return {};
    return {added->combo()->race(), added->combo()->power(), added->combo()->getCopiedPower()};
}

} // namespace

RuleEventReactions::RuleEventReactions(GameScreen& screen) : _screen(screen)
{
    _followComponents();
    _observeRegions();
    _observeAnimations();
    _observeTurns();
}

RuleEventReactions::~RuleEventReactions() { rulesCenter().removeObserver(this); }

void RuleEventReactions::_observe(const std::string& name, std::function<void(const VRN::Notification&)> reaction)
{
    rulesCenter().addObserver(this, name, [reaction](void*, const VRN::Notification& n) { reaction(n); });
}

// The races and powers in play speak through their UI controllers: each
// combo that comes or goes, or a replaced game state, brings its own.
void RuleEventReactions::_followComponents()
{
    registerComponentUIControllers();
    ComponentUIControllerManager* controllers = _screen.getComponentUIControllerManager();
    if (!controllers)
        return;
    controllers->followComponentsInPlay();
    namespace N = kvdm::NotificationNames;
    for (const std::string* name :
         {&N::ComboAdded, &N::ComboRemoved, &N::PowerCopied, &N::PowerCopiedRemoved, &N::FullGameStateChanged})
        _observe(*name, [controllers](const VRN::Notification& n) {
            controllers->followComponentsInPlay(componentsComingIntoPlay(n));
        });
}

void RuleEventReactions::_observeRegions()
{
    namespace N = kvdm::NotificationNames;
    // Events without an animation of their own show the regions' new stacks in turn.
    for (const std::string* name : {&N::TokenRedeployed, &N::LostTokensMovedToIgor, &N::LostTokensTransformedInIgor,
                                    &N::TroopsReadied, &N::WentIntoDecline})
        _observe(*name, [this](const VRN::Notification&) { _queueRegionRefresh(-1); });
    // The dock's picture goes into decline with the board's chips.
    _observe(N::WentIntoDecline, [this](const VRN::Notification& n) {
        auto* declined = dynamic_cast<const kvdm::ComboNotification*>(&n);
        const kvdm::RacePowerCombo* combo = declined ? declined->combo() : nullptr;
        PlayerDockController* dock =
            combo && combo->player() ? PlayerDockController::dockOf(_screen, *combo->player()) : nullptr;
        if (dock)
            _screen.getAnimationQueue()->queueAnimation(dock->comboDecliningAnimation(*combo, kDeclineFlipSeconds),
                                                        true);
    });
    _observe(N::FullGameStateChanged, [this](const VRN::Notification&) {
        _repointDocks();
        _queueRegionRefresh(-1);
    });
}

void RuleEventReactions::_observeAnimations()
{
    namespace N = kvdm::NotificationNames;
    _observe(N::Bonus, [this](const VRN::Notification& n) {
        if (auto* bonus = dynamic_cast<const kvdm::BonusNotification*>(&n))
            _queueScoring(bonus->bonuses, bonus->atEndOfTurn);
    });
    _observe(N::CoinsTransferred, [this](const VRN::Notification& n) {
        auto* paid = dynamic_cast<const kvdm::CoinsTransferredNotification*>(&n);
        if (!paid)
            return;
        _screen.getAnimationQueue()->queueAnimation(
            CoinsTransferredAnimation::create(&_screen, paid->player(), paid->payer, paid->amount, paid->region).get(),
            true);
    });
    _observe(N::DieRolled, [this](const VRN::Notification& n) {
        if (auto* rolled = dynamic_cast<const kvdm::DieRolledNotification*>(&n))
            _queueDieRoll(rolled->dieValue, rolled->component);
    });
    _observe(N::RegionAttacked, [this](const VRN::Notification& n) {
        auto* attacked = dynamic_cast<const kvdm::RegionAttackedNotification*>(&n);
        if (attacked && attacked->dieValue)
            _setReinforcementDieResult(attacked->success);
        if (!attacked || !attacked->region) {
            _queueRegionRefresh(-1);
            return;
        }
        _screen.getAnimationQueue()->queueAnimation(
            RegionAttackedAnimation::create(&_screen, attacked->player(), attacked->region, attacked->success).get(),
            true);
    });
}

void RuleEventReactions::_observeTurns()
{
    namespace N = kvdm::NotificationNames;
    _observe(N::NewTurnStarted, [this](const VRN::Notification&) { _queueCurrentPlayer(); });
    _observe(N::PlayerRedeployingDefeatedTroops, [this](const VRN::Notification&) { _queueCurrentPlayer(); });
    _observe(N::PlayerStateChanged, [this](const VRN::Notification&) {
        gx::GXObjectPtr<GameScreen> keep(&_screen);
        _screen.getAnimationQueue()->queueInstant(
            [keep](const gx::AnimationPtr&) {
                TurnCounterController* counter = keep->getTurnCounter();
                if (counter && keep->getGame()) {
                    counter->updateTurn(keep->getGame()->getGameState());
                    counter->setCurrentPlayer(keep.get(), keep->getGame()->getGameState().currentPlayer());
                }
                // The rules move tokens at a step's end without an event of
                // their own (the Amazons give back what they borrowed): the
                // stacks follow the state as the step ends.
                keep->refreshRegion(-1);
            },
            true);
    });
    _observe(N::WaitingForPlayer, [this](const VRN::Notification& n) { _screen.onWaitingForPlayer(n); });
    _observe(N::EndOfGame, [this](const VRN::Notification&) { _queueEndOfGame(); });
}

// A full game state replaces every player and combo: the docks must leave the old ones at once.
void RuleEventReactions::_repointDocks()
{
    kvdm::Game* game = _screen.getGame().get();
    if (!game)
        return;
    const kvdm::GameState& state = game->getGameState();
    for (const auto& dock : _screen.getDocks()) {
        auto* panel = dynamic_cast<PlayerController*>(dock.get());
        // Docks follow the replaced state themselves, once this delivery is over.
        if (!panel || panel->getSeat() < 0 || dynamic_cast<PlayerDockController*>(panel))
            continue;
        const size_t seat = size_t(panel->getSeat());
        kvdm::Player* player = seat < state.players().size() ? state.players()[seat].get() : nullptr;
        if (player != panel->getPlayer())
            panel->setPlayer(game, &_screen, player);
    }
}

void RuleEventReactions::_queueRegionRefresh(int region)
{
    gx::GXObjectPtr<GameScreen> keep(&_screen);
    _screen.getAnimationQueue()->queueInstant([keep, region](const gx::AnimationPtr&) { keep->refreshRegion(region); },
                                              true);
}

void RuleEventReactions::_queueScoring(const kvdm::Awards& bonuses, bool atEndOfTurn)
{
    // The scoring is made when its turn comes, so it reads the docks as they are then.
    auto sequence = gx::SequenceAnimation::create();
    gx::SequenceAnimation* owner = sequence.get();
    gx::GXObjectPtr<GameScreen> keep(&_screen);
    sequence->addInstant([keep, owner, bonuses, atEndOfTurn](const gx::AnimationPtr&) {
        owner->addAnimation(EndOfTurnScoringAnimation::create(keep->getGame().get(), keep.get(), bonuses, atEndOfTurn));
    });
    _screen.getAnimationQueue()->queueAnimation(sequence.get(), true);
}

void RuleEventReactions::_queueDieRoll(int dieValue, const VRN::DynObjectClass* component)
{
    if (component && component->name() == "kvdm::BerserkPower") {
        _queueBerserkDie();
        return;
    }
    // The roll a player asks for is thrown as the race's or power's die, never as a reinforcement.
    if (kvdm::Game* game = _screen.getGame().get())
        component = rollingComponent(game->getGameState(), component);
    // A value the die cannot show is refused by the die itself, which logs it and lets the queue go on.
    _screen.getAnimationQueue()->queueAnimation(
        RollDieAnimation::create(_screen.getGame().get(), &_screen, dieValue, component).get(), true);
}

// The berserk die rolled by itself before a conquest has no throw of its
// own: the regions show its effect (and the power says it), and the die
// stands beside the hand. The hand's refresh after a conquest ran before
// this roll came in (the screen applies one event once the ones before it
// are shown), and the state change that follows the roll changes nothing.
void RuleEventReactions::_queueBerserkDie()
{
    gx::GXObjectPtr<GameScreen> keep(&_screen);
    _screen.getAnimationQueue()->queueInstant(
        [keep](const gx::AnimationPtr&) {
            keep->refreshRegion(-1);
            for (const auto& node : keep->getDocks())
                if (auto* dock = dynamic_cast<PlayerDockController*>(node.get()))
                    dock->updateBonusIndicator(nullptr);
        },
        true);
}

void RuleEventReactions::_setReinforcementDieResult(bool succeeded)
{
    _screen.getAnimationQueue()->iterateAnimations([succeeded](const gx::AnimationPtr& animation) {
        auto* roll = dynamic_cast<RollDieAnimation*>(animation.get());
        if (!roll || roll->getComponent() || roll->getAttackResult() != 0)
            return false;
        roll->setAttackResult(succeeded ? 1 : 2);
        return true;
    });
}

void RuleEventReactions::_queueCurrentPlayer()
{
    gx::GXObjectPtr<GameScreen> keep(&_screen);
    // Read now, shown when the queue gets there: the rules may be turns ahead by then.
    int seat = -1, turn = 0;
    if (kvdm::Game* game = _screen.getGame().get()) {
        const kvdm::GameState& state = game->getGameState();
        seat = state.currentPlayer() ? state.currentPlayer()->seat() : -1;
        turn = state.turn();
    }
    _screen.getAnimationQueue()->queueInstant(
        [keep, seat, turn](const gx::AnimationPtr&) { keep->showCurrentPlayer(seat, turn); }, true);
}

void RuleEventReactions::_queueEndOfGame()
{
    gx::GXObjectPtr<GameScreen> keep(&_screen);
    _screen.getAnimationQueue()->queueInstant([keep](const gx::AnimationPtr&) { keep->endGame(); }, true);
}

} // namespace kvapp

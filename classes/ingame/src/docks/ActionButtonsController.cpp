#include "kvingame/docks/ActionButtonsController.h"

#include "pieces/DockArt.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"
#include "gxext/focus/FocusEngine.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXString.h"

#include <VRN/Exception.h>
#include <VRN/NotificationCenter.h>

#include <boost/log/trivial.hpp>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {
constexpr int kSkipSlideTag = 10;
constexpr float kSkipSlideSeconds = 0.1f;
constexpr int kRulesPriority = -10000;
// The finish button's look as laid out, before the rules name an action.
const char* const kStartingTitle = "NextActionLabel_FinishTurn";
const char* const kStartingImage = "button-action-done.png";

GXControlButton* button(GXNode* node) { return dynamic_cast<GXControlButton*>(node); }

// A button that cannot be pressed is drawn whole at 40 %: its face and its title fade together.
constexpr unsigned char kDisabledOpacity = 102;
void showEnabled(GXControlButton* control, bool enabled)
{
    if (!control)
        return;
    control->setEnabled(enabled);
    // The title fades with the face: a pale button on the dock's parchment would look enabled by its ink alone.
    control->setCascadeOpacityEnabled(true);
    control->setOpacity(enabled ? 255 : kDisabledOpacity);
}
} // namespace

GXObjectPtr<ActionButtonsController> ActionButtonsController::create()
{
    return GXObjectPtr<ActionButtonsController>::adopt(new ActionButtonsController());
}

ActionButtonsController::~ActionButtonsController()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
    VRN::NotificationCenter::getInstance().removeObserver(&_stateObserver);
    for (GXNode* node : {_finishButton, _declineButton, _skipButton})
        if (node)
            node->release();
}

GXControlButton* ActionButtonsController::getFinishButton() const { return button(_finishButton); }
GXControlButton* ActionButtonsController::getDeclineButton() const { return button(_declineButton); }
GXControlButton* ActionButtonsController::getSkipButton() const { return button(_skipButton); }

void ActionButtonsController::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("finishCurrentStateButton", &_finishButton);
    members->addMember("declineButton", &_declineButton);
    members->addMember("skipAnimationButton", &_skipButton);
}

void ActionButtonsController::_didLoad()
{
    NodeController::_didLoad();
    if (GXControlButton* finish = getFinishButton()) {
        finish->addTarget(this, gxcontrol_selector(ActionButtonsController::onFinish), GXControlEvent::TouchUpInside);
        // The end of the turn until the rules name the next action; nothing while it waits.
        _setFinishTitle(dockart::localized(kStartingTitle));
        finish->setTitleForState(GXString::create(""), GXControlState::Disabled);
    }
    if (GXControlButton* decline = getDeclineButton()) {
        decline->addTarget(this, gxcontrol_selector(ActionButtonsController::onDecline), GXControlEvent::TouchUpInside);
        // A decline is for good: a focus that went away never lands here.
        decline->setTakesLostFocus(false);
    }
    // Disabled, the title keeps its ink: the whole button fades instead.
    for (GXControlButton* control : {getFinishButton(), getDeclineButton()})
        if (control)
            control->setTitleColorForState(control->getTitleColorForState(GXControlState::Normal),
                                           GXControlState::Disabled);
    if (GXControlButton* skip = getSkipButton()) {
        skip->addTarget(this, gxcontrol_selector(ActionButtonsController::onSkip), GXControlEvent::TouchUpInside);
        _skipButtonShownY = skip->getPositionY();
        skip->setVisible(false);
        skip->setPositionY(_skipButtonShownY - skip->getContentSize().height);
    }
}

void ActionButtonsController::setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player)
{
    if (game == _game && player == _player && screen == _screen)
        return;
    VRN::NotificationCenter::getInstance().removeObserver(this);
    VRN::NotificationCenter::getInstance().removeObserver(&_stateObserver);
    _game = game;
    _screen = screen;
    _player = player;
    _seat = player ? player->seat() : -1;
    _focusPlacedTurn = -1;
    _followReplacedState();
    _observe();
    updateButtons();
}

// A state replaced as a whole (a resumed game's) brings new players: the
// buttons go on with their seat's, as the docks do, whoever owns them.
void ActionButtonsController::_followReplacedState()
{
    if (!_game || !_screen)
        return;
    auto self = sharedSentinel();
    VRN::NotificationCenter::getInstance().addObserver(
        &_stateObserver, kvdm::NotificationNames::FullGameStateChanged, [self](void*, const VRN::Notification&) {
            if (self && self->object)
                static_cast<ActionButtonsController*>(self->object)->_onReplacedState();
        });
}

void ActionButtonsController::_onReplacedState()
{
    kvdm::GameState& state = _game->getGameState();
    // The old players are gone already: nothing may reach them again.
    _player = _seat >= 0 && size_t(_seat) < state.playerCount() ? state.player(_seat) : nullptr;
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _observe();
    _queueUpdate();
}

void ActionButtonsController::_queueUpdate()
{
    if (!_screen || !_screen->getAnimationQueue()) {
        updateButtons();
        return;
    }
    auto self = sharedSentinel();
    _screen->getAnimationQueue()->queueInstant(
        [self](const AnimationPtr& step) {
            if (self && self->object)
                static_cast<ActionButtonsController*>(self->object)->_update(step.get());
        },
        true);
}

void ActionButtonsController::_observe()
{
    if (!_game || !_screen)
        return;
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    auto self = sharedSentinel();
    auto queued = [self](void*, const VRN::Notification&) {
        if (self && self->object)
            static_cast<ActionButtonsController*>(self->object)->_queueUpdate();
    };
    kvdm::GameState& state = _game->getGameState();
    for (int seat = 0; seat < static_cast<int>(state.playerCount()); ++seat) {
        void* sender = const_cast<kvdm::Player*>(state.player(seat));
        for (const std::string* name :
             {&kvdm::NotificationNames::WaitingForPlayer, &kvdm::NotificationNames::PlayerStateChanged,
              &kvdm::NotificationNames::WentIntoDecline})
            center.addObserver(this, *name, queued, sender, kRulesPriority);
    }
    auto now = [self](void*, const VRN::Notification&) {
        if (self && self->object)
            static_cast<ActionButtonsController*>(self->object)->updateButtons();
    };
    for (const char* name : {GameScreen::kUserInteractionChanged, GameScreen::kDidStartAnimation,
                             GameScreen::kDidEndAnimation, GameScreen::kDidSkipAnimation})
        center.addObserver(this, name, now, static_cast<void*>(_screen), 0);
    center.addObserver(this, TokenGroupLayerDidStartDrag, [self](void*, const VRN::Notification&) {
        if (self && self->object)
            static_cast<ActionButtonsController*>(self->object)->_setActionButtonsEnabled(false);
    });
    center.addObserver(this, TokenGroupLayerDidDrop, [self](void*, const VRN::Notification& n) {
        auto* drop = dynamic_cast<const TokenGroupLayerDidDropNotification*>(&n);
        if (self && self->object && !(drop && drop->wasAcceptedByDropTarget()))
            static_cast<ActionButtonsController*>(self->object)->updateButtons();
    });
    center.addObserver(this, TokenGroupLayerDidCancelDrag, now);
}

void ActionButtonsController::_setActionButtonsEnabled(bool enabled)
{
    showEnabled(getFinishButton(), enabled);
    showEnabled(getDeclineButton(), enabled);
}

void ActionButtonsController::_slideSkipButton(bool shown)
{
    GXControlButton* skip = getSkipButton();
    if (!skip)
        return;
    skip->stopActionByTag(kSkipSlideTag);
    GXAction* action = nullptr;
    if (shown) {
        skip->setVisible(true);
        action = GXMoveTo::create(kSkipSlideSeconds, GXPoint(skip->getPositionX(), _skipButtonShownY));
    } else {
        const GXPoint hidden(skip->getPositionX(), _skipButtonShownY - skip->getContentSize().height);
        action = GXSequence::createWithTwoActions(GXMoveTo::create(kSkipSlideSeconds, hidden),
                                                  GXCallLambda::create([skip] { skip->setVisible(false); }));
    }
    action->setTag(kSkipSlideTag);
    skip->runAction(action);
}

void ActionButtonsController::updateButtons() { _update(nullptr); }

void ActionButtonsController::_update(const Animation* running)
{
    if (!_screen || !_game || !_player)
        return;
    GXObjectPtr<AnimationQueue> queue(_screen->getAnimationQueue());
    const AnimationPtr current = queue ? queue->getCurrentAnimation() : AnimationPtr();
    // The queued step that asks for this update is not an animation to skip.
    if (current && current.get() != running && !current->isSkipping() && queue->canSkipAnimation(current)) {
        _slideSkipButton(true);
        for (GXNode* node : {_finishButton, _declineButton})
            if (node)
                node->setVisible(false);
        return;
    }
    if (GXControlButton* skip = getSkipButton())
        if (skip->isVisible())
            _slideSkipButton(false);
    for (GXNode* node : {_finishButton, _declineButton})
        if (node)
            node->setVisible(true);
    kvdm::GameState& state = _game->getGameState();
    // A pick starts a turn afresh: what the button said when this player's last one ended stays behind.
    if (state.currentPlayer() == _player && state.playerState() == kvdm::EPlayerState::PickCombo)
        _showStartingLook();
    // After the look: a face put in place is drawn as the button is.
    _setActionButtonsEnabled(false);
    if (!_screen->isUserInteractionEnabled() || !_game->isLocalPlayerTurn() || state.currentPlayer() != _player ||
        _stackLifted())
        return;
    if (_game->canFinishCurrentState()) {
        const std::string next = _game->getFinishStateActionName(*_player);
        if (!next.empty())
            setNextAction(next);
    }
    showEnabled(getDeclineButton(), _canDecline());
    const int turn = state.turn();
    _placeFocus(turn != _focusPlacedTurn);
    _focusPlacedTurn = turn;
}

void ActionButtonsController::_placeFocus(bool turnStarts)
{
    FocusEngine* engine = FocusEngine::getInstance();
    if (!engine || !engine->isFocusActive() || engine->isTrapShown())
        return;
    // Where the turns before left the focus: on the skip button going away,
    // nowhere shown, or, as the turn starts, on Decline; and one on a button
    // greyed now, where Return would do nothing.
    GXNode* focused = engine->getFocusedNode();
    auto on = [focused](GXNode* button) { return button && (focused == button || button->isAncestor(focused)); };
    auto onGreyed = [&on](GXControlButton* control) { return control && !control->isEnabled() && on(control); };
    if (focused && focused->isVisibleOnScreen() && !on(_skipButton) && !(turnStarts && on(_declineButton)) &&
        !onGreyed(getDeclineButton()) && !onGreyed(getFinishButton()))
        return;
    GXNode* map = _screen->getMap();
    if (map && engine->focusNode(map))
        return;
    if (GXControlButton* finish = getFinishButton(); finish && finish->isEnabled())
        engine->focusNode(finish);
}

// A stack lifted (by the pointer or by keys) is a move under way: it lands or goes back first.
bool ActionButtonsController::_stackLifted() const
{
    GameMap* map = _screen ? _screen->getMap() : nullptr;
    TokenGroupLayerManager* manager = map ? map->getTokenGroupLayerManager() : nullptr;
    return manager && manager->getDraggedLayer();
}

// The rules answer for the active player's combo: a player placing defeated
// troops in someone else's turn has no decline of their own.
bool ActionButtonsController::_canDecline() const
{
    return _game && _player && _game->getGameState().activePlayer() == _player && _game->canGoInDecline();
}

void ActionButtonsController::setNextAction(const std::string& name)
{
    GXControlButton* finish = getFinishButton();
    if (!finish)
        return;
    const std::string image =
        name == kvdm::NotificationNames::Redeploy ? "button-action-redeployed.png" : "button-action-done.png";
    if (GXSpriteFrame* frame = dockart::frameNamed(image))
        finish->setBackgroundSpriteFrameForState(frame, GXControlState::Normal);
    _showsStartingLook = false;
    std::string title = dockart::localized("NextActionLabel_" + name);
    if (title.empty())
        title = dockart::localized("NextActionLabel_Other");
    _setFinishTitle(title.empty() ? name : title);
    // An empty text leaves the button without a tooltip.
    finish->setTooltipText(dockart::localized("Tooltip_NextAction_" + name));
    showEnabled(finish, true);
}

void ActionButtonsController::_showStartingLook()
{
    GXControlButton* finish = getFinishButton();
    if (!finish || _showsStartingLook)
        return;
    _showsStartingLook = true;
    if (GXSpriteFrame* frame = dockart::frameNamed(kStartingImage))
        finish->setBackgroundSpriteFrameForState(frame, GXControlState::Normal);
    _setFinishTitle(dockart::localized(kStartingTitle));
    finish->setTooltipText("");
}

// The disabled title stays empty, whatever the action.
void ActionButtonsController::_setFinishTitle(const std::string& title)
{
    if (GXControlButton* finish = getFinishButton())
        finish->setTitleForState(GXString::create(title), GXControlState::Normal);
}

bool ActionButtonsController::_act(const char* what, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "ActionButtonsController - " << what << " refused: " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "ActionButtonsController - " << what << " refused: " << e.what();
    }
    updateButtons();
    return false;
}

void ActionButtonsController::onFinish(GXObject*, unsigned int)
{
    dockart::playSound("ButtonClick");
    if (!_game || !_player || !_game->isReadyForAction())
        return;
    _act("finishCurrentState", [this] {
        // The state may have moved on since the button was enabled.
        if (!_game->isLocalPlayerTurn() || _game->getGameState().currentPlayer() != _player ||
            !_game->canFinishCurrentState()) {
            updateButtons();
            return;
        }
        _setActionButtonsEnabled(false);
        _game->finishCurrentState();
    });
}

void ActionButtonsController::onDecline(GXObject*, unsigned int)
{
    dockart::playSound("ButtonClick");
    if (!_game || !_player || !_screen || !_game->isReadyForAction() || _declineBox)
        return;
    if (!_canDecline()) {
        updateButtons();
        return;
    }
    _declineBox = MessageBoxController::createWithTwoButtons(
        dockart::localized("DeclineMessageBox_Title"), dockart::localized("DeclineMessageBox_Message"),
        dockart::localized("MessageBox_Yes"), dockart::localized("MessageBox_No"));
    if (!_declineBox)
        return;
    auto self = sharedSentinel();
    _declineBox->showInNode(
        _screen->orientOverlayNodeForPlayer(*_player),
        [self](MessageBoxController*, MessageBoxController::UserChoice choice) {
            if (self && self->object)
                static_cast<ActionButtonsController*>(self->object)->_onDeclineChoice(choice);
        },
        false);
}

void ActionButtonsController::_onDeclineChoice(int choice)
{
    _declineBox = nullptr;
    if (choice != MessageBoxController::OK || !_game || !_player)
        return;
    _act("goInDecline", [this] {
        // The box may have stayed open while the state changed.
        if (!_game->isReadyForAction() || !_game->isLocalPlayerTurn() ||
            _game->getGameState().currentPlayer() != _player || !_canDecline()) {
            updateButtons();
            return;
        }
        _setActionButtonsEnabled(false);
        _game->goInDecline();
    });
}

// The screen hurries through what is queued: nothing shown is dropped.
void ActionButtonsController::onSkip(GXObject*, unsigned int)
{
    if (_screen)
        _screen->skipAnimations();
}

} // namespace kvapp

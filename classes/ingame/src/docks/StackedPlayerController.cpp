/*
 * Runs a player dock that opens and closes like a drawer, its look given by one number from 0
 * (closed) to 1 (open). Loading measures the closed geometry, placeAt blends it towards the open
 * one, and expand and collapse go from one to the other through _run, at once or over a quarter of
 * a second. _expanded holds the target and is set before the movement ends, so a new layout goes
 * straight to where the dock is heading. A second dock type embeds action buttons in the same
 * loaded layout and passes its player on to them.
 */
#include "kvingame/docks/StackedPlayerController.h"

#include "pieces/DockArt.h"

#include "kvingame/core/GameScreen.h"

#include "kvdm/RacePowerCombo.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXLog.h"
#include "gx/GXSprite.h"

#include <algorithm>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {
constexpr float kExpandSeconds = 0.25f;
constexpr float kStackedStep = 30.0f;
constexpr float kStackedDeclineScale = 0.95f;
} // namespace

GXObjectPtr<StackedPlayerController> StackedPlayerController::create(bool bottom)
{
    auto dock = GXObjectPtr<StackedPlayerController>::adopt(new StackedPlayerController());
    dock->load(bottom ? "BottomStackedPlayerController" : "StackedPlayerController");
    return dock;
}

StackedPlayerController::~StackedPlayerController()
{
    // The dock gives back its reference to each bound node here; a binding that the layout did not
    // fill is null and is skipped.
    for (GXNode* node : {_bannerNode, _backgroundLight, _drawer, _openTokensContainer})
        if (node)
            node->release();
}

void StackedPlayerController::_fillBindings(GXBBindings& bindings)
{
    SmallPlayerDockController::_fillBindings(bindings);
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("bannerNode", &_bannerNode);
    members->addMember("backgroundLight", &_backgroundLight);
    members->addMember("drawer", &_drawer);
    members->addMember("openTokensContainer", &_openTokensContainer);
}

void StackedPlayerController::_didLoad()
{
    SmallPlayerDockController::_didLoad();
    // These sizes and positions have to be read before the first placeAt, which resizes the root
    // and the drawer and moves the tokens. Read later, they could describe a half-open dock.
    _collapsedSize = _bannerNode ? _bannerNode->getContentSize() : _rootNode->getContentSize();
    _drawerSize = _drawer ? _drawer->getContentSize() : GXSize(0, 0);
    const float bannerTop = _bannerNode ? _bannerNode->getPositionY() + _bannerNode->getContentSize().height : 0.0f;
    const float drawerY = _drawer ? _drawer->getPositionY() : 0.0f;
    // The open dock spans from the drawer's y to the banner's top and is at least as tall as the
    // closed one. A banner of height 80 at y 200 over a drawer at y 0 gives max(80, 280 - 0) =
    // 280; the width does not change.
    _expandedSize = GXSize(_collapsedSize.width, std::max(_collapsedSize.height, bannerTop - drawerY));
    if (_tokensContainer) {
        _collapsedTokensPosition = _tokensContainer->getPosition();
        _collapsedTokensScale = _tokensContainer->getScale();
    }
    if (_backgroundLight)
        _backgroundLight->setVisible(false);
}

void StackedPlayerController::setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player)
{
    SmallPlayerDockController::setPlayer(game, screen, player);
    // If the light is not a sprite, or no frame has the colour's name, the light keeps the picture
    // it had.
    if (auto* light = dynamic_cast<GXSprite*>(_backgroundLight))
        if (GXSpriteFrame* frame =
                dockart::frameNamed(gx::format("Avatar-highlight-%s.png", getPlayerColorName().c_str())))
            light->setDisplayFrame(frame);
}

void StackedPlayerController::setActive(bool on)
{
    SmallPlayerDockController::setActive(on);
    if (!_backgroundLight)
        return;
    if (on) {
        // The light's visibility doubles as the mark that the pulse is running, so a repeated
        // setActive(true) does not stack a second endless action on it. One pulse lasts 3 seconds:
        // 1.5 in and 1.5 out.
        if (!_backgroundLight->isVisible()) {
            _backgroundLight->setVisible(true);
            GXFiniteTimeAction* fade = GXFadeIn::create(1.5f);
            _backgroundLight->runAction(
                GXRepeatForever::create(GXSequence::createWithTwoActions(fade, fade->reverse())));
        }
    } else {
        _backgroundLight->stopAllActions();
        _backgroundLight->setVisible(false);
    }
}

GXNode* StackedPlayerController::getCoinTargetNode()
{
    // Coins fly to the score button while it is shown and otherwise to the portrait, so
    // setScoreButtonVisible also changes their target.
    return _scoreButton && _scoreButton->isVisible() ? _scoreButton : _avatarPortrait;
}

GXPoint StackedPlayerController::getCoinRevealOffset()
{
    return _coinReveal ? GXPoint(_coinReveal->boundingBox().size.width / 2, 0) : GXPoint(0, 0);
}

void StackedPlayerController::setScoreButtonVisible(bool visible)
{
    if (_scoreButton)
        _scoreButton->setVisible(visible);
}

// Switching this on opens a closed dock without animation. Switching it off leaves the dock open
// until the next collapse.
void StackedPlayerController::setAlwaysExpanded(bool always)
{
    _alwaysExpanded = always;
    if (always && !_expanded)
        expand(false, nullptr);
}

void StackedPlayerController::showChatBubble(const std::string& text, int emoticon)
{
    if (_screen)
        setChatBubble(ChatBubbleController::create("ChatBubbleLeftController", _screen, _avatarFrame, text, emoticon));
}

// Puts the whole dock at one point between closed and open. It starts from the stored closed
// values, not from the current ones, so repeated calls add up no error.
void StackedPlayerController::placeAt(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // The root must be resized before the banner is placed, because the banner hangs from the
    // root's new top. With heights 80 and 280, t = 0.5 gives a root of 180 and a banner of height
    // 80 at y 100.
    _rootNode->setContentSize(GXSize(_collapsedSize.width + (_expandedSize.width - _collapsedSize.width) * t,
                                     _collapsedSize.height + (_expandedSize.height - _collapsedSize.height) * t));
    if (_bannerNode)
        _bannerNode->setPositionY(_rootNode->getContentSize().height - _bannerNode->getContentSize().height);
    if (_drawer)
        _drawer->setContentSize(GXSize(_drawerSize.width, _drawerSize.height * t));
    if (_tokensContainer && _openTokensContainer && _tokensContainer->getParent() &&
        _openTokensContainer->getParent()) {
        // The two containers can have different parents, so the open position is first converted
        // to the space of the tokens' parent; blending raw coordinates would mix two spaces.
        const GXPoint open =
            GXNode::convertToNodeSpace(_tokensContainer->getParent(), _openTokensContainer->getParent(),
                                       _openTokensContainer->boundingBox().origin);
        _tokensContainer->setPosition(GXPoint(_collapsedTokensPosition.x + (open.x - _collapsedTokensPosition.x) * t,
                                              _collapsedTokensPosition.y + (open.y - _collapsedTokensPosition.y) * t));
        _tokensContainer->setScale(_collapsedTokensScale * (1 - t) + _openTokensContainer->getScale() * t);
    }
    // Closed tokens are drawn at twice the base scale and open ones at the base itself: with a
    // base of 0.5 the scale runs from 1.0 through 0.75 to 0.5.
    const float base = _handTokenScale;
    _handLayers.any([t, base](TokenGroupLayer* layer) {
        layer->setTokenScale(base * (2 - t));
        return false;
    });
}

void StackedPlayerController::layoutTokenLayers()
{
    // Laid out for the closed row, where tokens are drawn twice their open size.
    SmallPlayerDockController::layoutTokenLayers();
    // Halving makes up for the factor 2 that placeAt applies at t = 0. It relies on the base
    // layout having just set _handTokenScale; a value kept from the last call would shrink again
    // each time.
    _handTokenScale *= 0.5f;
    placeAt(_expanded ? 1.0f : 0.0f);
}

// This also drops the closing step queued by _run, so a stopped movement does not report its end
// or finish its completion through that step.
void StackedPlayerController::stopDrawerActions() { _rootNode->stopAllActions(); }

void StackedPlayerController::_tell(bool opening, EExpansionSequence phase)
{
    // The object pointer keeps the dock alive for the length of the callback, even if the callee
    // lets go of its own reference.
    if (_expansionCallback)
        _expansionCallback(GXObjectPtr<StackedPlayerController>(this), opening, phase);
}

// Shared by both directions. An animated run reports Started, then Progress at each tick, then
// Ended; an immediate one reports Ended alone.
void StackedPlayerController::_run(bool opening, bool animated)
{
    // The lambdas hold the sentinel rather than the dock, and check its object before use, so a
    // step that comes after the dock is gone does nothing.
    auto self = sharedSentinel();
    auto end = [self, opening] {
        if (!self || !self->object)
            return;
        auto* dock = static_cast<StackedPlayerController*>(self->object);
        dock->placeAt(opening ? 1.0f : 0.0f);
        // The drawer is hidden only after closing has ended, so that it can be seen shrinking;
        // expand shows it before opening starts.
        if (dock->_drawer && !opening)
            dock->_drawer->setVisible(false);
        dock->_updateExpandButtonImages();
        dock->_tell(opening, ExpansionEnded);
        // The completion comes last, when placement, images and callback already reflect the final
        // state.
        dock->completeFirstPendingExpansion();
    };
    if (!animated) {
        end();
        return;
    }
    _tell(opening, ExpansionStarted);
    _rootNode->runAction(GXSequence::createWithTwoActions(
        GXLambdaAction::create(kExpandSeconds,
                               [self, opening](float t) {
                                   if (!self || !self->object)
                                       return;
                                   auto* dock = static_cast<StackedPlayerController*>(self->object);
                                   // Closing runs the same path backwards: at t = 0.2 the dock is
                                   // placed at 0.8.
                                   dock->placeAt(opening ? t : 1 - t);
                                   dock->_tell(opening, ExpansionProgress);
                               }),
        GXCallLambda::create(end)));
}

void StackedPlayerController::expand(bool animated, Completion completion)
{
    _expanded = true;
    if (_drawer)
        _drawer->setVisible(true);
    // Older completions are cancelled before the new one is added; in the reverse order the new
    // one would be cancelled with them.
    cancelPendingExpansions();
    _addCompletion(std::move(completion));
    _run(true, animated);
}

void StackedPlayerController::collapse(bool animated, Completion completion)
{
    cancelPendingExpansions();
    _addCompletion(std::move(completion));
    // A dock held open does not move, but its completion is still finished so that a waiting
    // caller can go on.
    if (_alwaysExpanded) {
        completeFirstPendingExpansion();
        return;
    }
    _expanded = false;
    _run(false, animated);
}

void StackedPlayerController::queueTokenLayersRefresh()
{
    SmallPlayerDockController::queueTokenLayersRefresh();
    // The conditions are tested when this step's turn comes in the queue, not when it is queued,
    // since the current player or the dock's state may have changed by then. Only a closed dock of
    // the current player is opened.
    _queueInstant([](PlayerDockController* base) {
        auto* dock = static_cast<StackedPlayerController*>(base);
        if (!dock->_game || !dock->_player || dock->_expanded || !dock->_screen)
            return;
        if (dock->_game->getGameState().currentPlayer() != dock->_player)
            return;
        AnimationQueue* queue = dock->_screen->getAnimationQueue();
        if (!queue)
            return;
        queue->queueAnimation(dock->makeExpandAnimation(), true);
    });
}

void StackedPlayerController::layoutComboLayers()
{
    if (_comboLayers.empty() || !_playerCombosContainer)
        return;
    std::vector<RacePowerComboLayer*> layers;
    for (auto& layer : _comboLayers)
        layers.push_back(layer.get());
    _stackInto(_playerCombosContainer, layers, kStackedStep, kStackedDeclineScale, ComboStackPlacement::CentreEach);
}

// ---------------------------------------------------------------- with action buttons

GXObjectPtr<StackedPlayerControllerWithActionButtonController>
StackedPlayerControllerWithActionButtonController::create()
{
    auto dock = GXObjectPtr<StackedPlayerControllerWithActionButtonController>::adopt(
        new StackedPlayerControllerWithActionButtonController());
    dock->load("StackedPlayerControllerWithActionButtonController");
    return dock;
}

StackedPlayerControllerWithActionButtonController::~StackedPlayerControllerWithActionButtonController()
{
    if (_actionButtons)
        _actionButtons->setPlayer(nullptr, nullptr, nullptr);
}

void StackedPlayerControllerWithActionButtonController::_onWillLoad()
{
    StackedPlayerController::_onWillLoad();
    _actionButtons = ActionButtonsController::create();
}

void StackedPlayerControllerWithActionButtonController::_fillBindings(GXBBindings& bindings)
{
    StackedPlayerController::_fillBindings(bindings);
    // The buttons must exist before the layout is read, so they are created here if _onWillLoad
    // has not done so. _didLoad relies on this and uses them without a test.
    if (!_actionButtons)
        _actionButtons = ActionButtonsController::create();
    _actionButtons->prepareEmbeddedLoading(bindings);
}

void StackedPlayerControllerWithActionButtonController::_didLoad()
{
    StackedPlayerController::_didLoad();
    // Second half of the embedded loading begun in _fillBindings: the buttons take the dock's own
    // root instead of loading one.
    _actionButtons->completeEmbeddedLoadingWithNode(_rootNode);
}

void StackedPlayerControllerWithActionButtonController::setPlayer(kvdm::Game* game, GameScreen* screen,
                                                                  kvdm::Player* player)
{
    if (_actionButtons)
        _actionButtons->setPlayer(game, screen, player);
    StackedPlayerController::setPlayer(game, screen, player);
}

} // namespace kvapp

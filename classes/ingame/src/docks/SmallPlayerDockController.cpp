/*
 * Runs a player dock whose combos sit in a drawer that slides open and shut. Touches on the dock,
 * its button and the two animation makers all end in expand() or collapse(), which set the open
 * flag at once, fail whatever was still pending, queue their own completion and then move the
 * container. The closing step of a movement updates the banner and reports success to the queued
 * completion. Callbacks that may outlive the dock reach it through its shared sentinel instead of
 * a plain pointer.
 */
#include "kvingame/docks/SmallPlayerDockController.h"

#include "pieces/DockArt.h"

#include "kvingame/core/GameScreen.h"

#include "kvdm/RacePowerCombo.h"

#include "groundfloor/GXSmartLayer.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"

#include <algorithm>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {
constexpr float kDrawerSeconds = 0.25f;
const char* const kOpponentHighlightFormat = "2-3players-opponentHighlight-%s.png";
// The banner's picture while the drawer is open (it closes it), and while closed.
const char* const kDockBannerFormats[] = {"avatar-banner%s-close.png", "avatar-banner%s-open.png"};
// The two first-step values are the distances between the left edges of neighbouring combos,
// before the row is scaled to fit.
constexpr float kPowerFirstStep = 80.0f;
constexpr float kRaceFirstStep = 150.0f;
constexpr float kDeclineScale = 0.8f;
} // namespace

GXObjectPtr<SmallPlayerDockController> SmallPlayerDockController::create()
{
    auto dock = GXObjectPtr<SmallPlayerDockController>::adopt(new SmallPlayerDockController());
    dock->load("SmallPlayerDockController");
    return dock;
}

SmallPlayerDockController::~SmallPlayerDockController()
{
    // The dock gives back one reference on each of these nodes. They stay null if the layout did
    // not supply them, hence the check.
    for (GXNode* node : {_coloredHighlights, _expandButton, _playerCombosContainer})
        if (node)
            node->release();
}

void SmallPlayerDockController::_fillBindings(GXBBindings& bindings)
{
    PlayerDockController::_fillBindings(bindings);
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("coloredHighlights", &_coloredHighlights);
    members->addMember("playerCombosContainer", &_playerCombosContainer);
    members->addMember("expandButton", &_expandButton);
}

void SmallPlayerDockController::_didLoad()
{
    PlayerDockController::_didLoad();
    if (auto* layer = dynamic_cast<GXSmartLayer*>(_rootNode)) {
        auto self = sharedSentinel();
        // The callback captures the sentinel, not this, so a layer that outlives the dock finds no
        // object and declines the touch. Returning true claims the touch, so that is kept for a
        // touch that begins inside the layer, edges included.
        layer->setTouchCallback([self](GXSmartLayer* l, GXSmartLayer::TouchSequence phase, GXTouch* touch, GXEvent*) {
            if (phase != GXSmartLayer::TouchSequence::Began || !self || !self->object)
                return false;
            // In the layer's own space its lower left corner is (0, 0), so the bounds test needs
            // no position or scale.
            const GXPoint p = l->convertTouchToNodeSpace(touch);
            const GXSize s = l->getContentSize();
            if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height)
                return false;
            static_cast<SmallPlayerDockController*>(self->object)->toggleDrawer();
            return true;
        });
    }
    if (_playerCombosContainer) {
        // The position from the layout is taken as the closed one, and open is one drawer height
        // above it: closed at y 10 with a height of 60 gives open at y 70. This must run before
        // anything moves the container.
        _collapsedPosition = _playerCombosContainer->getPosition();
        _expandedPosition =
            GXPoint(_collapsedPosition.x, _collapsedPosition.y + _playerCombosContainer->boundingBox().size.height);
    }
    if (auto* button = dynamic_cast<GXControl*>(_expandButton))
        button->addTarget(this, gxcontrol_selector(SmallPlayerDockController::onExpandButton),
                          GXControlEvent::TouchDown);
}

void SmallPlayerDockController::onExpandButton(GXObject*, unsigned int) { toggleDrawer(); }

std::vector<std::string> SmallPlayerDockController::picturesShownLater() const
{
    // These names must match what setPlayer() and _updateExpandButtonImages() look up later, so
    // both banner pictures are listed whatever state the drawer is in.
    std::vector<std::string> names = PlayerDockController::picturesShownLater();
    const std::string color = getPlayerColorName();
    names.push_back(gx::format(kOpponentHighlightFormat, color.c_str()));
    names.push_back(gx::format(kDockBannerFormats[0], color.c_str()));
    names.push_back(gx::format(kDockBannerFormats[1], color.c_str()));
    return names;
}

void SmallPlayerDockController::setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player)
{
    PlayerDockController::setPlayer(game, screen, player);
    if (auto* sprite = dynamic_cast<GXSprite*>(_coloredHighlights))
        if (GXSpriteFrame* frame =
                dockart::frameNamed(gx::format(kOpponentHighlightFormat, getPlayerColorName().c_str())))
            sprite->setDisplayFrame(frame);
    _expanded = true;
    // Closing without animation also ends any movement left from before and picks the banner in
    // this player's colour.
    collapse(false, nullptr);
}

void SmallPlayerDockController::reload()
{
    // Read before the base call, so the drawer returns to its earlier state whatever that call
    // does to it.
    const bool wasOpen = _expanded;
    PlayerDockController::reload();
    if (wasOpen)
        expand(false, nullptr);
}

void SmallPlayerDockController::showChatBubble(const std::string& text, int emoticon)
{
    if (_screen)
        setChatBubble(ChatBubbleController::create("ChatBubbleUpController", _screen, _avatarFrame, text, emoticon));
}

void SmallPlayerDockController::_addCompletion(Completion completion)
{
    // Empty completions are queued too. Each movement then owns one entry, and
    // completeFirstPendingExpansion() cannot pop one that belongs to another movement.
    _pendingCompletions.emplace_back(std::move(completion), _nextCompletionId++);
}

void SmallPlayerDockController::cancelPendingExpansions()
{
    // Stopping the actions first keeps the closing step of the old movement from running, so its
    // completion hears false here and not true later.
    stopDrawerActions();
    // The list is emptied before any callback runs, because a callback may call expand() or
    // collapse() and add to the queue, which would upset a loop over the member itself.
    auto pending = std::move(_pendingCompletions);
    _pendingCompletions.clear();
    for (auto& entry : pending)
        if (entry.first)
            entry.first(false);
}

void SmallPlayerDockController::completeFirstPendingExpansion()
{
    if (_pendingCompletions.empty())
        return;
    // Taken out of the queue before the call, so a completion that starts a new movement does not
    // find itself still pending and get called a second time.
    Completion first = std::move(_pendingCompletions.front().first);
    _pendingCompletions.pop_front();
    if (first)
        first(true);
}

void SmallPlayerDockController::stopDrawerActions()
{
    if (_playerCombosContainer)
        _playerCombosContainer->stopAllActions();
}

// The drawer opens upwards, or downwards over what lies below the dock when
// the window has no room above it (the dock at the top of its column); it
// then comes to the front while open.
// The node that orders the dock among its neighbours: the place the screen
// put it in when it has one, else the dock itself.
GXNode* SmallPlayerDockController::_frontNode()
{
    // The parent stands in for the dock when it holds nothing else and has siblings of its own.
    // Reordering the dock inside such a parent would change nothing, as it has no neighbours
    // there.
    GXNode* place = _rootNode ? _rootNode->getParent() : nullptr;
    if (place && place->getParent() && place->getChildrenCount() == 1 && place->getParent()->getChildrenCount() > 1) {
        // The order is remembered only while the place is not at the front. A second call with the
        // drawer open would otherwise store the front order as the resting one, and collapse()
        // could not put the dock back.
        if (place->getZOrder() != kFrontZOrder)
            _restingZOrder = place->getZOrder();
        return place;
    }
    if (_rootNode && _rootNode->getParent()) {
        if (_rootNode->getZOrder() != kFrontZOrder)
            _restingZOrder = _rootNode->getZOrder();
        return _rootNode;
    }
    return nullptr;
}

// Besides returning a position, this may bring the dock to the front, so call it only when the
// drawer is about to open.
GXPoint SmallPlayerDockController::_openPosition()
{
    GXNode* drawer = _playerCombosContainer;
    GXNode* parent = drawer ? drawer->getParent() : nullptr;
    if (!parent || !GXDirector::sharedDirector())
        return _expandedPosition;
    const float height = drawer->boundingBox().size.height;
    // The top edge is the open position plus the height, in window space. With an unshifted
    // parent, a window 640 high, closed y 560 and height 60, open is y 620 and the top 680, which
    // exceeds 641, so the drawer goes down to y 500.
    const GXPoint top = parent->convertToWorldSpace(GXPoint(_expandedPosition.x, _expandedPosition.y + height));
    if (top.y <= GXDirector::sharedDirector()->getWinSize().height + 1)
        return _expandedPosition;
    // The dock's place (its container among the others) comes to the front.
    if (GXNode* place = _frontNode())
        place->getParent()->reorderChild(place, kFrontZOrder);
    return GXPoint(_collapsedPosition.x, _collapsedPosition.y - height);
}

void SmallPlayerDockController::expand(bool animated, Completion completion)
{
    // Set before the old completions are failed, so they already see the new state. A drawer still
    // on its way counts as open.
    _expanded = true;
    if (_playerCombosContainer)
        _playerCombosContainer->setVisible(true);
    const GXPoint open = _openPosition();
    cancelPendingExpansions();
    _addCompletion(std::move(completion));
    auto self = sharedSentinel();
    // Shared by the immediate and the animated path. The banner changes before the completion
    // runs, so the completion sees the finished dock.
    auto end = [self] {
        if (!self || !self->object)
            return;
        auto* dock = static_cast<SmallPlayerDockController*>(self->object);
        dock->_updateExpandButtonImages();
        dock->completeFirstPendingExpansion();
    };
    if (!animated || !_playerCombosContainer) {
        if (_playerCombosContainer)
            _playerCombosContainer->setPosition(open);
        end();
        return;
    }
    dockart::playSound("DrawerOpen");
    // The move starts from wherever the container is, so reversing a half-closed drawer does not
    // make it jump.
    _playerCombosContainer->runAction(
        GXSequence::createWithTwoActions(GXMoveTo::create(kDrawerSeconds, open), GXCallLambda::create(end)));
}

void SmallPlayerDockController::collapse(bool animated, Completion completion)
{
    // With no container there is nothing to close: the caller hears true at once, and the flag and
    // the queue stay as they are.
    if (!_playerCombosContainer) {
        if (completion)
            completion(true);
        return;
    }
    _expanded = false;
    cancelPendingExpansions();
    _addCompletion(std::move(completion));
    auto self = sharedSentinel();
    auto end = [self] {
        if (!self || !self->object)
            return;
        auto* dock = static_cast<SmallPlayerDockController*>(self->object);
        // Hiding and giving up the front order wait for the end of the slide, so the drawer stays
        // visible above its neighbours until it is closed. If expand() interrupts, this step is
        // skipped and the dock stays in front.
        if (dock->_playerCombosContainer)
            dock->_playerCombosContainer->setVisible(false);
        if (GXNode* place = dock->_frontNode(); place && place->getZOrder() == kFrontZOrder)
            place->getParent()->reorderChild(place, dock->_restingZOrder);
        dock->_updateExpandButtonImages();
        dock->completeFirstPendingExpansion();
    };
    if (!animated) {
        _playerCombosContainer->setPosition(_collapsedPosition);
        end();
        return;
    }
    dockart::playSound("DrawerClose");
    _playerCombosContainer->runAction(GXSequence::createWithTwoActions(
        GXMoveTo::create(kDrawerSeconds, _collapsedPosition), GXCallLambda::create(end)));
}

void SmallPlayerDockController::collapseIfExpanded(bool animated)
{
    // collapse() does not test the flag itself. Without this check, a call on a closed or closing
    // drawer would fail its pending completion and could play the sound again.
    if (_expanded)
        collapse(animated, nullptr);
}

void SmallPlayerDockController::expandIfCollapsed(bool animated)
{
    if (!_expanded)
        expand(animated, nullptr);
}

void SmallPlayerDockController::toggleDrawer()
{
    // A dock with no combos, or with its button hidden, ignores touches on both the layer and the
    // button.
    if (_comboLayers.empty() || !_expandButton || !_expandButton->isVisible())
        return;
    if (_expanded)
        collapse(true, nullptr);
    else
        expand(true, nullptr);
}

void SmallPlayerDockController::setExpandButtonVisible(bool visible)
{
    if (_expandButton)
        _expandButton->setVisible(visible);
}

void SmallPlayerDockController::_updateExpandButtonImages()
{
    auto* button = dynamic_cast<GXControlButton*>(_expandButton);
    if (!button || !button->isVisible() || !_player)
        return;
    const std::string name = gx::format(kDockBannerFormats[_expanded ? 0 : 1], getPlayerColorName().c_str());
    // One picture serves all three states, so pressing the button does not change its look. If the
    // frame is not found, the previous picture stays.
    if (GXSpriteFrame* frame = dockart::frameNamed(name))
        for (GXControlState state : {GXControlState::Normal, GXControlState::Highlighted, GXControlState::Disabled})
            button->setBackgroundSpriteFrameForState(frame, state);
}

AnimationPtr SmallPlayerDockController::_drawerAnimation(bool open)
{
    auto self = sharedSentinel();
    return LambdaAnimation::createLambda(
        [self, open](const AnimationPtr& animation) {
            auto* dock = self ? static_cast<SmallPlayerDockController*>(self->object) : nullptr;
            // Tested when the animation starts, not when it is made, since the drawer may have
            // moved in between. A drawer already at or heading for the wanted state finishes the
            // animation at once.
            if (!dock || dock->_expanded == open) {
                animation->finish();
                return;
            }
            // The result is ignored on purpose: a cancelled movement must finish the animation
            // too, or it would keep running. The check avoids finishing it twice.
            auto done = [animation](bool) {
                if (!animation->isFinished())
                    animation->finish();
            };
            if (open)
                dock->expand(true, done);
            else
                dock->collapse(true, done);
        },
        [](const AnimationPtr&) {}, false); // a stop function keeps it running until the drawer arrives
}

AnimationPtr SmallPlayerDockController::makeExpandAnimation() { return _drawerAnimation(true); }

AnimationPtr SmallPlayerDockController::makeCollapseAnimation()
{
    // Returns an empty pointer under the conditions in which toggleDrawer() does nothing, so
    // callers must check the result.
    if (_comboLayers.empty() || !_expandButton || !_expandButton->isVisible())
        return {};
    return _drawerAnimation(false);
}

void SmallPlayerDockController::layoutComboLayers()
{
    if (_comboLayers.empty() || !_playerCombosContainer)
        return;
    const bool powerFirst = RacePowerComboLayer::isPowerThenRace(false);
    const float step = powerFirst ? kPowerFirstStep : kRaceFirstStep;
    float rowWidth = 0, rowHeight = 0;
    for (size_t i = 0; i < _comboLayers.size(); ++i) {
        const float s = _comboLayers[i]->getCombo()->isInDecline() ? kDeclineScale : 1.0f;
        if (i == 0)
            rowWidth = _comboLayers[i]->getContentSize().width * s;
        rowHeight = std::max(rowHeight, _comboLayers[i]->getContentSize().height * s);
    }
    // The first layer counts with its full width and each further one adds a step. Three layers,
    // the first 150 wide, at step 80 need 150 + 160 = 310; a box 248 wide gives scale 0.8, and the
    // layers stand at x 0, 64 and 128.
    rowWidth += step * float(_comboLayers.size() - 1);
    const GXSize box = _playerCombosContainer->getContentSize();
    // Starting from 1 means the row is shrunk to fit but never enlarged. The checks for zero avoid
    // a division by zero.
    float scale = 1.0f;
    if (rowWidth > 0)
        scale = std::min(scale, box.width / rowWidth);
    if (rowHeight > 0)
        scale = std::min(scale, box.height / rowHeight);
    const float scaledStep = step * scale;
    // With race first the row is filled from right to left: three layers at a scaled step of 120
    // stand at x 240, 120 and 0.
    float x = powerFirst ? 0.0f : scaledStep * float(_comboLayers.size() - 1);
    for (auto& layer : _comboLayers) {
        // A node can have one parent only, so it is detached before being added again. Passing
        // false keeps its running actions.
        layer->removeFromParentAndCleanup(false);
        layer->setScale(scale * (layer->getCombo()->isInDecline() ? kDeclineScale : 1.0f));
        layer->setAnchorPoint(GXPoint(0, 0));
        layer->ignoreAnchorPointForPosition(false);
        // The scale must be set first, because the bounding box includes it. With the anchor at
        // the lower left, a layer 80 high in a box of 100 is centred at y 10.
        layer->setPosition(GXPoint(x, (box.height - layer->boundingBox().size.height) / 2));
        _playerCombosContainer->addChild(layer.get());
        x += powerFirst ? scaledStep : -scaledStep;
    }
}

} // namespace kvapp

/*
 * A button drawn by child nodes, one per state, of which needsLayout shows at most one at a time.
 * collectStateNodes picks the nodes up by tag, and needsLayout chooses among them with fallbacks
 * and can slide the new node into place. A touch runs from gxTouchBegan, which sets the pushed
 * flag, through moves that send drag events, to finishTouch, which clears the flag. The press zoom
 * works from _restScale, the size outside a zoom, and kZoomRunning keeps scale changes made during
 * the zoom from being recorded there.
 */
#include "gxext/controls/GXGenericButton.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXPropertyActions.h"

#include <chrono>
#include <limits>
#include <vector>

namespace gx {
namespace extension {

// ---- SmartTouch

std::int64_t SmartTouch::now()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // Counts in ticks of 100 nanoseconds, ten million to the second; runTouchDownCallback divides
    // by the same number.
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SmartTouch::runTouchDownCallback()
{
    if (!touchDownCallback)
        return;
    const std::int64_t current = now();
    // The smallest int64 marks "not called yet". It must be tested before the subtraction below,
    // which would overflow with it.
    bool call = touchDownInterval <= 0 || lastTouchDownTime == std::numeric_limits<std::int64_t>::min();
    if (!call) {
        // Whole division drops the fraction and the test below is strict. With an interval of 1, a
        // touch 1.9 seconds later counts as 1 and is held back; from 2 seconds on it goes through.
        timeSinceLastTouchDown = (current - lastTouchDownTime) / 10000000;
        call = timeSinceLastTouchDown > touchDownInterval;
    }
    if (!call)
        return;
    // Recorded just for calls that are made, and before the callback runs: touches held back do
    // not prolong the wait, and a touch handled from inside the callback already sees the new
    // time.
    lastTouchDownTime = current;
    timeSinceLastTouchDown = 0;
    touchDownCallback();
}

// ---- construction

GXGenericButton::~GXGenericButton()
{
    for (GXNode*& node : _stateNodes)
        if (node)
            node->release();
}

GXGenericButton* GXGenericButton::create()
{
    auto* button = new GXGenericButton();
    return gxKeepIfInitialised(button, button->init());
}

bool GXGenericButton::init()
{
    if (!GXControl::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void GXGenericButton::registerWithTouchDispatcher()
{
    // A targeted delegate with swallowing on: once gxTouchBegan returns true, the touch goes to no
    // delegate after this one.
    GXDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
}

void GXGenericButton::setButtonFlag(Flag flag, bool on)
{
    if (on)
        _buttonFlags |= flag;
    else
        _buttonFlags &= ~static_cast<std::uint32_t>(flag);
}

bool GXGenericButton::setHighlightedOnRollover(bool on)
{
    setButtonFlag(kHighlightOnRollover, on);
    return true;
}

// ---- state nodes

void GXGenericButton::setStateNode(int index, GXNode* node)
{
    // An index outside 0 to 4 is ignored, and so is the node already in the slot. Null empties the
    // slot.
    if (index < 0 || index >= 5 || _stateNodes[index] == node)
        return;
    // The new node is retained before the old one is released, as letting go of the old one might
    // otherwise take the new one with it.
    if (node)
        node->retain();
    if (_stateNodes[index])
        _stateNodes[index]->release();
    _stateNodes[index] = node;
}

void GXGenericButton::collectStateNodes()
{
    // Children with tags 0 to 4 are the nodes for the states of the same number. They are hidden
    // here and needsLayout shows the right one again.
    for (int tag = 0; tag < 5; ++tag) {
        GXNode* child = getChildByTag(tag);
        setStateNode(tag, child);
        if (child)
            child->setVisible(false);
        // Resting positions are recorded just while the option is on, so it has to be set before
        // the nodes are collected.
        if (_buttonFlags & kAnimateStateTransitions)
            _statePositions[tag] = child ? child->getPosition() : GXPoint();
    }
    needsLayout();
}

int GXGenericButton::shownStateIndex() const
{
    for (int i = 0; i < 5; ++i)
        if (_stateNodes[i] && _stateNodes[i]->isVisible())
            return i;
    return -1;
}

void GXGenericButton::showOnly(int index)
{
    for (int i = 0; i < 5; ++i)
        if (_stateNodes[i])
            _stateNodes[i]->setVisible(i == index);
}

void GXGenericButton::needsLayout()
{
    // Read before showOnly changes the visibility. With no node visible, the slide counts as
    // starting from the normal state.
    const int shownBefore = shownStateIndex() >= 0 ? shownStateIndex() : kNormal;
    std::vector<int> candidates;
    if (!isEnabled())
        candidates = {kDisabled, kNormal};
    else if (isHighlighted() && isSelected())
        candidates = {kSelectedHighlighted, kHighlighted, kSelected, kNormal};
    else if (isHighlighted())
        candidates = {kHighlighted, kSelected, kNormal};
    else if (isSelected())
        candidates = {kSelected, kNormal};
    else
        candidates = {kNormal};
    int shown = -1;
    for (int index : candidates) {
        // Called even if the slot is empty, which hides the others; if no candidate exists, the
        // button ends up showing no state node.
        showOnly(index);
        if (_stateNodes[index]) {
            shown = index;
            break;
        }
    }
    if (shown < 0 || shown == shownBefore || !(_buttonFlags & kAnimateStateTransitions))
        return;
    GXNode* node = _stateNodes[shown];
    node->stopAllActions();
    // The new node starts where the old one rests and moves to its own place in a tenth of a
    // second. Earlier actions are stopped first, as they could pull it elsewhere.
    node->setPosition(_statePositions[shownBefore]);
    node->runAction(GXEaseInOut::create(GXMoveTo::create(0.1f, _statePositions[shown]), 2));
}

// ---- zoom and scale

void GXGenericButton::setScaleX(float s)
{
    GXControl::setScaleX(s);
    // Scales set during a zoom are passing values; recording them would let the button grow with
    // repeated presses.
    if (!(_buttonFlags & kZoomRunning))
        _restScale.x = s;
}

void GXGenericButton::setScaleY(float s)
{
    GXControl::setScaleY(s);
    if (!(_buttonFlags & kZoomRunning))
        _restScale.y = s;
}

void GXGenericButton::zoom(bool on)
{
    setHighlighted(on);
    stopActionByTag(kZoomActionTag);
    // Zero means no rest scale has been recorded yet, so the current scale is taken.
    if (_restScale.x == 0)
        _restScale.x = getScaleX();
    if (_restScale.y == 0)
        _restScale.y = getScaleY();
    // Set after the rest scale is known and before the action starts; the lambda at the end of the
    // sequence clears it. A rest scale of 2 grows to 2.2 on press and returns to 2.
    _buttonFlags |= kZoomRunning;
    const float factor = on ? 1.1f : 1.0f;
    GXAction* action = GXSequence::createWithTwoActions(
        GXScaleTo::create(0.05f, _restScale.x * factor, _restScale.y * factor),
        GXCallLambda::create([this] { _buttonFlags &= ~static_cast<std::uint32_t>(kZoomRunning); }));
    action->setTag(kZoomActionTag);
    runAction(action);
}

void GXGenericButton::onExit()
{
    GXControl::onExit();
    // A zoom cut short by leaving the screen leaves no enlarged button behind.
    const GXPoint rest = _restScale;
    // An unrecorded rest scale is skipped, as setting zero would make the button vanish.
    if (rest.x != 0)
        setScaleX(rest.x);
    if (rest.y != 0)
        setScaleY(rest.y);
}

// ---- touches

bool GXGenericButton::isTouchInside(GXTouch* touch)
{
    return _hitTestHandler ? _hitTestHandler(this, touch) : GXControl::isTouchInside(touch);
}

bool GXGenericButton::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    const bool inside = isTouchInside(touch);
    // The touch-down callback of an enabled button runs before the visibility tests below, so it
    // does not depend on the button taking the touch.
    if (inside && isEnabled())
        runTouchDownCallback();
    hideTooltips();
    if (!inside || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    // A zoom still running from the last touch is ended at the rest scale. Its closing lambda does
    // not run when it is stopped, so the flag is cleared by hand.
    if (getActionByTag(kZoomActionTag)) {
        stopActionByTag(kZoomActionTag);
        _buttonFlags &= ~static_cast<std::uint32_t>(kZoomRunning);
        setScaleX(_restScale.x);
        setScaleY(_restScale.y);
    }
    _buttonFlags |= kPushed;
    if (_buttonFlags & kZoomOnTouch)
        zoom(true);
    else
        setHighlighted(true);
    sendActions(GXControlEvent::TouchDown);
    return true;
}

void GXGenericButton::gxTouchMoved(GXTouch* touch, GXEvent*)
{
    // A button that was disabled or selected during the drag loses its highlight and sends no drag
    // events.
    if (!isEnabled() || !(_buttonFlags & kPushed) || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight remembers whether the last move was inside, so comparing it with the new
    // position tells entering and leaving from staying.
    if (inside && isHighlighted()) {
        sendActions(GXControlEvent::TouchDragInside);
    } else if (inside) {
        setHighlighted(true);
        sendActions(GXControlEvent::TouchDragEnter);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActions(GXControlEvent::TouchDragExit);
    } else {
        sendActions(GXControlEvent::TouchDragOutside);
    }
}

void GXGenericButton::finishTouch(GXTouch* touch, GXControlEvent outsideOrCancel, bool cancelled)
{
    // The flag and the highlight are reset before the event goes out, so a handler finds the
    // button already released.
    _buttonFlags &= ~static_cast<std::uint32_t>(kPushed);
    if (_buttonFlags & kZoomOnTouch)
        zoom(false);
    else
        setHighlighted(false);
    // A cancelled touch sends its event without asking where the finger is, so it cannot count as
    // a click.
    if (cancelled)
        sendActions(outsideOrCancel);
    else
        sendActions(isTouchInside(touch) ? GXControlEvent::TouchUpInside : outsideOrCancel);
}

void GXGenericButton::gxTouchEnded(GXTouch* touch, GXEvent*)
{
    finishTouch(touch, GXControlEvent::TouchUpOutside, false);
}

void GXGenericButton::gxTouchCancelled(GXTouch* touch, GXEvent*)
{
    finishTouch(touch, GXControlEvent::TouchCancel, true);
}

// ---- roll-over

void GXGenericButton::rollover(int kind, const GXPoint& point)
{
    // A handler that returns true has dealt with the movement and suppresses the highlight.
    if (_rolloverHandler && _rolloverHandler(this, kind, point))
        return;
    if (_buttonFlags & kHighlightOnRollover)
        setHighlighted(kind != kRolloverExit);
}

void GXGenericButton::onMouseEnter(const GXPoint& point)
{
    GXControl::onMouseEnter(point);
    rollover(kRolloverEnter, point);
}

void GXGenericButton::onMouseOver(const GXPoint& point)
{
    GXControl::onMouseOver(point);
    rollover(kRolloverOver, point);
}

void GXGenericButton::onMouseExit(const GXPoint& point)
{
    GXControl::onMouseExit(point);
    rollover(kRolloverExit, point);
}

} // namespace extension
} // namespace gx

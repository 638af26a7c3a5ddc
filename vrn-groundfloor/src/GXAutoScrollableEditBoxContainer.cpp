/*
 * Slides a container up when the keyboard would cover the node being edited, and back when the
 * keyboard goes. The edited node comes from one query shared by all containers, and a container
 * reacts only to a node inside itself. Both moves carry the same tag, so a new one replaces the
 * one still running.
 */
#include "groundfloor/GXAutoScrollableEditBoxContainer.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

namespace gx {

namespace {
GXAutoScrollableEditBoxContainer::AttachedNodeQuery& attachedNodeQuery()
{
    // Built on first use, so a query can be set at any time, even during static initialisation.
    // While it is empty, no container rises.
    static GXAutoScrollableEditBoxContainer::AttachedNodeQuery query;
    return query;
}
constexpr int kMoveTag = 10;
} // namespace

void GXAutoScrollableEditBoxContainer::setAttachedNodeQuery(AttachedNodeQuery query)
{
    attachedNodeQuery() = std::move(query);
}

GXAutoScrollableEditBoxContainer* GXAutoScrollableEditBoxContainer::create()
{
    auto* c = new GXAutoScrollableEditBoxContainer();
    if (!c->init()) {
        c->release();
        return nullptr;
    }
    c->autorelease();
    return c;
}

void GXAutoScrollableEditBoxContainer::keyboardWillShow(GXIMEKeyboardNotificationInfo& info)
{
    GXNode* edited = attachedNodeQuery() ? attachedNodeQuery()() : nullptr;
    if (!edited || !isAncestor(edited) || !edited->getParent())
        return;
    float keyboardTop = info.end.origin.y + info.end.size.height;
    GXSize s = globalScale();
    if (s.height == 0)
        return;
    GXRect r = GXRectApplyAffineTransform(edited->boundingBox(), edited->getParent()->nodeToWorldTransform());
    // The gap is measured in world units and divided by the scale to give the container's units.
    // With the node's bottom at 100, keyboard top at 300, distance 20 and scale 2, it is (100 -
    // 340) / 2 = -120, so the container rises by 120.
    float d = (r.origin.y - (_distanceFromKeyboard * s.height + keyboardTop)) / s.height;
    if (d >= 0)
        return;
    if (!_raised) {
        // FLT_MIN in both coordinates means no rest position is stored yet. While already raised
        // this is skipped, or the raised position would become the one to return to.
        if (_restPosition.x == FLT_MIN && _restPosition.y == FLT_MIN)
            _restPosition = getPosition();
        _raised = true;
    }
    stopActionByTag(kMoveTag);
    GXAction* move =
        GXSequence::createWithTwoActions(GXMoveBy::create(info.duration, GXPoint(0, -d)), GXCallLambda::create([] {}));
    move->setTag(kMoveTag);
    runAction(move);
    if (_raiseListener)
        _raiseListener(this, _raised);
}

void GXAutoScrollableEditBoxContainer::keyboardWillHide(GXIMEKeyboardNotificationInfo& info)
{
    if (!_raised)
        return;
    stopActionByTag(kMoveTag);
    _raised = false;
    // An absolute target brings the container back exactly, even after several raises or one cut
    // short.
    GXAction* move =
        GXSequence::createWithTwoActions(GXMoveTo::create(info.duration, _restPosition), GXCallLambda::create([] {}));
    move->setTag(kMoveTag);
    runAction(move);
    if (_raiseListener)
        _raiseListener(this, false);
}

} // namespace gx

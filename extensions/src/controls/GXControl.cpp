/*
 * Implements the base control: target-action dispatch, state flags, hit tests, tooltips, a name
 * overlay and focus. A dictionary maps an event bit to an array of invocations; addTarget and
 * removeTarget split an event mask into bits and edit those arrays, and sendActions walks a copy
 * of them. The state setters store their flag and then call needsLayout, where a subclass redraws
 * itself. init must run before use, as it sets the starting state and registers the touch sound as
 * an ordinary target.
 */
#include "gxext/controls/GXControl.h"

#include "sound/SoundManager.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"

namespace gx {
namespace extension {

namespace {
bool sShowButtonNames = false;

// A shallow copy: the invocations themselves are shared.
GXObjectPtr<GXArray> snapshot(GXArray* list)
{
    // An empty list still asks for a capacity of 1. The smart pointer keeps the copy alive while
    // the caller loops over it.
    GXObjectPtr<GXArray> copy = GXArray::createWithCapacity(list->count() ? list->count() : 1);
    copy->addObjectsFromArray(list);
    return copy;
}

template <class F>
void forEachEventBit(GXControlEvent events, F&& f)
{
    // Bits are visited from the lowest up, so a mask of 5 calls f(1) and then f(4). Zero calls
    // nothing, and bits at or above kGXControlEventCount are ignored.
    const unsigned int bits = toBits(events);
    for (unsigned int i = 0; i < kGXControlEventCount; ++i) {
        const unsigned int bit = 1u << i;
        if (bits & bit)
            f(bit);
    }
}
} // namespace

std::string GXControl::sDefaultTouchDownSound;

// ---- GXInvocation

GXInvocation::GXInvocation(GXObject* target, GXControlHandler action, GXControlEvent event)
    : _action(action), _target(target), _event(event)
{}

GXInvocation* GXInvocation::create(GXObject* target, GXControlHandler action, GXControlEvent event)
{
    // Comes back autoreleased, so it has to be put in an array or retained to outlive the current
    // pool.
    auto* invocation = new GXInvocation(target, action, event);
    invocation->autorelease();
    return invocation;
}

void GXInvocation::invoke(GXObject* sender)
{
    // The handler receives the one event bit it was registered under, which lets a single handler
    // serve several events.
    if (_target && _action)
        (_target->*_action)(sender, toBits(_event));
}

// ---- GXControl: construction and state

GXControl::GXControl() : FocusableObject(useTouch), _touchDownSound(sDefaultTouchDownSound) {}

GXControl::~GXControl()
{
    if (_dispatchTable)
        _dispatchTable->release();
    // The tooltip is told to end before the reference goes, since dropping a reference alone need
    // not take it off the screen.
    if (_tooltip)
        _tooltip->terminate();
    _tooltip = nullptr;
    if (_nameLabel)
        _nameLabel->release();
}

GXControl* GXControl::create()
{
    auto* control = new GXControl();
    return gxKeepIfInitialised(control, control->init());
}

bool GXControl::init()
{
    if (!GXLayerRGBA::init())
        return false;
    _state = GXControlState::Normal;
    // These setters run the subclass versions, before a subclass has finished its own
    // initialisation, so an override must cope with members that are not ready yet.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    // Initialising again drops the old table together with its targets.
    if (_dispatchTable)
        _dispatchTable->release();
    _dispatchTable = GXDictionary::create();
    _dispatchTable->retain();
    // The sound is an ordinary target, so it plays ahead of TouchDown targets added later.
    // Clearing TouchDown with removeTarget(nullptr, nullptr, ...) silences it too.
    addTarget(this, gxcontrol_selector(GXControl::playTouchDownSound), GXControlEvent::TouchDown);
    return true;
}

void GXControl::onEnter() { GXLayerRGBA::onEnter(); }
void GXControl::onExit() { GXLayerRGBA::onExit(); }

void GXControl::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Enabling sets Normal whatever the selected flag says. setSelected and setHighlighted below
    // leave _state alone in this class.
    _state = enabled ? GXControlState::Normal : GXControlState::Disabled;
    needsLayout();
}

void GXControl::setSelected(bool selected)
{
    _selected = selected;
    needsLayout();
}

void GXControl::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    needsLayout();
}

void GXControl::playTouchDownSound(GXObject*, unsigned int event)
{
    if (event != toBits(GXControlEvent::TouchDown) || _touchDownSound.empty())
        return;
    VRN::SoundManager::getInstance()->play(_touchDownSound, VRN::SoundManager::kDefaultCategory, false, true);
}

// ---- target-action

GXArray* GXControl::dispatchListForEvent(unsigned int bit)
{
    if (!_dispatchTable) {
        _dispatchTable = GXDictionary::create();
        _dispatchTable->retain();
    }
    // The key is the bit value itself, so the third event is stored under 4, not 2. A missing list
    // is created and stored, hence the result is not null and belongs to the table.
    auto* list = static_cast<GXArray*>(_dispatchTable->objectForKey(static_cast<int>(bit)));
    if (!list) {
        list = GXArray::createWithCapacity(1);
        _dispatchTable->setObject(list, static_cast<int>(bit));
    }
    return list;
}

void GXControl::addTarget(GXObject* target, GXControlHandler action, GXControlEvent events)
{
    forEachEventBit(events, [&](unsigned int bit) { addTargetForEvent(target, action, GXControlEvent(bit)); });
}

void GXControl::addTargetForEvent(GXObject* target, GXControlHandler action, GXControlEvent event)
{
    // Duplicates are not filtered: the same target and handler added twice are called twice.
    dispatchListForEvent(toBits(event))->addObject(GXInvocation::create(target, action, event));
}

void GXControl::removeTarget(GXObject* target, GXControlHandler action, GXControlEvent events)
{
    forEachEventBit(events, [&](unsigned int bit) {
        GXArray* list = dispatchListForEvent(bit);
        // Null acts as a wildcard. With both null the list is emptied; with one null the other
        // alone decides which invocations go.
        if (!target && !action) {
            list->removeAllObjects();
            return;
        }
        // Removal shifts the indices of the live list, so the loop runs over a copy.
        GXObjectPtr<GXArray> copy = snapshot(list);
        for (unsigned int i = 0; i < copy->count(); ++i) {
            auto* invocation = static_cast<GXInvocation*>(copy->objectAtIndex(i));
            const bool targetMatches = !target || invocation->getTarget() == target;
            const bool actionMatches = !action || invocation->getAction() == action;
            if (targetMatches && actionMatches)
                list->removeObject(invocation);
        }
    });
}

void GXControl::sendActions(GXControlEvent events)
{
    GXObjectPtr<GXControl> keepAlive(this); // a handler may drop the last reference
    forEachEventBit(events, [&](unsigned int bit) {
        // Handlers may add or remove targets while this runs. A target removed midway is still
        // called for this event, and one added now waits for the next send of it.
        GXObjectPtr<GXArray> list = snapshot(dispatchListForEvent(bit));
        for (unsigned int i = 0; i < list->count(); ++i) {
            auto* invocation = static_cast<GXInvocation*>(list->objectAtIndex(i));
            if (!invocation)
                break;
            invocation->invoke(this);
        }
    });
}

unsigned int GXControl::countTargets(GXControlEvent event) const
{
    if (!_dispatchTable)
        return 0;
    // Looks up without creating a list. The event should be a single bit, as a mask is not split
    // here.
    auto* list = static_cast<GXArray*>(_dispatchTable->objectForKey(static_cast<int>(toBits(event))));
    return list ? list->count() : 0;
}

void GXControl::removeAllTargetsInTree(GXNode* root)
{
    if (!root)
        return;
    // Empties the lists but keeps the tables, so targets can be added again afterwards. The
    // controls' own touch sound target goes as well.
    if (auto* control = dynamic_cast<GXControl*>(root); control && control->_dispatchTable) {
        for (auto* element : control->_dispatchTable->elements())
            static_cast<GXArray*>(element->getObject())->removeAllObjects();
    }
    GXArray* children = root->getChildren();
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i)
        removeAllTargetsInTree(static_cast<GXNode*>(children->objectAtIndex(i)));
}

// ---- touches and hit tests

void GXControl::registerWithTouchDispatcher()
{
    GXDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

bool GXControl::gxTouchBegan(GXTouch* touch, GXEvent* event)
{
    hideTooltips();
    return GXLayerRGBA::gxTouchBegan(touch, event);
}

void GXControl::hideTooltips()
{
    GXTooltip::hide();
    if (_tooltip)
        _tooltip->terminate();
}

bool GXControl::hasVisibleParents() const
{
    // Starts at the parent, so the control's own visibility has to be checked separately.
    for (GXNode* parent = getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible())
            return false;
    return true;
}

GXPoint GXControl::getTouchLocation(GXTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool GXControl::isTouchInside(GXTouch* touch)
{
    // boundingBox() is in the parent's space, so the touch is converted there and not to the
    // control's own space as in getTouchLocation.
    GXPoint location = touch->getLocation();
    if (getParent())
        location = getParent()->convertToNodeSpace(location);
    return boundingBox().containsPoint(location);
}

bool GXControl::mouseMoved(const GXPoint& point)
{
    const GXPoint ui = GXDirector::sharedDirector()->convertToUI(point, 0);
    // A temporary touch lets the mouse share isTouchInside. adopt takes over the reference that
    // new created, without a further retain.
    GXObjectPtr<GXTouch> touch = GXObjectPtr<GXTouch>::adopt(new GXTouch());
    touch->setTouchInfo(0, ui.x, ui.y);
    return isTouchInside(touch.get());
}

void GXControl::onMouseEnter(const GXPoint& point)
{
    if (_tooltip)
        _tooltip->onMouseEnter(point);
}

void GXControl::onMouseOver(const GXPoint& point)
{
    if (_tooltip)
        _tooltip->onMouseOver(point);
}

void GXControl::onMouseExit(const GXPoint& point)
{
    if (_tooltip)
        _tooltip->onMouseExit(point);
}

// ---- tooltip, colour, name overlay

void GXControl::replaceTooltip(GXObjectPtr<GXTextTooltip> tooltip)
{
    if (_tooltip)
        _tooltip->terminate();
    _tooltip = tooltip;
}

void GXControl::setTooltipText(const std::string& text) { replaceTooltip(GXTextTooltip::create(text)); }

void GXControl::setTooltipLocalizedStringKey(const std::string& key)
{
    replaceTooltip(GXTextTooltip::createWithLocalizedKey(key));
}

void GXControl::setOpacityModifyRGB(bool value)
{
    _opacityModifyRGB = value;
    GXArray* children = getChildren();
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(children->objectAtIndex(i)))
            rgba->setOpacityModifyRGB(value);
}

void GXControl::setShowButtonNames(bool show) { sShowButtonNames = show; }
bool GXControl::getShowButtonNames() { return sShowButtonNames; }

void GXControl::visit()
{
    // The label is changed after drawing, so the child list does not change during the visit. A
    // switch of the flag therefore shows one frame later.
    GXLayerRGBA::visit();
    if (sShowButtonNames != _nameLabelShown)
        updateNameLabel();
}

void GXControl::updateNameLabel()
{
    if (sShowButtonNames && !getAssignedName().empty()) {
        GXLabelTTF* label = GXLabelTTF::create(getAssignedName().c_str(), "Helvetica", 16);
        if (label) {
            // The control keeps its own reference besides the parent's, so the label outlives its
            // removal from the tree until the release.
            label->retain();
            if (_nameLabel) {
                _nameLabel->removeFromParentAndCleanup(true);
                _nameLabel->release();
            }
            _nameLabel = label;
            _nameLabel->setAnchorPoint(GXPoint(0, 0));
            addChild(_nameLabel, 30);
        }
    } else if (!sShowButtonNames && _nameLabel) {
        _nameLabel->removeFromParentAndCleanup(true);
        _nameLabel->release();
        _nameLabel = nullptr;
    }
    // Recorded even when there was no name to show, so visit() does not try again until the global
    // switch changes.
    _nameLabelShown = sShowButtonNames;
}

// ---- focus

bool GXControl::isFocusable() { return isEnabled() && FocusableObject::isFocusable(); }

void GXControl::activate()
{
    if (!isEnabled())
        return;
    // Focus activation counts as a completed click: it sends TouchUpInside without a TouchDown, so
    // the touch sound stays silent.
    sendActions(GXControlEvent::TouchUpInside);
    FocusableObject::activate();
}

} // namespace extension
} // namespace gx

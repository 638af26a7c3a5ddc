/*
 * Tracks which node of a container holds the focus and moves it. setFocus asks the owning engine
 * first, clears the old focus, then runs the new object's callback, enters its nested manager and
 * shows the highlight. Clearing works from the inside out: the nested manager first, then this
 * one.
 */
#include "gxext/focus/FocusManager.h"

#include "gxext/focus/FocusableObject.h"

namespace gx {
namespace extension {

FocusManager::FocusManager(FocusEngineInterface* owner) : _owner(owner) {}

FocusManager::~FocusManager()
{
    clearFocusHere();
    _container.reset();
    _focused.reset();
}

void FocusManager::setContainer(GXNode* node)
{
    if (node)
        _container = node->sharedSentinel();
}

bool FocusManager::setFocus(GXNode* object, GXNode* from, bool notify, const Direction& direction)
{
    if (object == getFocused())
        return false;
    FocusEngineInterface* owner = getOwner();
    if (!owner || !owner->canTakeFocus(object, from))
        return false;
    if (getFocused())
        clearFocus();
    auto* focusable = FocusableObject::fromNode(object);
    if (focusable->getFocusGainedCallback())
        focusable->getFocusGainedCallback()();
    if (focusable->isFocusContainer()) {
        auto manager = focusable->getFocusManager();
        if (notify && manager && manager.get() != this)
            manager->enterFocus(direction, from);
    }
    // Recorded last: the gained callback and the nested enterFocus both run before the new object
    // is stored as focused here.
    _focused = object->sharedSentinel();
    if (notify)
        owner->showFocus(focusable);
    return true;
}

void FocusManager::clearFocus() { clearFocusHere(); }

void FocusManager::clearFocusHere()
{
    auto* object = FocusableObject::fromNode(getFocused());
    if (!object)
        return;
    // A container can be focused on itself; its manager is then this one, and clearing it again
    // would recurse without end.
    if (object->hasFocusManager()) {
        auto inner = object->getFocusManager();
        if (inner.get() != this)
            inner->clearFocus();
    }
    if (FocusEngineInterface* owner = getOwner())
        owner->hideFocus(object);
    if (object->getFocusLostCallback())
        object->getFocusLostCallback()();
    _focused.reset();
}

// Drops both references without hideFocus or the lost callback, for an object that is already
// being destroyed.
void FocusManager::forgetNodes()
{
    _container.reset();
    _focused.reset();
}

bool FocusManager::isFocusOnInitialObject() const
{
    GXNode* focused = getFocused();
    return focused && focused == getContainer();
}

} // namespace extension
} // namespace gx

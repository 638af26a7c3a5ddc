#pragma once
// What the managers of a shown dialog and an open panel share: they keep the
// focus among their container's objects.
//
// Contract: false when the manager does not trap the focus now (the engine
// moves it as usual); else the focus goes to the next object of the
// container in the input's direction, stays where it is when there is none,
// and the answer is true: it never leaves the container.
#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusManager.h"

namespace gx {
namespace extension {

inline bool moveFocusWithin(FocusManager& manager, const Direction& input, GXNode* from)
{
    if (!manager.trapsFocus())
        return false;
    FocusSearch search(manager.getOwner());
    search.setRoot(manager.getContainer());
    if (GXNode* next = search.findNext(manager.getFocused(), input.getDirectionCode()))
        manager.setFocus(next, from, true, Direction::none());
    return true;
}

} // namespace extension
} // namespace gx

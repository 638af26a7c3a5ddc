/*
 * Keeps track of the current engine and decides whether a node can take the focus. Each new engine
 * becomes the current one and remembers its predecessor; its destructor hands the role back if
 * that one is still alive. canTakeFocus() combines the node's state with its container manager's
 * answer.
 */
#include "gxext/focus/FocusEngineInterface.h"

#include "gxext/focus/FocusManager.h"
#include "gxext/focus/FocusableObject.h"

#include "gx/GXSceneGraphTouchDispatcher.h"

#include <set>

namespace gx {
namespace extension {

namespace {
FocusEngineInterface* sInstance = nullptr;

std::set<const FocusEngineInterface*>& liveEngines()
{
    // Never destroyed: an engine may still go away while statics are torn down.
    static auto* engines = new std::set<const FocusEngineInterface*>();
    return *engines;
}

bool passesHitTest(GXNode* node)
{
    auto* hit = dynamic_cast<HitTestProtocol*>(node);
    if (!hit)
        return true;
    // A node with its own hit test is probed at its centre, so one that would not accept a touch
    // there gets no focus either.
    const GXSize& size = node->getContentSize();
    return hit->hitTest(node->convertToWorldSpace(GXPoint(size.width / 2, size.height / 2)));
}
} // namespace

FocusEngineInterface* FocusEngineInterface::getInstance() { return sInstance; }

FocusEngineInterface::FocusEngineInterface() : _previous(sInstance)
{
    sInstance = this;
    liveEngines().insert(this);
}

FocusEngineInterface::~FocusEngineInterface()
{
    liveEngines().erase(this);
    // The predecessor may have been destroyed first, so its address is looked up among the live
    // engines before it is used again.
    if (sInstance == this)
        sInstance = _previous && isAlive(_previous) ? _previous : nullptr;
}

bool FocusEngineInterface::isAlive(const FocusEngineInterface* engine)
{
    return engine && liveEngines().count(engine) != 0;
}

bool FocusEngineInterface::canTakeFocus(GXNode* node, GXNode* within)
{
    auto* object = FocusableObject::fromNode(node);
    if (!object || !object->isFocusable())
        return false;
    const GXSize& size = node->getContentSize();
    if (size.width == 0 || size.height == 0)
        return false;
    if (!passesHitTest(node) || !node->isRunning() || !node->isVisibleOnScreen())
        return false;
    if (within && !within->isAncestor(node))
        return false;
    // A container also needs a manager that agrees to take the focus now.
    if (object->isFocusContainer()) {
        auto manager = object->getFocusManager();
        if (!manager || !manager->canTakeFocus())
            return false;
    }
    return true;
}

} // namespace extension
} // namespace gx

#pragma once
// The base of every UI controller that is not a whole screen: an object bound
// to a layout, owning the root node it loaded, running the root's timelines
// with completion callbacks.
//
// Contract:
// - The controller is its own owner: bound callbacks target it; members it
//   registered in _fillBindings retain their nodes.
// - _onNodeLoaded keeps the root (retained) and calls _didLoad; the
//   controller never adds the root to a parent.
// - A WeakSentinel from sharedSentinel() tells callbacks whether the
//   controller still exists.
// - The destructor stops observing notifications, clears the targets of
//   every control in the root's tree and releases the root.
// - nameRoot names the root for the automation unless its layout named it.
// - release() hands the last word to the main thread (through the shared
//   operation pool when one exists), since the destructor touches nodes;
//   GXObjectPtr<NodeController> releases through it.
#include "groundfloor/NodeLoadingFacilities.h"

#include "gxext/layout/GXBAnimationManager.h"

#include "gx/GXObject.h"

namespace gx {
namespace extension {

class NodeController : public GXObject, public NodeLoadingFacilities, public GXEnableSentinel<NodeController> {
public:
    NodeController() = default;
    ~NodeController() override;
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;

    static GXObjectPtr<NodeController> createWithLayout(const std::string& layoutName);

    void release();

    GXObject* getOwner() override { return this; }
    GXNode* getRootNode() const { return _rootNode; }
    GXBAnimationManagerDelegateHandler& getAnimationHandler() { return _animationHandler; }

    // Embedded controllers take part in their parent's load.
    void prepareEmbeddedLoading(GXBBindings& bindings);
    void completeEmbeddedLoading();
    void completeEmbeddedLoadingWithNode(GXNode* node);

protected:
    virtual void _didLoad() {}
    void _onNodeLoaded(GXNode* root) override;
    void nameRoot(const std::string& name);

    GXNode* _rootNode = nullptr;
    GXBAnimationManagerDelegateHandler _animationHandler;
};

} // namespace extension
} // namespace gx

#include "groundfloor/NodeController.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXOperationPool.h"

#include <VRN/NotificationCenter.h>

namespace gx {
namespace extension {

VRN_IMPLEMENT_DYNCLASS(NodeController, "NodeController")

NodeController::~NodeController()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
    // Controls do not retain their targets; the tree may outlive this controller.
    GXControl::removeAllTargetsInTree(_rootNode);
    if (_rootNode)
        _rootNode->release();
    _rootNode = nullptr;
}

void NodeController::release()
{
    if (auto pool = GXOperationPool::instance())
        pool->releaseInMainThread(this);
    else
        GXObject::release();
}

GXObjectPtr<NodeController> NodeController::createWithLayout(const std::string& layoutName)
{
    auto controller = GXObjectPtr<NodeController>::adopt(new NodeController());
    controller->load(layoutName, false);
    return controller;
}

void NodeController::_onNodeLoaded(GXNode* root)
{
    if (root != _rootNode) {
        if (root)
            root->retain();
        if (_rootNode)
            _rootNode->release();
        _rootNode = root;
    }
    _didLoad();
}

void NodeController::nameRoot(const std::string& name)
{
    if (_rootNode && _rootNode->getAssignedName().empty())
        _rootNode->setAssignedName(name);
}

void NodeController::prepareEmbeddedLoading(GXBBindings& bindings)
{
    _onWillLoad();
    _fillBindings(bindings);
}

void NodeController::completeEmbeddedLoading() { _onNodeLoaded(_rootNode); }

void NodeController::completeEmbeddedLoadingWithNode(GXNode* node) { _onNodeLoaded(node); }

} // namespace extension
} // namespace gx

/*
 * Builds an edit box from a layout's background and label and places it under the layout's root
 * node. The three nodes come either from name bindings or from setNodes, and both routes end in
 * _didLoad, which uses up the background and label slots. EditBoxControllerHost wraps this for a
 * plain node: createEditBox makes a controller sized to that node, adds its root there and passes
 * on the delegate and texts.
 */
#include "groundfloor/EditBoxController.h"

#include <algorithm>

namespace gx {
namespace extension {

VRN_IMPLEMENT_DYNCLASS(EditBoxController, "EditBoxController")

namespace {
void store(GXNode*& slot, GXNode* node)
{
    // Retaining before releasing keeps a node alive when it is stored again into the slot that
    // already holds it.
    if (node)
        node->retain();
    if (slot)
        slot->release();
    slot = node;
}
} // namespace

EditBoxController::~EditBoxController()
{
    _editBox = nullptr;
    store(_label, nullptr);
    store(_background, nullptr);
}

void EditBoxController::_fillBindings(GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("editBoxBackground", &_background);
    bindings.getMemberVariableAssigner()->addMember("label", &_label);
}

void EditBoxController::bindMembersWithPrefix(const std::string& prefix, GXBBindings& parentBindings)
{
    auto* assigner = parentBindings.getMemberVariableAssigner();
    assigner->addMember(prefix + "_EditBoxRootNode", &_rootNode);
    assigner->addMember(prefix + "_EditBoxBackground", &_background);
    assigner->addMember(prefix + "_EditBoxLabel", &_label);
}

// Serves nodes that no loader delivers: it fills the same slots as the bindings, with a reference
// for each, and so has to run the load step itself.
void EditBoxController::setNodes(GXNode* root, GXNode* background, GXNode* label)
{
    store(_rootNode, root);
    store(_background, background);
    store(_label, label);
    _didLoad();
}

namespace {
// Where the label draws: an empty label has no size of its own, so the
// dimensions the layout gave it stand in (around its anchor point).
GXRect labelArea(GXLabelTTF* label)
{
    GXRect bounds = label->boundingBox();
    const GXSize& dimensions = label->getDimensions();
    if ((bounds.size.width > 0 && bounds.size.height > 0) || dimensions.width <= 0 || dimensions.height <= 0)
        return bounds;
    // For dimensions 200x30, scale 0.5, anchor (0.5, 0.5) and position (100, 20), the size is
    // 100x15 and the rectangle starts at (50, 12.5).
    const GXSize size(dimensions.width * label->getScaleX(), dimensions.height * label->getScaleY());
    const GXPoint& anchor = label->getAnchorPoint();
    const GXPoint& at = label->getPosition();
    return GXRect(at.x - anchor.x * size.width, at.y - anchor.y * size.height, size.width, size.height);
}
} // namespace

void EditBoxController::_prepareBackground()
{
    if (!_background)
        return;
    // The reference in _background keeps the sprite alive while it has no parent.
    _background->removeFromParentAndCleanup(false);
    _background->ignoreAnchorPointForPosition(false);
    _background->setAnchorPoint(GXPoint(0.5f, 0.5f));
}

void EditBoxController::_didLoad()
{
    auto* background = dynamic_cast<GXScale9Sprite*>(_background);
    if (!_rootNode || !background)
        return; // a layout without the drawn field gives no edit box
    _prepareBackground();
    GXEditBox* box = GXEditBox::create(_rootNode->getContentSize(), background);
    // The slot is emptied whether or not a box was made, so a failed load does not hold on to the
    // sprite.
    store(_background, nullptr);
    if (!box)
        return;
    _editBox = box;
    _editBox->ignoreAnchorPointForPosition(true);
    _editBox->setAdjustsForKeyboard(false);
    if (auto* label = dynamic_cast<GXLabelTTF*>(_label)) {
        const GXRect bounds = labelArea(label);
        const GXSize& root = _rootNode->getContentSize();
        // The size part is what the label leaves free of the root, not the label's own size: a
        // 300x40 root with a 260x30 label gives 40x10. A label taller than the root gives height
        // 0.
        _editBox->setTextAreaLayout(GXRect(bounds.origin.x, bounds.origin.y, root.width - bounds.size.width,
                                           std::max(0.0f, root.height - bounds.size.height)));
        _editBox->setTextLabel(label);
        // The label now hides inside the box: the layout's name stands for the field.
        _editBox->setAssignedName(label->getAssignedName());
    }
    store(_label, nullptr);
    _rootNode->addChild(_editBox.get());
}

EditBoxControllerHost::EditBoxControllerHost(GXNode* hostNode) : _hostNode(hostNode)
{
    if (_hostNode)
        _hostNode->retain();
}

EditBoxControllerHost::~EditBoxControllerHost()
{
    // The box is a child under the host node and may outlive the controller, so its delegate is
    // cut first, while the controller can still be asked for the box.
    if (_controller && _controller->getEditBox())
        _controller->getEditBox()->setDelegate(nullptr);
    releaseController();
    if (_hostNode)
        _hostNode->release();
}

void EditBoxControllerHost::releaseController()
{
    if (_controller)
        _controller->release(); // NodeController::release: on the main thread
    _controller = nullptr;
}

void EditBoxControllerHost::createEditBox(GXEditBoxDelegate* delegate, const std::string& text,
                                          const std::string& placeholder)
{
    if (!_hostNode)
        return;
    // The new controller is made before the old one is released, so a failed creation leaves the
    // current one in place.
    GXObjectPtr<EditBoxController> made = createEditBoxController(_hostNode->getContentSize());
    if (!made)
        return;
    releaseController();
    _controller = made.get();
    // The member is a plain pointer, so it needs its own reference: the one in made ends with this
    // function. releaseController gives it back.
    _controller->GXObject::retain();
    if (GXNode* root = _controller->getRootNode())
        _hostNode->addChild(root);
    if (GXEditBox* box = _controller->getEditBox()) {
        box->setDelegate(delegate);
        box->setText(text.c_str());
        box->setPlaceHolder(placeholder.c_str());
    }
}

} // namespace extension
} // namespace gx

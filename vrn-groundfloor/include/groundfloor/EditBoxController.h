#pragma once
// Turns a layout's drawn text field (a background sprite and a label) into a
// working GXEditBox, and hosts one such controller in a node.
//
// Contract:
// - EditBoxController binds "editBoxBackground" and "label" from its own
//   layout, or prefix + "_EditBoxRootNode" / "_EditBoxBackground" /
//   "_EditBoxLabel" from its parent's (bindMembersWithPrefix); setNodes
//   takes the three nodes from a caller. _didLoad makes the edit box of the
//   root's size with the background, lays the text area out from the label
//   (height clamped at 0, width not), adopts the label (the box takes the
//   label's assigned name, so a search by that name finds the field), clears
//   adjustsForKeyboard and adds the box to the root; background and label
//   are then dropped.
// - EditBoxControllerHost::createEditBox asks its factory for a controller
//   of the host node's size, keeps it (releasing a previous one), adds its
//   root to the host node and sets delegate, text and placeholder. The
//   host's destructor clears the delegate and releases the controller.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "gxext/controls/GXEditBox.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXLabelTTF.h"

namespace gx {
namespace extension {

class EditBoxController : public NodeController {
    VRN_DECLARE_DYNCLASS
public:
    EditBoxController() = default;
    ~EditBoxController() override;

    void bindMembersWithPrefix(const std::string& prefix, GXBBindings& parentBindings);
    void setNodes(GXNode* root, GXNode* background, GXNode* label);
    GXEditBox* getEditBox() const { return _editBox.get(); }

protected:
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;
    virtual void _prepareBackground();

    GXNode* _background = nullptr; // retained until _didLoad
    GXNode* _label = nullptr;      // retained until _didLoad
    GXObjectPtr<GXEditBox> _editBox;
};

class EditBoxControllerHost {
public:
    explicit EditBoxControllerHost(GXNode* hostNode);
    virtual ~EditBoxControllerHost();
    EditBoxControllerHost(const EditBoxControllerHost&) = delete;
    EditBoxControllerHost& operator=(const EditBoxControllerHost&) = delete;

    virtual GXObjectPtr<EditBoxController> createEditBoxController(const GXSize& size) = 0;
    void createEditBox(GXEditBoxDelegate* delegate, const std::string& text, const std::string& placeholder);
    EditBoxController* getEditBoxController() const { return _controller; }

private:
    void releaseController();
    GXNode* _hostNode;                        // retained
    EditBoxController* _controller = nullptr; // one reference, released through NodeController::release
};

} // namespace extension
} // namespace gx

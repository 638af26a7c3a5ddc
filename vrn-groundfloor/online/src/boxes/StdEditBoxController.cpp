/*
 * Supplies an edit box with black text, loaded from its own layout and then resized, root and edit
 * box alike, to the size the host is asked for.
 */
#include "onlineui/boxes/StdEditBoxController.h"

namespace gx {
namespace extension {

void StdEditBoxController::_didLoad()
{
    EditBoxController::_didLoad();
    if (_editBox)
        _editBox->setFontColor(gxColor3B{0, 0, 0});
}

GXObjectPtr<EditBoxController> StdEditBoxControllerHost::createEditBoxController(const GXSize& size)
{
    auto controller = GXObjectPtr<EditBoxController>::adopt(new StdEditBoxController());
    controller->load("StdEditBoxController");
    if (GXNode* root = controller->getRootNode())
        root->setContentSize(size);
    if (GXEditBox* box = controller->getEditBox()) {
        box->setContentSize(size);
        box->setPreferredSize(size);
    }
    return controller;
}

} // namespace extension
} // namespace gx

#pragma once
// The standard edit box of the online panels: an EditBoxController loaded
// from the layout "StdEditBoxController" with black text, and the host
// that makes one inside a host node of another layout (sized to the node).
//
// Contract:
// - StdEditBoxControllerHost::createEditBoxController(size) gives a loaded
//   controller whose root and edit box have that content size (and the
//   edit box that preferred size); EditBoxControllerHost::createEditBox
//   then adds it to the host node with delegate, text and placeholder.
// - Main thread only.
#include "groundfloor/EditBoxController.h"

namespace gx {
namespace extension {

class StdEditBoxController : public EditBoxController {
public:
    StdEditBoxController() = default;

protected:
    void _didLoad() override;
};

class StdEditBoxControllerHost : public EditBoxControllerHost {
public:
    using EditBoxControllerHost::EditBoxControllerHost;
    GXObjectPtr<EditBoxController> createEditBoxController(const GXSize& size) override;
};

} // namespace extension
} // namespace gx

#pragma once
// The strip of text a game screen slides into view to say what the game
// expects: a bar ("ModalMessageBarController") or a panel
// ("ModalMessagePanelController"). It loads its layout, sets the text and
// slides its contents in and out; placement and timing are the screen's.
//
// Contract:
// - Main thread only. show on a visible root and hide on a hidden one do
//   nothing (their callbacks are not called).
// - After hide the root has no parent; the controller stays alive until
//   its slide-out has ended.
#include "groundfloor/NodeController.h"

#include <functional>
#include <string>

namespace kvapp {

class ModalMessageController : public gx::extension::NodeController {
public:
    using Callback = std::function<void(ModalMessageController*)>;

    static gx::GXObjectPtr<ModalMessageController> create(bool panel);
    ~ModalMessageController() override;

    void setText(const std::string& text);
    void show(Callback callback);
    void hide(Callback callback);
    gx::GXNode* getContents() const { return _contents; }
    gx::GXNode* getMessageLabel() const { return _messageLabel; }

protected:
    ModalMessageController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    gx::GXNode* _contents = nullptr;
    gx::GXNode* _messageLabel = nullptr;
};

} // namespace kvapp

#pragma once
// Keyboard and gamepad focus of screens and dialogs: the focus controller
// each screen makes at construction, the focus manager of a dialog, and the
// start-up step that puts the focus engine, these factories, the standard
// scroll bars and gamepad input in place.
//
// Contract:
// - ScreenFocusController never owns its screen (held by sentinel). While
//   its screen is on stage the engine's back input (B) runs the screen's
//   onBack; when the screen's enter animation has finished, navigation is
//   active and nothing is focused, the engine focuses the screen's first
//   object.
// - MessageBoxFocusManager keeps the focus inside its dialog while it is
//   shown (trapsFocus): it enters on the button of the answer Return
//   gives (right, else centre), moves stay among the dialog's buttons, A
//   (and Space) presses the focused button (the engine's activation), B
//   answers as Escape does. A dialog that is gone makes every
//   operation do nothing; the manager holds its dialog weakly (the dialog's
//   root owns the manager).
// - installFocusNavigation is idempotent; the engine it makes lives until
//   uninstallFocusNavigation (or exit), and its update runs every frame
//   with the gamepad's step.
// - Main thread only.
#include "gxext/focus/FocusManager.h"

#include "groundfloor/NodeController.h"

#include "gx/GXNode.h"

#include <memory>

namespace gx {
class GXScreen;
namespace extension {

class MessageBoxController;

class ScreenFocusController {
public:
    explicit ScreenFocusController(GXScreen* screen);
    virtual ~ScreenFocusController();
    ScreenFocusController(const ScreenFocusController&) = delete;
    ScreenFocusController& operator=(const ScreenFocusController&) = delete;

    virtual void screenDidEnter();
    virtual void screenDidExit();
    virtual void enterAnimationFinished();
    GXScreen* getScreen() const;

private:
    GXNode::WeakSentinel _screen;
};

class MessageBoxFocusManager : public FocusManager {
public:
    explicit MessageBoxFocusManager(MessageBoxController* box,
                                    FocusEngineInterface* owner = FocusEngineInterface::getInstance());
    ~MessageBoxFocusManager() override;

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& input, GXNode* from) override;
    bool canTakeFocus() override;
    bool handleButtonEvent(const FocusButtonEvent& event) override;
    bool trapsFocus() const override;

    MessageBoxController* getMessageBox() const;

private:
    // Held weakly: the dialog's root node owns this manager.
    GXEnableSentinel<NodeController>::WeakSentinel _box;
};

class FocusEngine;

// Installs the screen and dialog factories and the standard scroll bars at
// once; the focus engine and the gamepad's frame step start with the first
// screen made while the director exists.
void installFocusNavigation();
void uninstallFocusNavigation();
// The engine installFocusNavigation made, or null.
FocusEngine* focusNavigationEngine();

} // namespace extension
} // namespace gx

#pragma once
// A panel laid over a screen (a drop-down menu, a rules or settings panel)
// as the keyboard meets it: while it is open the focus stays among its own
// controls, as in a dialog, and Escape (Backspace, the gamepad's back
// button) closes it. A panel opened later takes the keys first, so Escape
// closes the innermost one; once it has gone the focus goes back to what
// had it before (the focus engine's own rule).
//
// Contract:
// - open(root, close) takes Escape from then on (not while a text field has
//   the keyboard: its keys are its own) and, when the root is a smart
//   layer, makes it a focus trap (announced to the focus engine) showing no
//   ring of its own, whose first control takes the focus at once while
//   keyboard navigation is active (unless focusNow is false: the owner
//   moves the focus in itself). close runs on Escape (once until the
//   panel is opened again), unless the focused control inside takes it as
//   the back button first (a slider being adjusted ends adjusting).
// - closed() ends both (the focus leaves the panel at once, even while it
//   still fades out); the owner calls it when its panel starts going. The
//   destructor calls it too. open on an open panel does nothing.
// - Nothing is owned: the root is held by sentinel. Main thread only.
#include "gxext/focus/FocusManager.h"

#include "gx/GXNode.h"
#include "gx/GXTouchDispatcher.h"

#include <functional>
#include <memory>

namespace gx {
namespace extension {

class PanelFocus : public GXKeypadDelegate {
public:
    PanelFocus() = default;
    ~PanelFocus() override;
    PanelFocus(const PanelFocus&) = delete;
    PanelFocus& operator=(const PanelFocus&) = delete;

    void open(GXNode* root, std::function<void()> close, bool focusNow = true);
    void closed();
    bool isOpen() const { return _state && _state->open; }

    bool keyPressed(GXKeyCode code) override;

    // What the panel's focus manager shares with it.
    struct State {
        bool open = false;
        std::function<void()> close;
        // Runs close once.
        void requestClose();
    };

private:
    std::shared_ptr<State> _state;
    GXNode::WeakSentinel _root;
    bool _keypadRegistered = false;
};

// The focus manager of an open panel: traps the focus while the panel is
// open, enters on its first control, moves among its controls only, and
// takes the back button (B) as Escape.
class PanelFocusManager : public FocusManager {
public:
    explicit PanelFocusManager(std::shared_ptr<PanelFocus::State> state,
                               FocusEngineInterface* owner = FocusEngineInterface::getInstance());

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& input, GXNode* from) override;
    bool canTakeFocus() override;
    bool handleButtonEvent(const FocusButtonEvent& event) override;
    bool trapsFocus() const override;

private:
    std::weak_ptr<PanelFocus::State> _state;
};

} // namespace extension
} // namespace gx

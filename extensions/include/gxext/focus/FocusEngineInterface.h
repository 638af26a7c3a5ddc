#pragma once
// What focus managers ask of the focus engine that moves the focus between
// nodes: whether a node may take the focus, and the focus indicator that
// shows, hides and refreshes the focus on an object. The engine itself lives
// in a later library; it derives from this interface and, by being
// constructed, becomes the instance that new focus managers take as owner.
//
// Contract:
// - getInstance answers the most recently constructed live engine, or null
//   before one exists; an engine being destroyed stops being the instance.
// - canTakeFocus's default is the eligibility test: a FocusableObject that
//   answers isFocusable, with a non-zero content size, passing its hit test
//   when it has one, running, visible on screen, inside `within` (when given),
//   and, when it is a focus container, whose manager answers canTakeFocus.
// - The indicator operations default to doing nothing.
// - isAlive tells a manager whether its owner still exists: nodes (and the
//   managers they own) may be destroyed after the engine.
// - Main thread only.
namespace gx {
class GXNode;
namespace extension {

class FocusableObject;

class FocusEngineInterface {
public:
    static FocusEngineInterface* getInstance();
    // Whether the engine still exists (managers may outlive their owner).
    static bool isAlive(const FocusEngineInterface* engine);

    virtual ~FocusEngineInterface();
    FocusEngineInterface(const FocusEngineInterface&) = delete;
    FocusEngineInterface& operator=(const FocusEngineInterface&) = delete;

    virtual bool canTakeFocus(GXNode* object, GXNode* within);
    virtual void showFocus(FocusableObject*) {}
    virtual void hideFocus(FocusableObject*) {}
    virtual void refreshFocus(FocusableObject*) {}
    // Whether keyboard or gamepad navigation is in use.
    virtual bool isFocusActive() const { return false; }

protected:
    FocusEngineInterface();

private:
    FocusEngineInterface* _previous = nullptr;
};

} // namespace extension
} // namespace gx

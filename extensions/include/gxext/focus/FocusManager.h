#pragma once
// Owns the focus inside one container node: which child has it, how it
// enters, moves, is set and cleared. Focus managers of sliders, scroll and
// table views and of the engine's containers derive from it.
//
// Contract:
// - The manager never owns its container or its focused node: both are
//   held by sentinel and read as null once the node is destroyed.
// - setFocus answers false for the node already focused and for one the
//   owner engine says cannot take the focus (any node, without an engine);
//   otherwise clears the old focus, runs the gained callback, descends into
//   a focus container (when notifying), records the node and shows it.
// - clearFocus clears nested focus from the inside out, hides the
//   indicator, runs the lost callback and forgets the node; it does nothing
//   when the focused node is gone or not a FocusableObject.
// - A FocusableObject that goes away makes its own manager forget its nodes
//   first, so that the manager's destruction never reaches back into it.
// - Main thread only.
#include "gxext/focus/Direction.h"
#include "gxext/focus/FocusEngineInterface.h"

#include "gx/GXNode.h"

#include <cstdint>

namespace gx {
namespace extension {

// Gamepad button codes handed to focus managers.
enum class GamepadButton : std::uint16_t {
    A = 0, // confirm
    B = 1, // back
    X = 2,
    Y = 3,
    LeftShoulder = 4,
    RightShoulder = 5,
    Start = 6,
    LeftTrigger = 12,
    RightTrigger = 13,
    LeftStick = 14,
    RightStick = 15
};

struct FocusButtonEvent {
    std::uint16_t button = 0;
};

// The keys that move a scrolled container to its ends or by a view's height.
enum class PageKey { Home, End, PageUp, PageDown };

class FocusManager {
public:
    explicit FocusManager(FocusEngineInterface* owner = FocusEngineInterface::getInstance());
    virtual ~FocusManager();
    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;

    virtual void enterFocus(const Direction&, GXNode*) {}
    virtual bool moveFocus(const Direction&, GXNode*) { return false; }
    // Tab inside this container: steps to its next object; false leaves it.
    virtual bool focusNextInOrder() { return false; }
    // Shift+Tab inside this container: steps to its previous object.
    virtual bool focusPreviousInOrder() { return false; }
    // The object Shift+Tab comes into this container on (its last in its own
    // order), or null to enter it as any other move does.
    virtual GXNode* lastInOrder() { return nullptr; }
    virtual bool canTakeFocus() { return true; }
    virtual bool handleButtonEvent(const FocusButtonEvent&) { return false; }
    // Home, End, Page Up, Page Down inside this container; false lets them go on.
    virtual bool handlePageKey(PageKey) { return false; }
    virtual void setContainer(GXNode* node);
    virtual void clearFocus();
    // A modal container (a dialog) keeps the focus inside itself while shown.
    virtual bool trapsFocus() const { return false; }

    bool setFocus(GXNode* object, GXNode* from, bool notify, const Direction& direction);
    bool isFocusOnInitialObject() const;
    // Lets go of the container and the focused node without clearing
    // anything: their object is being destroyed and may not be called.
    void forgetNodes();

    // The owner engine, or null once it no longer exists.
    FocusEngineInterface* getOwner() const { return FocusEngineInterface::isAlive(_owner) ? _owner : nullptr; }
    GXNode* getContainer() const { return _container ? _container->object : nullptr; }
    GXNode* getFocused() const { return _focused ? _focused->object : nullptr; }

private:
    void clearFocusHere();

    FocusEngineInterface* _owner;
    GXNode::WeakSentinel _container;
    GXNode::WeakSentinel _focused;
};

} // namespace extension
} // namespace gx

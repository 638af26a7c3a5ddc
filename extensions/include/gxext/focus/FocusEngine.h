#pragma once
// The focus engine: moves a focus highlight between focusable nodes of the
// running scene with the arrow keys or a gamepad, confirms with Return or A
// and goes back with Escape or B.
//
// Contract:
// - Constructing an engine makes it the instance focus managers take as
//   owner (no global setter); it listens to the keypad dispatcher of the
//   shared director while it lives.
// - Navigation is inactive until the first directional input; that input
//   only activates it and focuses the first focusable object of the root.
// - A move asks the focused containers' managers from the inside out; when
//   none takes it, the next object in that direction is searched under the
//   root with the current searching strategy and focused.
// - A focus container whose manager takes no focus now keeps its objects out
//   of every search, and a node is never focused inside it.
// - A focus lost (its object went away or was hidden, or a dialog came over
//   it) comes back at the next input, or at update: a dialog
//   shown takes it; else it goes back to what had it before the dialog that
//   went, else to the object nearest the lost one (ahead of it for an
//   arrow), else to the first object; never to an object that takes no
//   lost focus (a control whose press cannot be undone, FocusableObject). A focused control that is disabled
//   for a while, or inside a container that offers nothing for a while (the
//   map during an animation), keeps the focus; Tab goes on from its place.
// - While a container whose manager traps the focus (a dialog) is shown,
//   the first input and every move start inside the topmost such container:
//   the newest shown of those announced with addTrap. Such a container takes
//   the keys even while the screen's interaction is off (its animations
//   play), and Return or Escape on a focus still left behind it brings the
//   focus into it and presses nothing.
// - Tab lets the focused containers step through their own objects (from
//   the inside out), else moves to the next focusable object in tree order,
//   wrapping; Shift+Tab does the same backwards, coming into a container on
//   its last object when its manager names one (lastInOrder).
// - Return and Space (not while a text field takes typed text) confirm
//   once navigation is active: confirm offers button 0 to the managers from
//   the inside out, else activates the innermost focused object once; back
//   offers button 1, else runs the back handler. offerButton only offers
//   the button (once navigation is active) and says whether one took it;
//   offerBackWithin offers button 1 only while the focused node lies in the
//   given subtree (a window's own back key: an adjusted slider ends first).
// - Home, End, Page Up and Page Down go to the focused containers' managers
//   from the inside out (a scrolled page moves to its ends or by a view);
//   when none takes them they are left to other key handlers.
// - Showing and hiding the focus runs every handler whose flag bit the
//   object carries, in the order of their bits. The engine brings the pulse
//   (around the scale the object had when it took the focus, given back when
//   it loses it) and the focus ring (FocusRing.h) in the object's two focus
//   highlight colours; handlers for particular controls are added with
//   addHandler by whoever sets the engine up.
// - Every node is held through sentinels: a focused node that goes away is
//   simply no longer focused.
// - While a text field takes the keyboard (setKeyboardCaptured), keys do
//   nothing here.
// - Main thread only.
#include "gxext/focus/FocusEngineInterface.h"
#include "gxext/focus/FocusManager.h"
#include "gxext/focus/FocusRing.h"
#include "gxext/focus/FocusableObject.h"

#include "gx/GXGeometry.h"
#include "gx/GXNode.h"
#include "gx/GXTouchDispatcher.h"

#include <functional>
#include <memory>
#include <vector>

namespace gx {
namespace extension {

// How a search picks an object without a starting one.
struct SearchingStrategy {
    enum Kind { FirstFocusableChild, ClosestPosition };
    Kind kind = FirstFocusableChild;
    GXPoint point; // ClosestPosition, in the root's space

    static SearchingStrategy firstFocusableChild() { return {}; }
    static SearchingStrategy closestPosition(const GXPoint& p) { return {ClosestPosition, p}; }
};

// One focus search under a root (the running scene when none is set).
class FocusSearch {
public:
    explicit FocusSearch(FocusEngineInterface* engine = FocusEngineInterface::getInstance());
    void setRoot(GXNode* root);
    GXNode* getRoot() const;
    // The first eligible object by the strategy, or null.
    GXNode* findFirst(const SearchingStrategy& strategy) const;
    // The eligible object nearest to `from` in the direction, or null.
    GXNode* findNext(GXNode* from, Direction::Code direction) const;
    // All eligible objects under the root, in tree order.
    std::vector<GXNode*> candidates() const;
    // Of the given objects, the one nearest to `from` ahead in the direction
    // (within 45 degrees; `from`, its ancestors and descendants left out), or null.
    static GXNode* nearestAhead(GXNode* from, const std::vector<GXNode*>& among, Direction::Code direction);
    // Whether a comes before b in tree order (an ancestor before its descendants).
    static bool precedes(GXNode* a, GXNode* b);

private:
    void collect(GXNode* node, std::vector<GXNode*>& out) const;
    FocusEngineInterface* _engine;
    GXNode::WeakSentinel _root;
};

// Acts on a focused object whose focus handler flags carry its bit.
class FocusHandler {
public:
    explicit FocusHandler(unsigned char flag) : _flag(flag) {}
    virtual ~FocusHandler() = default;
    unsigned char flag() const { return _flag; }
    bool appliesTo(FocusableObject* object) const { return object && object->hasFocusHandlerFlag(_flag); }
    virtual void show(FocusableObject*) {}
    virtual void hide(FocusableObject*) {}
    virtual void refresh(FocusableObject* object)
    {
        hide(object);
        show(object);
    }

private:
    unsigned char _flag;
};

// Bit 1: a slow scale pulse while focused, up to 5 % above the scale the
// node had when it took the focus; hide puts that scale back exactly.
class PulseFocusHandler : public FocusHandler {
public:
    PulseFocusHandler() : FocusHandler(FocusableObject::Pulse) {}
    void show(FocusableObject* object) override;
    void hide(FocusableObject* object) override;
    static constexpr int kActionTag = 0x7F0C05;
};

// Bit 16: the focus ring around the object's box, its outer band in the
// object's first focus highlight colour and its inner line in the second.
class DefaultFocusHandler : public FocusHandler {
public:
    DefaultFocusHandler() : FocusHandler(FocusableObject::Highlight) {}
    void show(FocusableObject* object) override;
    void hide(FocusableObject* object) override;
    static constexpr int kIndicatorTag = FocusRing::kDefaultTag;
};

class FocusEngine : public FocusEngineInterface, public GXKeypadDelegate {
public:
    FocusEngine();
    ~FocusEngine() override;

    // The process-wide engine, or null (the most recently constructed one).
    static FocusEngine* getInstance();
    static bool isFocusActiveNow();

    bool isFocusActive() const override { return _active; }
    void showFocus(FocusableObject* object) override;
    void hideFocus(FocusableObject* object) override;
    void refreshFocus(FocusableObject* object) override;
    // Adds a handler after those of lower or equal flag bits.
    void addHandler(std::unique_ptr<FocusHandler> handler);

    // Input, from the keyboard, the gamepad or a caller.
    void onDirectionalInput(const Direction& direction);
    void onButton(std::uint16_t button);
    bool offerButton(std::uint16_t button);
    bool offerBackWithin(const GXNode* root);
    bool onPageKey(PageKey key);
    void confirm() { onButton(0); }
    void back() { onButton(1); }

    // The manager of the root (the running scene unless set).
    void setRootNode(GXNode* root);
    GXNode* getRootNode() const;
    std::shared_ptr<FocusManager> getRootManager();
    // The innermost focused node, or null.
    GXNode* getFocusedNode();
    // Drops every focus reference (a new screen entered the stage).
    void dropFocus();
    // Clears the manager's focus and chooses the focused object again.
    void refocus(FocusManager* manager);
    // The nearest focus container above the node, below root (null: any); null when none.
    static GXNode* nearestContainer(GXNode* node, GXNode* root);
    // Focuses a node, its containers taking the focus on the way.
    bool focusNode(GXNode* node) { return focusObject(node, Direction::none()); }
    // Tab: the next eligible object in tree order after the focused one;
    // Shift+Tab: the one before it.
    void focusNextInOrder();
    void focusPreviousInOrder();

    void setSearchingStrategy(const SearchingStrategy& s) { _strategy = s; }
    const SearchingStrategy& getSearchingStrategy() const { return _strategy; }
    void setBackHandler(std::function<void()> handler) { _backHandler = std::move(handler); }
    void setUserInteractionEnabled(bool enabled) { _interactionEnabled = enabled; }
    bool isUserInteractionEnabled() const { return _interactionEnabled; }
    // A text field has the keyboard: keys are its own.
    static void setKeyboardCaptured(bool captured);
    static bool isKeyboardCaptured();

    // GXKeypadDelegate
    bool keyPressed(GXKeyCode code) override;

    // Once a frame while navigation is active, so that the focus never
    // rests on nothing: a focused object that went away or was hidden hands
    // the focus back to the object focused before the dialog
    // or panel that went, else to the object nearest it; a dialog or panel
    // shown over the focus takes it; with nothing focused the first object
    // of the root is. Whoever drives the frames calls it.
    void update();
    // Takes a focus inside the container (a map with nothing left to act on
    // for a while) to the object nearest it outside.
    void leave(GXNode* container);
    // A dialog or panel whose manager may keep the focus inside it (trapsFocus):
    // the topmost trap is the newest of these shown, for as long as it lives.
    // Whoever shows one announces it.
    void addTrap(GXNode* container);
    // Whether such a dialog or panel is shown now.
    bool isTrapShown() { return topmostTrap() != nullptr; }

private:
    struct TrapReturn {
        GXNode::WeakSentinel trap, to;
    };
    std::vector<FocusManager*> managerChain();
    void focusFirst();
    GXNode* topmostTrap();
    bool takesInput();
    GXNode* trapOf(GXNode* node);
    bool refuses(GXNode* container);
    bool insideRefusing(GXNode* node);
    bool stillFocusable(GXNode* node);
    bool stillShown(GXNode* node);
    bool isAnnouncedTrap(GXNode* node) const;
    bool focusIsLost();
    bool startOrRecover(Direction::Code direction);
    void recoverFocus(Direction::Code direction);
    GXNode* nearestTo(const GXPoint& point, GXNode* within, Direction::Code direction);
    void noteTrapEntry(GXNode* node);
    void notePosition(GXNode* focused);
    bool focusObject(GXNode* node, const Direction& direction);
    void stepInOrder(bool forward);

    bool _active = false;
    bool _interactionEnabled = true;
    bool _listening = false;
    GXNode::WeakSentinel _root;
    GXNode::WeakSentinel _rootManagerNode;
    std::shared_ptr<FocusManager> _rootManager;
    SearchingStrategy _strategy;
    std::function<void()> _backHandler;
    std::vector<std::unique_ptr<FocusHandler>> _handlers;
    std::vector<TrapReturn> _returns;
    std::vector<GXNode::WeakSentinel> _traps;
    GXNode::WeakSentinel _lastFocused;
    GXPoint _lastPosition;
    bool _hasLastPosition = false;
    static constexpr int kIdleFrames = 5;
    int _idleFrames = 0;
};

} // namespace extension
} // namespace gx

#include "groundfloor/PanelFocus.h"

#include "FocusTrap.h"

#include "groundfloor/GXSmartLayer.h"

#include "gxext/focus/FocusEngine.h"

#include "gx/GXDirector.h"

namespace gx {
namespace extension {

void PanelFocus::State::requestClose()
{
    if (!open || !close)
        return;
    // The panel may go with its close: the call runs on a copy.
    auto run = close;
    close = nullptr;
    run();
}

PanelFocus::~PanelFocus() { closed(); }

void PanelFocus::open(GXNode* root, std::function<void()> close, bool focusNow)
{
    if (isOpen() || !root)
        return;
    _state = std::make_shared<State>();
    _state->open = true;
    _state->close = std::move(close);
    _root = root->sharedSentinel();
    if (auto* layer = dynamic_cast<GXSmartLayer*>(root)) {
        layer->setFocusType(FocusableObject::alwaysFocusable);
        layer->setFocusHandlerFlags(FocusableObject::NoHandler); // its controls show the focus
        std::shared_ptr<State> state = _state;
        layer->setFocusManagerFactory(
            [layer, state] { layer->setFocusManager(std::make_shared<PanelFocusManager>(state)); });
        layer->setFocusManager(nullptr);
        FocusEngine* engine = FocusEngine::getInstance();
        if (engine)
            engine->addTrap(root);
        if (engine && engine->isFocusActive() && focusNow)
            engine->focusNode(root);
    }
    if (GXDirector::hasSharedInstance() && !_keypadRegistered) {
        addKeypadDelegate();
        _keypadRegistered = true;
    }
}

void PanelFocus::closed()
{
    // A closed panel's manager refuses the focus: the engine takes it back
    // to what had it before, while the panel still fades out.
    if (_state) {
        _state->open = false;
        _state->close = nullptr;
    }
    _root.reset();
    if (_keypadRegistered && GXDirector::hasSharedInstance())
        removeKeypadDelegate();
    _keypadRegistered = false;
}

bool PanelFocus::keyPressed(GXKeyCode code)
{
    // A text field that has the keyboard is innermost: its keys are its own.
    if (code != 5 || !isOpen() || FocusEngine::isKeyboardCaptured())
        return false;
    // The focused control takes it first (a slider being adjusted ends that); else the panel's own manager closes.
    if (FocusEngine* engine = FocusEngine::getInstance();
        engine && engine->offerBackWithin(_root ? _root->object : nullptr))
        return true;
    std::shared_ptr<State> state = _state;
    state->requestClose();
    return true;
}

// --- the panel's focus manager ------------------------------------------------

PanelFocusManager::PanelFocusManager(std::shared_ptr<PanelFocus::State> state, FocusEngineInterface* owner)
    : FocusManager(owner), _state(state)
{}

bool PanelFocusManager::trapsFocus() const
{
    auto state = _state.lock();
    return state && state->open && getContainer();
}

bool PanelFocusManager::canTakeFocus()
{
    if (!trapsFocus())
        return false;
    FocusSearch search(getOwner());
    search.setRoot(getContainer());
    return search.findFirst(SearchingStrategy::firstFocusableChild()) != nullptr;
}

void PanelFocusManager::enterFocus(const Direction&, GXNode* from)
{
    FocusSearch search(getOwner());
    search.setRoot(getContainer());
    setFocus(search.findFirst(SearchingStrategy::firstFocusableChild()), from, true, Direction::none());
}

bool PanelFocusManager::moveFocus(const Direction& input, GXNode* from)
{
    return moveFocusWithin(*this, input, from); // the focus never leaves an open panel
}

bool PanelFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    auto state = _state.lock();
    if (!trapsFocus() || event.button != static_cast<std::uint16_t>(GamepadButton::B))
        return false;
    state->requestClose();
    return true;
}

} // namespace extension
} // namespace gx

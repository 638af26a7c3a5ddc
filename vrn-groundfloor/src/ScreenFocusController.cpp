#include "groundfloor/ScreenFocusController.h"

#include "FocusTrap.h"

#include "groundfloor/GXNativeSmartLayer.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/MessageBoxController.h"
#include "groundfloor/StdScrollBar.h"

#include "gxext/controls/ControlFocusHandlers.h"
#include "gxext/controls/GXControl.h"
#include "gxext/focus/FocusEngine.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/focus/GameControllerManager.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"

namespace gx {
namespace extension {

// --- screen ---------------------------------------------------------------

ScreenFocusController::ScreenFocusController(GXScreen* screen) : _screen(screen ? screen->sharedSentinel() : nullptr) {}

ScreenFocusController::~ScreenFocusController() { screenDidExit(); }

GXScreen* ScreenFocusController::getScreen() const
{
    return _screen ? static_cast<GXScreen*>(const_cast<GXNode*>(_screen->object)) : nullptr;
}

void ScreenFocusController::screenDidEnter()
{
    FocusEngine* engine = FocusEngine::getInstance();
    if (!engine)
        return;
    GXNode::WeakSentinel screen = _screen;
    engine->setBackHandler([screen] {
        if (screen && screen->object)
            static_cast<GXScreen*>(const_cast<GXNode*>(screen->object))->onBack();
    });
}

void ScreenFocusController::screenDidExit()
{
    // Only this screen's back handler is taken away; the next screen has set its own.
    FocusEngine* engine = FocusEngine::getInstance();
    if (engine && engine->getRootNode() == getScreen())
        engine->setBackHandler(nullptr);
}

void ScreenFocusController::enterAnimationFinished()
{
    // A focus the player moved while the screen came in stays where it is.
    FocusEngine* engine = FocusEngine::getInstance();
    if (engine && engine->isFocusActive() && engine->getRootNode() == getScreen() && !engine->getFocusedNode())
        engine->refocus(engine->getRootManager().get());
}

// --- dialog ---------------------------------------------------------------

MessageBoxFocusManager::MessageBoxFocusManager(MessageBoxController* box, FocusEngineInterface* owner)
    : FocusManager(owner), _box(box ? box->sharedSentinel() : nullptr)
{}

MessageBoxFocusManager::~MessageBoxFocusManager() = default;

MessageBoxController* MessageBoxFocusManager::getMessageBox() const
{
    if (!_box || !_box->object)
        return nullptr;
    return static_cast<MessageBoxController*>(const_cast<NodeController*>(_box->object));
}

bool MessageBoxFocusManager::trapsFocus() const
{
    MessageBoxController* box = getMessageBox();
    return box && box->isShown() && getContainer();
}

bool MessageBoxFocusManager::canTakeFocus()
{
    if (!trapsFocus())
        return false;
    FocusSearch search(getOwner());
    search.setRoot(getContainer());
    return search.findFirst(SearchingStrategy::firstFocusableChild()) != nullptr;
}

void MessageBoxFocusManager::enterFocus(const Direction&, GXNode* from)
{
    if (!getContainer())
        return;
    // The button of the answer Return gives takes it first, as on the desktop.
    if (MessageBoxController* box = getMessageBox())
        for (GXNode* button :
             {static_cast<GXNode*>(box->getRightButton()), static_cast<GXNode*>(box->getCenterButton())})
            if (button && setFocus(button, from, true, Direction::none()))
                return;
    FocusSearch search(getOwner());
    search.setRoot(getContainer());
    setFocus(search.findFirst(SearchingStrategy::firstFocusableChild()), from, true, Direction::none());
}

bool MessageBoxFocusManager::moveFocus(const Direction& input, GXNode* from)
{
    return moveFocusWithin(*this, input, from); // the focus never leaves a shown dialog
}

bool MessageBoxFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    MessageBoxController* box = getMessageBox();
    if (!trapsFocus() || event.button != static_cast<std::uint16_t>(GamepadButton::B))
        return false;
    GXObjectPtr<MessageBoxController> keep(box);
    box->back();
    return true;
}

// --- start-up -------------------------------------------------------------

namespace {
struct Installed {
    bool started = false;
    std::unique_ptr<FocusEngine> engine;
    GXObjectPtr<Updater> gamepadUpdater;
    GXObjectPtr<StdScrollBarFactory> scrollBars;
};
std::unique_ptr<Installed>& installed()
{
    static std::unique_ptr<Installed> state;
    return state;
}
} // namespace

// The engine and the gamepad's frame step need the director: made with the first screen.
void startFocusRuntime(Installed& state)
{
    if (state.started || !GXDirector::hasSharedInstance())
        return;
    state.started = true;
    if (!FocusEngine::getInstance()) {
        state.engine = std::make_unique<FocusEngine>();
        addControlFocusHandlers(*state.engine);
    }
    GameControllerManager& pads = GameControllerManager::getInstance();
    if (pads.discovererCount() == 0)
        pads.createDefaultGamepadDiscoverer();
    pads.installFocusEngineInput();
    state.gamepadUpdater = Updater::create([] {
        GameControllerManager::getInstance().update(1.0f / 60);
        if (FocusEngine* engine = FocusEngine::getInstance())
            engine->update();
    });
    GXDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(state.gamepadUpdater.get(), 0, false);
}

void installFocusNavigation()
{
    if (installed())
        return;
    installed() = std::make_unique<Installed>();
    GXScreen::setFocusControllerFactory([](GXScreen* screen) {
        if (installed())
            startFocusRuntime(*installed());
        return std::make_shared<ScreenFocusController>(screen);
    });
    MessageBoxController::setFocusManagerFactory(
        [](MessageBoxController* box) { return std::make_shared<MessageBoxFocusManager>(box); });
    installed()->scrollBars = GXObjectPtr<StdScrollBarFactory>::adopt(new StdScrollBarFactory());
    GXScrollView::setDefaultScrollBarFactory(installed()->scrollBars.get());
}

void uninstallFocusNavigation()
{
    if (!installed())
        return;
    if (installed()->started) {
        if (GXDirector::hasSharedInstance())
            GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(installed()->gamepadUpdater.get());
        GameControllerManager::getInstance().onButton = nullptr;
        GameControllerManager::getInstance().onDirection = nullptr;
    }
    if (GXScrollView::getDefaultScrollBarFactory() == installed()->scrollBars.get())
        GXScrollView::setDefaultScrollBarFactory(nullptr);
    GXScreen::setFocusControllerFactory(nullptr);
    MessageBoxController::setFocusManagerFactory(nullptr);
    installed().reset();
}

FocusEngine* focusNavigationEngine() { return installed() ? installed()->engine.get() : nullptr; }

} // namespace extension
} // namespace gx

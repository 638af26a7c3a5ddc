/*
 * Runs the in-game drop-down menu, which slides out from the button that opened it and back again
 * on closing. Showing it stores the host, and the rules, settings and info panels opened from the
 * menu are built with that host. The menu keeps one pointer per panel, which blocks a second copy
 * while the first is open and is cleared by the panel's close callback. Those callbacks reach the
 * menu through its sentinel, so they do nothing once it is gone.
 */
#include "kvingame/panels/InGameMenuController.h"

#include "groundfloor/GXScreen.h"
#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

#include <algorithm>

namespace kvapp {

namespace {
constexpr float kSlideSeconds = 0.25f;

// Without a callback the eased move is returned alone; otherwise a sequence calls done after the
// move has ended.
gx::GXAction* slide(const gx::GXPoint& to, std::function<void()> done)
{
    auto* move = gx::GXEaseInOut::create(gx::GXMoveTo::create(kSlideSeconds, to), 2.0f);
    if (!done)
        return move;
    return gx::GXSequence::createWithTwoActions(move, gx::GXCallLambda::create(std::move(done)));
}
} // namespace

gx::GXObjectPtr<InGameMenuController> InGameMenuController::create(gx::GXObject* presenceManager)
{
    auto menu = gx::GXObjectPtr<InGameMenuController>::adopt(new InGameMenuController());
    // The presence manager also picks the layout: with one the online menu is loaded, without one
    // the plain menu. showGameInfo passes it on later.
    menu->_presenceManager = presenceManager;
    menu->load(presenceManager ? "InGameOnlineMenuController" : "InGameMenuController");
    return menu;
}

// The open panels go first. A menu destroyed while it is shown does not call its close callback.
InGameMenuController::~InGameMenuController()
{
    _rulesPanel = nullptr;
    _settingsPanel = nullptr;
    _infoPanel = nullptr;
    _onClose = nullptr;
    for (gx::GXNode* node : {_closeButton, _rulesButton, _settingsButton, _quitButton, _gameInfoButton})
        if (node)
            node->release();
}

void InGameMenuController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("closeButton", &_closeButton);
    members->addMember("rulesButton", &_rulesButton);
    members->addMember("settingsButton", &_settingsButton);
    members->addMember("quitButton", &_quitButton);
    members->addMember("gameInfoButton", &_gameInfoButton);
    // These names are the ones the layout's buttons refer to, so they must change together with
    // the layout.
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("close", gxcontrol_selector(InGameMenuController::close));
    selectors->addSelector("quit", gxcontrol_selector(InGameMenuController::quit));
    selectors->addSelector("showCompendium", gxcontrol_selector(InGameMenuController::showCompendium));
    selectors->addSelector("showSettings", gxcontrol_selector(InGameMenuController::showSettings));
    selectors->addSelector("showGameInfo", gxcontrol_selector(InGameMenuController::showGameInfo));
}

void InGameMenuController::_didLoad()
{
    NodeController::_didLoad();
    nameRoot("inGameMenu");
    // A button that the loaded layout lacks needs no test, since localizeButtonTitle ignores null.
    localizeButtonTitle(_closeButton, "InGameMenu_Close");
    localizeButtonTitle(_rulesButton, "InGameMenu_Rules");
    localizeButtonTitle(_settingsButton, "InGameMenu_Settings");
    localizeButtonTitle(_quitButton, "InGameMenu_Quit");
    localizeButtonTitle(_gameInfoButton, "InGameMenu_GameInfo");
}

namespace {
constexpr int kShownZOrder = 1000;

// Above every sibling, whatever a picker or dock raised itself to.
int topmostZOrder(gx::GXNode* parent)
{
    // Siblings at 5 and 20 give 1000, the minimum; a sibling at 1200 gives 1201.
    int z = kShownZOrder;
    if (gx::GXArray* children = parent->getChildren())
        for (gx::GXObject* child : *children)
            z = std::max(z, static_cast<gx::GXNode*>(child)->getZOrder() + 1);
    return z;
}
} // namespace

void InGameMenuController::showFrom(GameScreen& screen, gx::GXNode* anchor)
{
    show(panelHostOf(screen), anchor, nullptr);
}

void InGameMenuController::show(const InGamePanelHost& host, gx::GXNode* anchor, CloseCallback onClose)
{
    gx::GXNode* root = getRootNode();
    gx::GXNode* parent = anchor ? anchor->getParent() : nullptr;
    // The close button is required, because the menu's position is worked out from it.
    if (_isShown || !root || !parent || !_closeButton)
        return;
    _isShown = true;
    _host = host;
    _onClose = std::move(onClose);
    // The root starts at the parent's origin, so that the offset measured below is the whole way
    // it has to move.
    root->ignoreAnchorPointForPosition(true);
    root->setPosition(gx::GXPoint(0, 0));
    // A drop-down covers every sibling of its button (docks and pickers are raised too).
    parent->addChild(root, topmostZOrder(parent));
    // The close button's centre lands on the anchor's centre.
    const gx::GXPoint buttonCentre =
        parent->convertToNodeSpace(_closeButton->getParent()->convertToWorldSpace(_closeButton->center()));
    // The root must already be a child of parent, or the conversion through world space would miss
    // the parent's transform. With the anchor's centre at (900, 600) and the button's at (50, 40),
    // the root goes to (850, 560).
    const gx::GXPoint anchorCentre = anchor->center();
    _shownPosition = root->getPosition() + (anchorCentre - buttonCentre);
    root->setPosition(_shownPosition);
    _onShow();
    _keys.open(root, [this] { close(); });
    // Top edges meet at the end of the slide: a parent 640 high and a menu 400 high give y = 240.
    const float top = parent->getContentSize().height - root->getContentSize().height;
    // From a button near an edge (the top right corner) the menu slides in sideways too, whole.
    const float room = parent->getContentSize().width - root->getContentSize().width;
    // A parent 1024 wide and a menu 300 wide leave room for 724, so a start at x = 850 slides to
    // 724. A menu wider than its parent gives a negative room and ends at 0.
    const float left = std::max(0.0f, std::min(_shownPosition.x, room));
    root->runAction(slide(gx::GXPoint(left, top), nullptr));
}

void InGameMenuController::close(gx::GXObject*, unsigned int)
{
    gx::GXNode* root = getRootNode();
    if (!_isShown || !root)
        return;
    _keys.closed();
    // Closing may come during the slide-in, and two moves at once would both set the position.
    root->stopAllActions();
    gx::GXObjectPtr<InGameMenuController> self(this);
    // The way back ends at _shownPosition, where the close button covers the anchor again. self
    // keeps the menu alive through the removal and the callback.
    root->runAction(slide(_shownPosition, [self] {
        // Cleared just when the slide has ended, so show is refused while the menu is still moving
        // out.
        self->_isShown = false;
        self->getRootNode()->removeFromParentAndCleanup(true);
        auto onClose = self->_onClose;
        if (onClose)
            onClose(self.get());
    }));
}

void InGameMenuController::quit(gx::GXObject*, unsigned int)
{
    if (_host.screen)
        _host.screen->back();
}

void InGameMenuController::showCompendium(gx::GXObject*, unsigned int)
{
    // _rulesPanel is set from creation until the close callback, so further taps in that time do
    // nothing.
    if (_rulesPanel)
        return;
    // Weak: a menu that goes with its screen must free its open panels.
    auto menu = sharedSentinel();
    _rulesPanel = InGameRulesController::create(_host);
    _rulesPanel->showPage(
        [menu](InGameRulesController*) {
            if (menu->object)
                static_cast<InGameMenuController*>(menu->object)->_rulesPanel = nullptr;
        },
        RulesController::kRules);
}

void InGameMenuController::showSettings(gx::GXObject*, unsigned int)
{
    if (_settingsPanel)
        return;
    auto menu = sharedSentinel();
    _settingsPanel = InGameSettingsController::create(_host);
    // The panel passed to the callback is not needed, since the menu has at most one settings
    // panel at a time.
    _settingsPanel->show([menu](InGameSettingsController*) {
        if (menu->object)
            static_cast<InGameMenuController*>(menu->object)->_settingsPanel = nullptr;
    });
}

void InGameMenuController::showGameInfo(gx::GXObject*, unsigned int)
{
    if (_infoPanel)
        return;
    auto menu = sharedSentinel();
    // The presence manager may be null here; the info panel hands it on to its details view.
    _infoPanel = InGameInfoController::create(_host, _presenceManager.get());
    _infoPanel->show([menu](InGameInfoController*) {
        if (menu->object)
            static_cast<InGameMenuController*>(menu->object)->_infoPanel = nullptr;
    });
}

} // namespace kvapp

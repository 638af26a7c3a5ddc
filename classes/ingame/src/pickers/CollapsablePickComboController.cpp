// The pickers' placements: the drawers from the left and top edges, and the
// permanent column of the standard screen.
#include "kvingame/pickers/PickComboController.h"

#include "pieces/DockArt.h"
#include "kvingame/panels/ComboDetailsController.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/map/GameMap.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXPropertyActions.h"

#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <memory>

namespace kvapp {

namespace {

// The drawer sound's length is the slide's; 0.3 s when it reports none.
float soundDuration(const std::string& name)
{
    const float d = VRN::SoundManager::getInstance()->play(name, VRN::SoundManager::kDefaultCategory, false, false);
    return d > 0 ? d : 0.3f;
}

// Takes ownership of a fresh picker, loads its layout and names its root. The root carries the
// layout's name, except that PickComboController becomes HorizontalPickComboController.
template <class T>
gx::GXObjectPtr<T> loaded(T* raw, const char* layout)
{
    auto picker = gx::GXObjectPtr<T>::adopt(raw);
    picker->load(layout);
    picker->getRootNode()->setAssignedName(
        layout == std::string("PickComboController") ? "HorizontalPickComboController" : layout);
    return picker;
}

} // namespace

// ---------------------------------------------------------------- drawers

CollapsablePickComboController::~CollapsablePickComboController()
{
    if (_handleContainer)
        _handleContainer->release();
}

void CollapsablePickComboController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    PickComboController::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("handleContainer", &_handleContainer);
}

// The root is only the drawer's origin (its layout's size is kept for the
// fitting): a closed drawer covers nothing beyond its handle.
void CollapsablePickComboController::_didLoad()
{
    PickComboController::_didLoad();
    // _fitIntoRoom works with _layoutSize, so zeroing the root's own size does not disturb the
    // scale.
    _rootNode->setContentSize(gx::GXSize(0, 0));
}

void CollapsablePickComboController::_showContents(bool shown)
{
    // While the map is shown, the visibility of the contents is left as it is.
    if (_contents && !_mapShown)
        _contents->setVisible(shown);
}

std::vector<gx::GXNode*> CollapsablePickComboController::_panelNodes()
{
    std::vector<gx::GXNode*> nodes = PickComboController::_panelNodes();
    nodes.push_back(_handleContainer);
    return nodes;
}

void CollapsablePickComboController::attachToScreen(GameScreen* screen)
{
    _screen = screen;
    _expanded = false;
    if (!screen || !screen->getContentsNode())
        return;
    screen->getContentsNode()->addChild(_rootNode, kDrawerZOrder);
    // The scale comes first, because it changes where the handle lies and so the collapsed
    // position worked out from it. The contents are hidden afterwards, as the drawer starts
    // closed.
    _fitIntoRoom();
    _collapsedPosition = getCollapsedPosition();
    _rootNode->setPosition(_collapsedPosition);
    _showContents(false);
    updateCloseButtons();
}

void CollapsablePickComboController::_fitIntoRoom()
{
    // A window smaller than the drawer gets the drawer shrunk to fit, whole.
    const gx::GXSize room = _screen->getContentsNode()->getContentSize();
    // The smaller of the two ratios wins, and 1 is the upper limit, so a drawer is never enlarged.
    // A layout of 1000 by 600 in a room of 800 by 600 gives 0.8 and 1.0, hence a scale of 0.8. A
    // size of zero on either side leaves the scale alone and avoids a division by zero.
    const gx::GXSize own = _layoutSize;
    if (own.width > 0 && own.height > 0 && room.width > 0 && room.height > 0)
        _rootNode->setScale(std::min(1.0f, std::min(room.width / own.width, room.height / own.height)));
}

// The handle keeps its edge of a resized window (the first layout pass of
// the screen comes after the drawer was attached, too).
bool CollapsablePickComboController::followScreenSize()
{
    // True means that nothing is left to do, which also holds for a picker that is not in this
    // screen's contents.
    if (!_screen || !_screen->getContentsNode() || _rootNode->getParent() != _screen->getContentsNode())
        return true;
    // A position set during a slide would be overwritten by the running move, so false reports
    // that the resize is still to be followed.
    if (_rootNode->numberOfRunningActions() > 0)
        return false;
    // Same order as in attachToScreen: scale, collapsed position, then the root.
    // getExpandedPosition reads the collapsed position just stored, so an open drawer needs it
    // fresh as well.
    _fitIntoRoom();
    _collapsedPosition = getCollapsedPosition();
    _rootNode->setPosition(_expanded ? getExpandedPosition() : _collapsedPosition);
    return true;
}

void CollapsablePickComboController::openAnimated(const gx::AnimationPtr& animation)
{
    _expanded = true;
    _rootNode->stopAllActions();
    _showContents(true);
    if (_screen)
        _screen->setUserInteractionEnabled(false);
    gx::GXObjectPtr<CollapsablePickComboController> self(this);
    // The end step holds the animation and finishes it only after onOpened, so what waits for the
    // animation finds the drawer fully open.
    gx::AnimationPtr held = animation;
    _rootNode->runAction(
        gx::GXSequence::createWithTwoActions(gx::GXMoveTo::create(soundDuration("DrawerOpen"), getExpandedPosition()),
                                             gx::GXCallLambda::create([self, held] {
                                                 self->onOpened();
                                                 held->finish();
                                             })));
}

void CollapsablePickComboController::showInspectionPanel()
{
    if (!_comboInspectionPanel || _comboInspectionPanel->isVisible())
        return;
    gx::GXObjectPtr<CollapsablePickComboController> self(this);
    _comboInspectionPanel->setVisible(true); // at once: a second selection must not queue a second slide
    _queue(gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            gx::GXNode* panel = self->_comboInspectionPanel;
            self->updateMapButtons();
            const gx::GXPoint home = self->_inspectionPanelPosition;
            // The slide starts one panel width left of the home position: with home at x 20 and a
            // width of 300 it runs from -280 to 20.
            panel->setPosition(gx::GXPoint(home.x - panel->boundingBox().size.width, home.y));
            gx::AnimationPtr held = animation;
            panel->runAction(gx::GXSequence::createWithTwoActions(
                gx::GXMoveTo::create(soundDuration("DrawerOpen"), home), gx::GXCallLambda::create([self, held] {
                    if (self->_comboDetailsController)
                        self->_comboDetailsController->setWebViewsVisible(true);
                    held->finish();
                })));
        },
        [self](const gx::AnimationPtr&) { self->_comboInspectionPanel->stopAllActions(); }, false));
}

// The way back of showInspectionPanel. It returns the animation without queueing it. The panel is
// hidden, and the player controller and the combo observer are removed, only after the slide.
gx::AnimationPtr CollapsablePickComboController::createHideInspectionAnimation()
{
    gx::GXObjectPtr<CollapsablePickComboController> self(this);
    return gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            gx::GXNode* panel = self->_comboInspectionPanel;
            if (self->_comboDetailsController)
                self->_comboDetailsController->setWebViewsVisible(false);
            const gx::GXPoint home = self->_inspectionPanelPosition;
            gx::AnimationPtr held = animation;
            panel->runAction(gx::GXSequence::createWithTwoActions(
                gx::GXEaseInOut::create(
                    gx::GXMoveTo::create(soundDuration("DrawerClose"),
                                         gx::GXPoint(home.x - panel->boundingBox().size.width, home.y)),
                    2),
                gx::GXCallLambda::create([self, held] {
                    self->_comboInspectionPanel->setVisible(false);
                    self->updateMapButtons();
                    self->removePlayerController();
                    self->removeComboPickedObserver();
                    held->finish();
                })));
        },
        [self](const gx::AnimationPtr&) { self->_comboInspectionPanel->stopAllActions(); }, false);
}

// Only builds the slide; _expanded is not touched here. The target is read when the animation
// starts and not when it is made, so a resize in between is taken into account.
gx::AnimationPtr CollapsablePickComboController::createCollapseAnimation()
{
    gx::GXObjectPtr<CollapsablePickComboController> self(this);
    return gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            gx::AnimationPtr held = animation;
            self->_rootNode->runAction(gx::GXSequence::createWithTwoActions(
                gx::GXEaseInOut::create(gx::GXMoveTo::create(soundDuration("DrawerClose"), self->_collapsedPosition),
                                        2),
                gx::GXCallLambda::create([self, held] {
                    // The drawer may have been opened again meanwhile; its contents then have to
                    // stay visible.
                    if (!self->_expanded)
                        self->_showContents(false);
                    held->finish();
                })));
        },
        [self](const gx::AnimationPtr&) { self->_rootNode->stopAllActions(); }, false);
}

namespace {

// The node's box in its parent, in the space of another node.
gx::GXRect rectIn(gx::GXNode* space, gx::GXNode* node)
{
    // The box is in the parent's coordinates, so the node must have a parent.
    return gx::GXNode::convertToNodeSpace(space, node->getParent(), node->boundingBox());
}

} // namespace

gx::GXObjectPtr<HorizontalPickComboController> HorizontalPickComboController::create()
{
    return loaded(new HorizontalPickComboController(), "PickComboController");
}

// Works out where the root must go so that the handle touches the left edge. The handle's present
// centre h is compared with the wanted centre and the root is shifted by the difference: root x 0,
// h.x 250 and a handle 40 wide give 0 + 20 - 250 = -230. As the root and its handle move together,
// the result does not depend on where the drawer stands at the moment.
gx::GXPoint HorizontalPickComboController::getCollapsedPosition()
{
    gx::GXNode* contents = _screen ? _screen->getContentsNode() : nullptr;
    if (!contents || !_handleContainer)
        return _rootNode->getPosition();
    const gx::GXRect box = _handleContainer->boundingBox();
    const gx::GXPoint h =
        contents->convertToNodeSpace(_handleContainer->getParent()->convertToWorldSpace(box.getCenter()));
    const gx::GXSize handle = rectIn(contents, _handleContainer).size;
    const gx::GXPoint want(box.size.width * 0.5f, _handleMiddle(contents, handle));
    // Remembered for getExpandedPosition: how far the waiting handle lies above the middle of the
    // edge, negative when below.
    _handleLift = want.y - contents->getContentSize().height * 0.5f;
    const gx::GXPoint p = _rootNode->getPosition();
    return gx::GXPoint(p.x + want.x - h.x, p.y + want.y - h.y);
}

// Picks the height of the waiting handle in a fixed order: the middle when the strip left of the
// board is wide enough, the centre of the strip above, the centre of the strip below, and the
// middle again when nothing fits.
float HorizontalPickComboController::_handleMiddle(gx::GXNode* contents, const gx::GXSize& handle) const
{
    const float height = contents->getContentSize().height;
    gx::GXNode* map = _screen ? _screen->getMap() : nullptr;
    if (!map || !map->getParent())
        return height * 0.5f;
    const gx::GXRect board = rectIn(contents, map);
    const gx::GXPoint low(board.getMinX(), board.getMinY()), high(board.getMaxX(), board.getMaxY());
    // Example with too narrow a strip on the left, a height of 768 and a handle 90 high: a board
    // from y 100 to 668 leaves 100 above, and the result is 668 + 50 = 718. A board from 120 to
    // 748 leaves only 20 above but 120 below, which gives 60.
    const float above = height - high.y, below = low.y;
    if (low.x >= handle.width)
        return height * 0.5f;
    if (above >= handle.height)
        return high.y + above * 0.5f;
    if (below >= handle.height)
        return below * 0.5f;
    return height * 0.5f;
}

// Open, the drawer stands at the middle of the edge wherever its handle waited.
gx::GXPoint HorizontalPickComboController::getExpandedPosition()
{
    // Takes the lift off again: a handle waiting at 718 in a window 768 high has a lift of 334, so
    // the root opens 334 lower than it waited.
    return gx::GXPoint(0, _collapsedPosition.y - _handleLift);
}

gx::GXObjectPtr<VerticalPickComboController> VerticalPickComboController::create()
{
    return loaded(new VerticalPickComboController(), "VerticalPickComboController");
}

VerticalPickComboController::~VerticalPickComboController()
{
    if (_innerCloseButton)
        _innerCloseButton->release();
}

void VerticalPickComboController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    CollapsablePickComboController::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("innerCloseButton", &_innerCloseButton);
}

void VerticalPickComboController::_didLoad()
{
    CollapsablePickComboController::_didLoad();
    if (_innerCloseButton)
        _innerCloseButton->setVisible(false);
}

// Same shift as in the horizontal picker, but measured from the handle's position point and not
// its centre. That point goes to the left edge, one handle height below the top: a height of 768
// and a handle of 60 give y 708.
gx::GXPoint VerticalPickComboController::getCollapsedPosition()
{
    gx::GXNode* contents = _screen ? _screen->getContentsNode() : nullptr;
    if (!contents || !_handleContainer)
        return _rootNode->getPosition();
    const gx::GXPoint h = contents->convertToNodeSpace(
        _handleContainer->getParent()->convertToWorldSpace(_handleContainer->getPosition()));
    const gx::GXPoint want(0, contents->getContentSize().height - _handleContainer->getContentSize().height);
    const gx::GXPoint p = _rootNode->getPosition();
    return gx::GXPoint(p.x + want.x - h.x, p.y + want.y - h.y);
}

// Opening changes only the height: x stays where the closed drawer has it.
gx::GXPoint VerticalPickComboController::getExpandedPosition() { return gx::GXPoint(_collapsedPosition.x, 0); }

void VerticalPickComboController::updateCloseButtons()
{
    CollapsablePickComboController::updateCloseButtons();
    // The inner button and the handle take turns. In pick mode open is false even for an expanded
    // drawer, so the handle stays and the inner button goes.
    const bool open = _expanded && !_pickMode;
    if (_innerCloseButton)
        _innerCloseButton->setVisible(open);
    if (_handleContainer)
        _handleContainer->setVisible(!open);
}

void VerticalPickComboController::updateMapButtons()
{
    if (_showMapButton)
        _showMapButton->setVisible(_pickMode && _isPanelVisible() && !_mapShown);
    if (_hideMapButton)
        _hideMapButton->setVisible(_mapShown);
}

// ---------------------------------------------------------------- permanent column

gx::GXObjectPtr<PermanentPickComboController> PermanentPickComboController::create()
{
    return loaded(new PermanentPickComboController(), "PermanentPickComboController");
}

PermanentPickComboController::~PermanentPickComboController()
{
    // The observers hold a bare pointer to this picker, so they must go before it does. The
    // address of _waitingKey identifies all those added in attachToScreen.
    VRN::NotificationCenter::getInstance().removeObserver(&_waitingKey);
    for (gx::GXNode* node : {_availableCombosLabelContainer, _availableCombosLabel, _messagePanel})
        if (node)
            node->release();
}

void PermanentPickComboController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    PickComboController::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("availableCombosLabelContainer", &_availableCombosLabelContainer);
    m->addMember("availableCombosLabel", &_availableCombosLabel);
    m->addMember("messagePanel", &_messagePanel);
}

std::vector<gx::GXNode*> PermanentPickComboController::_panelNodes()
{
    std::vector<gx::GXNode*> nodes = PickComboController::_panelNodes();
    nodes.push_back(_messagePanel);
    return nodes;
}

void PermanentPickComboController::attachToScreen(GameScreen* screen)
{
    gx::GXNode* container = screen ? screen->getPermanentPickComboControllerContainer() : nullptr;
    _screen = screen;
    _expanded = false;
    if (!container)
        return;
    if (gx::GXNode* parent = container->getParent()) {
        // The container is taken out and added again to give it the new z order. keep holds it in
        // between, when no parent does.
        gx::GXObjectPtr<gx::GXNode> keep(container);
        container->removeFromParentAndCleanup(false);
        parent->addChild(container, 10000);
    }
    container->addChild(_rootNode, 1000);
    _rootNode->setPosition(gx::GXPoint(-1024, 0));
    kvdm::Game* game = getGame();
    // The column follows the pile turn by turn. The observation does not own the
    // picker (the destructor removes it); the queued step holds it while it waits.
    PermanentPickComboController* picker = this;
    // One observer per player, since each is bound to a single player as sender; the shared key
    // lets the destructor remove them in one call.
    for (const auto& player : game ? game->getGameState().players() : decltype(game->getGameState().players()){})
        VRN::NotificationCenter::getInstance().addObserver(
            &_waitingKey, kvdm::NotificationNames::WaitingForPlayer,
            [picker](void*, const VRN::Notification&) {
                gx::GXObjectPtr<PermanentPickComboController> self(picker);
                self->_queue(gx::LambdaAnimation::createInstant([self](const gx::AnimationPtr&) { self->refresh(); }));
            },
            player.get(), 0);
    if (_availableCombosLabel)
        _availableCombosLabel->setVisible(false);
    updateCloseButtons();
}

void PermanentPickComboController::onScreenShown()
{
    if (_comboInspectionPanel)
        _comboInspectionPanel->setPosition(gx::GXPoint(1024, 0));
    // The list's place at this moment becomes its rest position, the base for openAnimated and the
    // target of the collapse.
    if (_combosListPanel)
        _listPanelPosition = _combosListPanel->getPosition();
    if (_availableCombosLabel)
        _availableCombosLabel->setVisible(true);
    _shown = true;
}

void PermanentPickComboController::refresh()
{
    PickComboController::refresh();
    // Applied after each refresh, since the slots may have been rebuilt. A duration of 0 sets the
    // colours at once.
    setSlotsDimmed(!_expanded, 0, nullptr);
}

void PermanentPickComboController::setSlotsDimmed(bool dim, float duration, std::function<void()> completion)
{
    const float target = dim ? 0.6f : 1.0f, start = dim ? 1.0f : 0.6f;
    auto grey = [](float level) {
        const auto v = static_cast<unsigned char>(level * 255);
        return gx::gxColor3B{v, v, v};
    };
    // An empty list has to take this way too: with no slot to count down, completion would never
    // be called.
    if (duration <= 0 || _slots.empty()) {
        for (auto& slot : _slots)
            slot->setColor(grey(target));
        if (completion)
            completion();
        return;
    }
    // Shared by the end steps of all slots; the one that brings it to zero calls completion.
    auto left = std::make_shared<size_t>(_slots.size());
    for (auto& slot : _slots) {
        // The actions hold the slot, so a refresh that drops it from _slots does not free it under
        // them.
        SlotPtr held = slot;
        slot->getRootNode()->runAction(gx::GXSequence::createWithTwoActions(
            gx::GXLambdaAction::create(
                duration, [held, grey, start, target](float t) { held->setColor(grey((1 - t) * start + t * target)); }),
            gx::GXCallLambda::create([left, completion] {
                if (--*left == 0 && completion)
                    completion();
            })));
    }
}

void PermanentPickComboController::setTitle(const std::string& text, bool animated)
{
    // The negation binds first, so this compares having text with being shown. Only a change
    // between empty and non-empty text goes on.
    if (!text.empty() == _messageShown)
        return;
    _messageShown = !text.empty();
    PickComboController::setTitle(text, animated);
    if (!_messagePanel)
        return;
    // Shown, the panel stands at y 0; hidden, it is moved up by its own height, so a panel 80 high
    // slides between 0 and 80.
    const gx::GXPoint target(_messagePanel->getPositionX(), _messageShown ? 0 : _messagePanel->getContentSize().height);
    _messagePanel->stopAllActions();
    if (!animated) {
        _messagePanel->setPosition(target);
        _messagePanel->setVisible(_messageShown);
        return;
    }
    // Made visible before either slide, or the movement could not be seen; hiding waits for the
    // end step.
    _messagePanel->setVisible(true);
    gx::GXObjectPtr<gx::GXNode> panel(_messagePanel);
    const bool hide = !_messageShown;
    _messagePanel->runAction(gx::GXSequence::createWithTwoActions(gx::GXMoveTo::create(0.25f, target),
                                                                  gx::GXCallLambda::create([panel, hide] {
                                                                      if (hide)
                                                                          panel->setVisible(false);
                                                                  })));
}

void PermanentPickComboController::openAnimated(const gx::AnimationPtr& animation)
{
    _expanded = true;
    _rootNode->stopAllActions();
    if (_screen)
        _screen->setUserInteractionEnabled(false);
    // Two things run side by side, the list's slide and the brightening of the slots, and the
    // animation finishes when both have reported. Without a list panel, done is called directly so
    // the count still reaches zero.
    auto left = std::make_shared<int>(2);
    gx::AnimationPtr held = animation;
    auto done = [left, held] {
        if (--*left == 0)
            held->finish();
    };
    const float d = soundDuration("DrawerOpen");
    gx::GXPoint target = _listPanelPosition;
    // Shifts the target left when the list would stick out on the right. With its right edge at
    // 1060 and a screen 1024 wide, the overflow is 36 and the list stops 36 left of its rest
    // position.
    if (_screen && _combosListPanel && _combosListPanel->getParent()) {
        const gx::GXRect box = _combosListPanel->boundingBox();
        const gx::GXPoint right =
            _combosListPanel->getParent()->convertToWorldSpace(gx::GXPoint(box.getMaxX(), box.getMinY()));
        const float overflow = right.x - _screen->getContentSize().width;
        if (overflow > 0)
            target.x -= overflow;
    }
    gx::GXObjectPtr<PermanentPickComboController> self(this);
    if (_combosListPanel)
        _combosListPanel->runAction(gx::GXSequence::createWithTwoActions(gx::GXMoveTo::create(d, target),
                                                                         gx::GXCallLambda::create([self, done] {
                                                                             self->onOpened();
                                                                             done();
                                                                         })));
    else
        done();
    setSlotsDimmed(false, d, done);
}

void PermanentPickComboController::showInspectionPanel()
{
    if (!_comboInspectionPanel || _comboInspectionPanel->isVisible())
        return;
    gx::GXObjectPtr<PermanentPickComboController> self(this);
    _comboInspectionPanel->setVisible(true);
    _queue(gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            gx::GXNode* panel = self->_comboInspectionPanel;
            self->updateMapButtons();
            // Enters from x 1024, where onScreenShown and the hide animation leave it, and keeps
            // its own y.
            panel->setPosition(gx::GXPoint(1024, panel->getPositionY()));
            gx::AnimationPtr held = animation;
            panel->runAction(gx::GXSequence::createWithTwoActions(
                gx::GXMoveTo::create(soundDuration("DrawerOpen"), self->_inspectionPanelPosition),
                gx::GXCallLambda::create([self, held] {
                    if (self->_comboDetailsController)
                        self->_comboDetailsController->setWebViewsVisible(true);
                    held->finish();
                })));
        },
        [self](const gx::AnimationPtr&) { self->_comboInspectionPanel->stopAllActions(); }, false));
}

gx::AnimationPtr PermanentPickComboController::createHideInspectionAnimation()
{
    gx::GXObjectPtr<PermanentPickComboController> self(this);
    auto spawn = gx::SpawnAnimation::create();
    spawn->addAnimation(gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            if (self->_comboDetailsController)
                self->_comboDetailsController->setWebViewsVisible(false);
            gx::AnimationPtr held = animation;
            self->_comboInspectionPanel->runAction(gx::GXSequence::createWithTwoActions(
                gx::GXEaseInOut::create(gx::GXMoveTo::create(soundDuration("DrawerClose"), gx::GXPoint(1024, 0)), 2),
                gx::GXCallLambda::create([self, held] {
                    self->_comboInspectionPanel->setVisible(false);
                    self->updateMapButtons();
                    self->removePlayerController();
                    self->removeComboPickedObserver();
                    held->finish();
                })));
        },
        [self](const gx::AnimationPtr&) { self->_comboInspectionPanel->stopAllActions(); }, false));
    spawn->addAnimation(gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            gx::AnimationPtr held = animation;
            // finish is handed over as the completion, so it is also called when there are no
            // slots.
            self->setSlotsDimmed(true, 0.25f, [held] { held->finish(); });
        },
        [](const gx::AnimationPtr&) {}, false));
    return spawn;
}

gx::AnimationPtr PermanentPickComboController::createCollapseAnimation()
{
    gx::GXObjectPtr<PermanentPickComboController> self(this);
    return gx::LambdaAnimation::createLambda(
        [self](const gx::AnimationPtr& animation) {
            gx::AnimationPtr held = animation;
            if (!self->_combosListPanel) {
                // Without a list there is no slide whose end step could finish the animation, so
                // it is finished here.
                animation->finish();
                return;
            }
            // Returns to the rest position, which also undoes the shift openAnimated made for an
            // overflow.
            self->_combosListPanel->runAction(gx::GXSequence::createWithTwoActions(
                gx::GXEaseInOut::create(gx::GXMoveTo::create(soundDuration("DrawerClose"), self->_listPanelPosition),
                                        2),
                gx::GXCallLambda::create([held] { held->finish(); })));
        },
        [self](const gx::AnimationPtr&) {
            if (self->_combosListPanel)
                self->_combosListPanel->stopAllActions();
        },
        false);
}

void PermanentPickComboController::reset()
{
    // The column stays on screen; only the details and the player's dock go.
    removeDetailsController();
    removePlayerController();
}

void PermanentPickComboController::updateCloseButtons()
{
    const bool visible = _expanded && !_pickMode;
    for (gx::GXNode* node : {_closeButtonSupport, _closeButton})
        if (node)
            node->setVisible(visible);
}

gx::GXRect PermanentPickComboController::getSlotRect(ComboSlotController* slot) { return slot->getBounds(); }

} // namespace kvapp

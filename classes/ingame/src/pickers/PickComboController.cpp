// The combo picker: slots from the pile, selection, coins to spend, opening
// and the closing sequence that hands the confirmed pick to the owner.
#include "kvingame/pickers/PickComboController.h"

#include "pieces/DockArt.h"
#include "kvingame/panels/ComboDetailsController.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/core/GameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/RacePowerCombo.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlButton.h"
#include "groundfloor/GXSmartLayer.h"
#include "gxext/focus/FocusEngine.h"

#include <VRN/NotificationCenter.h>
#include <VRN/StringUtils.h>

#include <algorithm>

namespace kvapp {

namespace {

// layoutSlots stops a slot's running move by this tag, so other actions on the same root node go
// on undisturbed.
constexpr int kSlotMoveTag = 10;
constexpr float kMapFadeSeconds = 0.25f;
const gx::gxColor4B kSelectedShadow{197, 243, 37, 255};

// A null node, or one that is not a label, is passed over silently, so callers can hand in bound
// members the layout left empty.
void setLabel(gx::GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

// Works like setLabel: nodes without the opacity protocol, null included, keep things as they are.
void setOpacity(gx::GXNode* node, unsigned char opacity)
{
    if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node))
        rgba->setOpacity(opacity);
}

} // namespace

// ---------------------------------------------------------------- player dock

gx::GXObjectPtr<PlayerControllerInPickComboController> PlayerControllerInPickComboController::create()
{
    auto dock =
        gx::GXObjectPtr<PlayerControllerInPickComboController>::adopt(new PlayerControllerInPickComboController());
    dock->load("PlayerControllerInPickComboController");
    return dock;
}

// Half the coin's width as a purely horizontal shift: a coin 40 wide gives (20, 0), and a dock
// without a coin gives (0, 0).
gx::GXPoint PlayerControllerInPickComboController::getCoinRevealOffset()
{
    gx::GXNode* coin = getCoinReveal();
    return gx::GXPoint(coin ? coin->boundingBox().size.width * 0.5f : 0.0f, 0.0f);
}

// ---------------------------------------------------------------- set-up

void PickComboController::addDropTargetsTo(TokenGroupLayerManager* manager)
{
    // The target exists from _didLoad on, so a call made before loading registers nothing.
    if (!manager || !_assignedTokensTarget)
        return;
    // The target belongs to one manager at a time: it leaves the former one before the new one is
    // remembered.
    if (_dropTargetManager && _dropTargetManager != manager)
        _dropTargetManager->removeDropTarget(_assignedTokensTarget.get());
    _dropTargetManager = manager;
    manager->addDropTarget(_assignedTokensTarget.get());
}

PickComboController::~PickComboController()
{
    VRN::NotificationCenter::getInstance().removeObserver(&_comboPickedKey);
    VRN::NotificationCenter::getInstance().removeObserver(&_readyKey);
    if (_outsideCatcher)
        _outsideCatcher->removeFromParentAndCleanup(true);
    // A picker destroyed during a look would otherwise leave the game's events paused, since
    // _closeStepThree, the other place that resumes them, no longer runs.
    if (_pausedScreenQueue && _screen && _screen->getAnimationQueue())
        _screen->getAnimationQueue()->resume();
    // The drop targets' manager is the screen's: it went with the screen.
    if (_dropTargetManager && _assignedTokensTarget && _screen)
        _dropTargetManager->removeDropTarget(_assignedTokensTarget.get());
    clearSlots();
    // These are the same members that _fillBindings hands to the assigner. A node bound there
    // needs its release here as well.
    for (gx::GXNode* node :
         {_contents, _title, _combosListPanel, _combosContainer, _showMapButton, _hideMapButton,
          _playerControllerContainer, _comboInspectionPanel, _inspectionContents, _comboDetailsControllerContainer,
          _confirmSelectionButton, _closeButtonSupport, _closeButton})
        if (node)
            node->release();
}

// The strings are the names the layout uses for its nodes and actions, so renaming one here means
// renaming it in the layout too.
void PickComboController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("contents", &_contents);
    m->addMember("title", &_title);
    m->addMember("combosListPanel", &_combosListPanel);
    m->addMember("combosContainer", &_combosContainer);
    m->addMember("showMapButton", &_showMapButton);
    m->addMember("hideMapButton", &_hideMapButton);
    m->addMember("playerControllerContainer", &_playerControllerContainer);
    m->addMember("comboInspectionPanel", &_comboInspectionPanel);
    m->addMember("inspectionContents", &_inspectionContents);
    m->addMember("comboDetailsControllerContainer", &_comboDetailsControllerContainer);
    m->addMember("confirmSelectionButton", &_confirmSelectionButton);
    m->addMember("closeButtonSupport", &_closeButtonSupport);
    m->addMember("closeButton", &_closeButton);
    auto* s = bindings.getSelectorResolver();
    s->addSelector("_expandOrClose", gxcontrol_selector(PickComboController::_expandOrClose));
    s->addSelector("_confirmSelection", gxcontrol_selector(PickComboController::_confirmSelection));
}

void PickComboController::_didLoad()
{
    NodeController::_didLoad();
    // Kept because the root serves as a mere origin later on; orientToCurrentPlayer uses this size
    // when the root is the parent of the hide button.
    _layoutSize = _rootNode->getContentSize();
    _assignedTokensTarget = std::make_unique<AssignedTokensOnComboDropTarget>(this);
    if (_comboInspectionPanel) {
        _comboInspectionPanel->setVisible(false);
        // Recorded at load, before any showing or hiding of the panel can have moved it.
        _inspectionPanelPosition = _comboInspectionPanel->getPosition();
    }
    if (auto* show = dynamic_cast<gx::extension::GXControl*>(_showMapButton))
        show->addTarget(this, gxcontrol_selector(PickComboController::_showMap),
                        gx::extension::GXControlEvent::TouchUpInside);
    if (auto* hide = dynamic_cast<gx::extension::GXControl*>(_hideMapButton))
        hide->addTarget(this, gxcontrol_selector(PickComboController::_hideMap),
                        gx::extension::GXControlEvent::TouchUpInside);
    // Both map buttons start hidden; updateMapButtons shows one of them according to the panel and
    // the map state.
    for (gx::GXNode* button : {_showMapButton, _hideMapButton})
        if (button)
            button->setVisible(false);
    // Only what the contents hold takes touches and the pointer.
    if (auto* layer = dynamic_cast<gx::GXSmartLayer*>(_contents)) {
        layer->setClickThrough(true);
        layer->setFlag(gx::GXSmartLayer::MouseOverDisabled, true);
    }
    // The handle also answers a press dragged off it.
    if (auto* handle = dynamic_cast<gx::extension::GXControl*>(_closeButton))
        handle->addTarget(this, gxcontrol_selector(PickComboController::_expandOrClose),
                          gx::extension::GXControlEvent::TouchUpOutside);
    updateTitle(false);
}

// Null without a screen or without a game on it, so the methods here test the result before using
// it.
kvdm::Game* PickComboController::getGame() const
{
    return _screen && _screen->getGame() ? _screen->getGame().get() : nullptr;
}

int PickComboController::_rotationForCurrentPlayer() const
{
    kvdm::Player* current = _shownPlayer();
    return current && _screen ? _screen->getRotationForPlayer(*current) : 0;
}

// The player the picker is turned to and titled for. During a pick the seat noted at opening wins
// over the current player, so the picker stays with that person if the turn moves on meanwhile.
// With three players, seat 2 is used; seat -1 or seat 3 falls back to the current player.
kvdm::Player* PickComboController::_shownPlayer() const
{
    kvdm::Game* game = getGame();
    if (!game)
        return nullptr;
    kvdm::GameState& state = game->getGameState();
    if (_pickMode && _pickingSeat >= 0 && size_t(_pickingSeat) < state.playerCount())
        return const_cast<kvdm::Player*>(state.player(_pickingSeat));
    return state.currentPlayer();
}

// True when the shown player plays on this device. Without a game or a player it is false, so
// nobody can pick then.
bool PickComboController::_isLocalPick() const
{
    kvdm::Game* game = getGame();
    kvdm::Player* player = _shownPlayer();
    return game && player && game->isLocalPlayer(*player);
}

bool PickComboController::_isPanelVisible() const
{
    return _comboInspectionPanel && _comboInspectionPanel->isVisible();
}

// Falls back to the screen's queue when the picker has none yet. With no queue at all, or a null
// animation, the request is dropped.
void PickComboController::_queue(const gx::AnimationPtr& animation)
{
    if (!_animationQueue && _screen)
        _animationQueue = _screen->getAnimationQueue();
    if (_animationQueue && animation)
        _animationQueue->queueAnimation(animation, true);
}

// ---------------------------------------------------------------- slots

void PickComboController::clearSlots()
{
    for (auto& slot : _slots) {
        // A layer kept elsewhere never reaches the picker again.
        if (slot->comboLayer)
            slot->comboLayer->removeTarget(this, gxcontrol_selector(PickComboController::_comboTouched),
                                           gx::extension::GXControlEvent::TouchDown);
        if (slot->getRootNode())
            slot->getRootNode()->removeFromParentAndCleanup(true);
    }
    _slots.clear();
}

// Makes one slot per combo in the order of the pile. refresh compares by index and
// refreshCoinsToSpend reads the order as the skipping order, so it has to stay that way. Without a
// game or a container the picker is left with no slots, as the old ones are already gone.
void PickComboController::rebuildSlots()
{
    clearSlots();
    kvdm::Game* game = getGame();
    if (!game || !_combosContainer)
        return;
    const kvdm::GameState& state = game->getGameState();
    for (const auto& combo : state.pile()) {
        SlotPtr slot = ComboSlotController::create(combo.get());
        setCoinLayer(state.coinsOnCombo(*combo), slot->coinsToWinLayerContainer, slot->coinsToWinLayer);
        // The name is given before the slot is stored, so numbering starts at 1: the first slot is
        // "comboSlot1".
        slot->getRootNode()->setAssignedName("comboSlot" + std::to_string(_slots.size() + 1));
        _slots.push_back(slot);
        _combosContainer->addChild(slot->getRootNode());
    }
    refreshSlotTokens(false);
}

void PickComboController::refreshSlotTokens(bool animated)
{
    kvdm::Game* game = getGame();
    if (!game)
        return;
    for (auto& slot : _slots)
        slot->refreshTokens(game, game->getGameState().comboTokens(*slot->combo), animated, false);
}

// Brings the column in line with the game: direction, slots, tokens, then what can be touched.
// _open runs it inside its queued step, so it reads the state as it is when the drawer really
// opens.
void PickComboController::refresh()
{
    orientToCurrentPlayer();
    kvdm::Game* game = getGame();
    if (!game)
        return;
    const auto& pile = game->getGameState().pile();
    // Combos are compared by address and position. The slots are kept only if the pile holds the
    // same objects in the same order; one combo taken and one added gives the same size but still
    // rebuilds.
    bool same = pile.size() == _slots.size();
    for (size_t i = 0; same && i < pile.size(); ++i)
        same = pile[i].get() == _slots[i]->combo;
    if (!same) {
        rebuildSlots();
        layoutSlots(false);
    }
    for (auto& slot : _slots)
        slot->refreshTokens(game, game->getGameState().powerTokens(slot->combo->power()), true, true);
    const bool local = _isLocalPick();
    for (auto& slot : _slots) {
        RacePowerComboLayer* layer = slot->comboLayer.get();
        // Two separate questions: dimming shows whether the combo can be picked, enabling also
        // asks whose pick it is. While an opponent picks, a combo they can take keeps opacity 255
        // but ignores touches; one they cannot take drops to 128. In a look, every combo is bright
        // and can be touched.
        const bool pickable = !_pickMode || game->canPickCombo(*slot->combo);
        const bool enabled = !_pickMode || (pickable && local);
        layer->setEnabled(enabled);
        // The press chooses: no release is waited for.
        layer->removeTarget(this, gxcontrol_selector(PickComboController::_comboTouched),
                            gx::extension::GXControlEvent::TouchDown);
        if (enabled)
            layer->addTarget(this, gxcontrol_selector(PickComboController::_comboTouched),
                             gx::extension::GXControlEvent::TouchDown);
        setOpacity(slot->comboLayerContainer, pickable ? 255 : 128);
    }
}

// The area of the combo itself, from (0, 0), leaving out coins and tokens around it. A slot
// without that container counts as empty.
gx::GXRect PickComboController::getSlotRect(ComboSlotController* slot)
{
    const gx::GXSize size = slot->comboLayerContainer ? slot->comboLayerContainer->getContentSize() : gx::GXSize();
    return gx::GXRect(0, 0, size.width, size.height);
}

// Two passes: the first measures the column, the second places the slots from the top down by
// their centres. Take two slots 300 by 100, the first one selected: the gap is 10, the width 360
// and the height 120 + 10 + 100 + 10 = 240. The centres land at y = 180 and y = 60, with one gap
// left at the bottom.
void PickComboController::layoutSlots(bool animated)
{
    if (!_combosContainer || _slots.empty())
        return;
    std::vector<gx::GXRect> rects;
    float width = 0, height = 0, xShift = 0;
    for (auto& slot : _slots) {
        gx::GXRect r = getSlotRect(slot.get());
        if (rects.empty())
            xShift = -r.origin.x;
        // A negative gap means not measured yet. It is taken once, as a tenth of the first slot's
        // height, and stays the same for later layouts.
        if (_slotGap < 0)
            _slotGap = 0.1f * r.size.height;
        // The selected combo reserves 1.2 times its size; the second pass must use the same factor
        // or the slots would not fill the measured height.
        const float s = slot->combo == _selectedCombo ? 1.2f : 1.0f;
        width = std::max(width, r.size.width * s);
        height += r.size.height * s + _slotGap;
        rects.push_back(r);
    }
    _combosContainer->setContentSize(gx::GXSize(width, height));
    float y = 0;
    for (size_t i = 0; i < _slots.size(); ++i) {
        ComboSlotController* slot = _slots[i].get();
        gx::GXNode* node = slot->getRootNode();
        const bool selected = slot->combo == _selectedCombo;
        const float s = selected ? 1.2f : 1.0f;
        // Positions below are centres, so the node has to be placed by its middle and must honour
        // its anchor point.
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        slot->comboLayer->setShadowColor(selected ? kSelectedShadow : kComboShadowColor);
        slot->comboLayer->setShadowOffset(selected ? gx::GXPoint(0, 0) : kComboShadowOffset);
        const float h = rects[i].size.height * s;
        y += h / 2;
        const gx::GXPoint target(width * 0.5f + xShift, height - y);
        // An earlier move still running would pull the node back to its old target, also after a
        // direct setPosition.
        node->stopActionByTag(kSlotMoveTag);
        if (animated) {
            gx::GXAction* move = gx::GXMoveTo::create(0.2f, target);
            move->setTag(kSlotMoveTag);
            node->runAction(move);
        } else {
            node->setPosition(target);
        }
        y += h / 2 + _slotGap;
    }
}

// ---------------------------------------------------------------- selection

void PickComboController::_comboTouched(gx::GXObject* sender, unsigned int)
{
    gx::GXObjectPtr<PickComboController> self(this); // the choice may close the panel
    _onComboTouched(dynamic_cast<RacePowerComboLayer*>(sender));
}

// A press on an open picker selects right away. On a closed drawer it opens first and selects
// afterwards.
void PickComboController::_onComboTouched(RacePowerComboLayer* layer)
{
    const kvdm::RacePowerCombo* combo = layer ? layer->getCombo() : nullptr;
    if (!combo)
        return;
    if (_expanded) {
        // The combo already chosen is shown again (its details may have been closed).
        kvdm::Game* game = getGame();
        // selectCombo returns early for the combo already selected, so its details have to be
        // brought back here.
        if (combo == _selectedCombo && game && (!_pickMode || _isLocalPick()))
            updateDetails();
        selectCombo(combo, true, true);
        return;
    }
    gx::GXObjectPtr<PickComboController> self(this);
    // The completion runs after refresh in the opening step, so the selection lays out slots that
    // already match the pile.
    open([self, combo] { self->selectCombo(combo, true, true); });
}

// The single way to change the choice while the picker is open. With notify the owner hears of it;
// the rules' own picks and the first preselection pass false.
void PickComboController::selectCombo(const kvdm::RacePowerCombo* combo, bool animated, bool notify)
{
    kvdm::Game* game = getGame();
    // During a pick the choice is refused until the game waits for an action. _preselectFirstCombo
    // recognises the refusal by _selectedCombo still being null.
    if (combo == _selectedCombo || !game || (_pickMode && !game->isReadyForAction()))
        return;
    dockart::playSound("ComboSelected");
    // Set before layoutSlots and updateDetails, which both read the field rather than take the
    // combo as an argument.
    _selectedCombo = combo;
    layoutSlots(animated);
    if (!_pickMode || _isLocalPick())
        updateDetails();
    // The last argument false marks a mere choice; _closeStepThree passes true when the picker
    // closes.
    if (notify && _pickCallback)
        _pickCallback(gx::GXObjectPtr<PickComboController>(this), _selectedCombo, false);
}

// Fills the inspection panel for the selected combo and shows it. The details controller is made
// at first need and reused for later combos; with nothing selected it is removed instead.
void PickComboController::updateDetails()
{
    if (!_selectedCombo) {
        removeDetailsController();
        return;
    }
    if (!_comboDetailsController && _comboDetailsControllerContainer) {
        _comboDetailsController = ComboDetailsController::create(getGame(), _screen);
        _comboDetailsController->setWebViewsVisible(false);
        _comboDetailsControllerContainer->addChild(_comboDetailsController->getRootNode());
    }
    if (_inspectionContents)
        _inspectionContents->setRotation(float(_rotationForCurrentPlayer()));
    if (_comboDetailsController)
        _comboDetailsController->setCombo(_selectedCombo);
    // Confirming belongs to the person whose pick it is. It is set again on each update, which
    // also brings the button back after _confirmSelection hid it.
    if (_confirmSelectionButton)
        _confirmSelectionButton->setVisible(_pickMode && _isLocalPick());
    showInspectionPanel();
}

// Three texts: looking, the local player's pick, and another player's pick with that player's
// name. A closed picker, or one without a game, leaves the text empty, and setTitle then hides the
// label.
void PickComboController::updateTitle(bool animated)
{
    std::string text;
    kvdm::Game* game = getGame();
    if (_expanded && game) {
        kvdm::Player* current = _shownPlayer();
        if (!_pickMode)
            text = dockart::localized("PickComboControllerCheck_Title");
        else if (_isLocalPick())
            text = dockart::localized("PickComboController_Title");
        else
            text = VRN::StringUtils::format(dockart::localized("PickComboControllerOtherOpponent_TitleFormat").c_str(),
                                            current ? current->name().c_str() : "");
    }
    setTitle(text, animated);
}

void PickComboController::setTitle(const std::string& text, bool)
{
    setLabel(_title, text);
    if (_title)
        _title->setVisible(!text.empty());
}

// Turns the column and the hide button towards the shown player, for people sitting on opposite
// sides of one device.
void PickComboController::orientToCurrentPlayer()
{
    const int r = _rotationForCurrentPlayer();
    if (_combosListPanel)
        _combosListPanel->setRotation(float(r));
    if (_hideMapButton) {
        _hideMapButton->setRotation(float(r));
        // Turned half round, the button moves to the upper edge of its parent, which is the near
        // edge for the player opposite. Its x stays as it was.
        if (r == 180 && _hideMapButton->getParent()) {
            // A drawer's root is only an origin: its layout's size stands for it.
            gx::GXNode* parent = _hideMapButton->getParent();
            const float top = parent == _rootNode ? _layoutSize.height : parent->getContentSize().height;
            _hideMapButton->setPosition(gx::GXPoint(_hideMapButton->getPosition().x, top));
        }
    }
}

// An open pick has no handle, as it ends by confirming and not by closing. In the other states the
// handle is visible, and its picture tells whether a press opens or closes.
void PickComboController::updateCloseButtons()
{
    const bool visible = !(_expanded && _pickMode);
    for (gx::GXNode* node : {_closeButtonSupport, _closeButton})
        if (node)
            node->setVisible(visible);
    if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(_closeButton))
        if (visible)
            button->setBackgroundSpriteFrameForState(
                dockart::frameNamed(_expanded ? "button-close-drawer.png" : "button-open-drawer.png"),
                gx::extension::GXControlState::Normal);
}

// The button to show the map needs a visible inspection panel; the one to return follows the map
// state alone.
void PickComboController::updateMapButtons()
{
    if (_showMapButton)
        _showMapButton->setVisible(_isPanelVisible() && !_mapShown);
    if (_hideMapButton)
        _hideMapButton->setVisible(_mapShown);
}

// ---------------------------------------------------------------- opening

void PickComboController::openFor(bool forPicking, const kvdm::Player* picking)
{
    // Open already, and not about to close: nothing to do.
    if (forPicking == _pickMode && _expanded && !_closing)
        return;
    kvdm::Game* game = getGame();
    if (!picking && game)
        picking = game->getGameState().currentPlayer();
    // Seat -1 stands for no picking player; _shownPlayer then falls back to the current one.
    const int seat = forPicking && picking ? picking->seat() : -1;
    // A close still queued ends the panel first: the new mode starts after it.
    if (!_closing) {
        _pickMode = forPicking;
        _pickingSeat = seat;
    }
    // Mode and seat travel with the request, because the fields may still describe the panel that
    // is closing.
    _open(nullptr, forPicking, seat);
}

void PickComboController::refreshAndResume()
{
    refresh();
    onOpened();
}

// Opens in whatever mode is set now, so a caller wanting another mode sets it first, as
// _expandOrClose does.
void PickComboController::open(std::function<void()> completion)
{
    _open(std::move(completion), _pickMode, _pickingSeat);
}

// Queues the opening. A pick runs in the screen's queue, in order with the game's events. A look
// pauses that queue and runs in a queue of its own. Without a screen or its queue nothing opens
// and the completion is not called.
void PickComboController::_open(std::function<void()> completion, bool pickMode, int seat)
{
    if (!_screen || !_screen->getAnimationQueue())
        return;
    gx::GXObjectPtr<gx::AnimationQueue> screenQueue(_screen->getAnimationQueue());
    // A queue other than the screen's was made for an earlier look; its remaining steps are
    // cancelled before it is replaced.
    if (_animationQueue && _animationQueue != screenQueue)
        _animationQueue->cancel(true);
    if (pickMode) {
        _animationQueue = screenQueue;
    } else {
        // The drawer comes over the board: a stack lifted by keys goes back
        // first, as one dragged onto the handle would.
        if (TokenGroupLayerManager* manager = _screen->getTokenGroupLayerManager())
            if (TokenGroupLayer* lifted = manager->getDraggedLayer())
                manager->tokenGroupLayerDragCancelled(lifted);
        // The game's events wait while a player looks at the combos.
        if (!_pausedScreenQueue) {
            screenQueue->pause();
            _pausedScreenQueue = true;
        }
        // Steps put into the paused screen queue would wait for a resume that comes only when the
        // look ends, hence a separate queue.
        _animationQueue = gx::AnimationQueue::create();
    }
    // The queued step holds the picker, so it stays alive until the step has run or been dropped.
    gx::GXObjectPtr<PickComboController> self(this);
    _animationQueue->queueLambda(
        [self, completion, pickMode, seat](const gx::AnimationPtr& animation) {
            // Set again here, since a close queued ahead of this step resets both fields in
            // _closeStepThree.
            self->_pickMode = pickMode;
            self->_pickingSeat = pickMode ? seat : -1;
            self->refresh();
            // An expanded panel needs no animation, so the step ends here; otherwise openAnimated
            // is handed the step along with the job of opening.
            if (self->_expanded) {
                self->onOpened();
                animation->finish();
            } else {
                self->openAnimated(animation);
                self->updateTitle(true);
            }
            if (completion)
                completion();
        },
        [self](const gx::AnimationPtr&) {
            if (self->getRootNode())
                self->getRootNode()->stopAllActions();
            if (self->_comboInspectionPanel)
                self->_comboInspectionPanel->stopAllActions();
        },
        false, true);
}

// Finishes an opening in either mode. A look gives input back and sets up the outside catcher; a
// pick preselects a combo, builds the player's dock and listens for picks. It may run again on an
// open picker, so each part replaces what an earlier call left.
void PickComboController::onOpened()
{
    updateCloseButtons();
    // Start of the time another player's pick must stay visible; queueClose measures from here.
    _openTime = std::chrono::steady_clock::now();
    // Looking only: the screen takes input again (its own queue waits meanwhile).
    if (!_pickMode && _expanded) {
        if (_screen)
            _screen->setUserInteractionEnabled(true);
        _showOutsideCatcher(true);
    }
    kvdm::Game* game = getGame();
    if (!_pickMode || !game || _slots.empty())
        return;
    _preselectFirstCombo();
    // Removed first so that a second call does not leave two docks in the container.
    removePlayerController();
    kvdm::Player* current = _shownPlayer();
    if (_playerControllerContainer && current) {
        _playerController = PlayerControllerInPickComboController::create();
        _playerController->setPlayer(game, _screen, current);
        _playerControllerContainer->addChild(_playerController->getRootNode());
    }
    // The same key is used for each registration, so the former observation goes before the new
    // one is added.
    removeComboPickedObserver();
    // The observation does not own the picker: its destructor removes it.
    PickComboController* picker = this;
    VRN::NotificationCenter::getInstance().addObserver(
        &_comboPickedKey, kvdm::NotificationNames::ComboPicked,
        [picker](void*, const VRN::Notification& n) {
            auto* picked = dynamic_cast<const kvdm::ComboPickedNotification*>(&n);
            if (!picked)
                return;
            gx::GXObjectPtr<PickComboController> self(picker);
            // Reactions follow the events already queued.
            const kvdm::RacePowerCombo* combo = picked->combo();
            // By the time this step runs the picker may have closed or changed to a look, so both
            // are tested inside the step and not when the notification arrives.
            self->_queue(gx::LambdaAnimation::createInstant([self, combo](const gx::AnimationPtr&) {
                if (!self->_pickMode || !self->_expanded)
                    return;
                // Passing false keeps the owner from being told of a pick that the rules
                // themselves announced.
                self->selectCombo(combo, true, false);
                // Comes after the selection, because the combos to pay for are those lying before
                // the selected one.
                self->refreshCoinsToSpend(true);
                self->refreshSlotTokens(true);
            }));
        },
        current, 0);
}

// The first combo is chosen, nothing sent. After the other person's action
// at the same device the drawer can finish opening before the rules wait
// for the picking player: the choice is then made once they do.
void PickComboController::_preselectFirstCombo()
{
    // The method is entered again from this very observation, so it starts by dropping it and
    // registers anew only if the choice still fails. Callers make sure there is at least one slot.
    VRN::NotificationCenter::getInstance().removeObserver(&_readyKey);
    if (_slots.front()->combo != _selectedCombo)
        selectCombo(_slots.front()->combo, false, false);
    takeKeyboardFocus();
    kvdm::Game* game = getGame();
    // Still no selection and a game not ready means selectCombo refused. In the other cases there
    // is nothing to wait for.
    if (_selectedCombo || !game || game->isReadyForAction())
        return;
    // The observation does not own the picker: its destructor removes it.
    PickComboController* picker = this;
    VRN::NotificationCenter::getInstance().addObserver(
        &_readyKey, kvdm::NotificationNames::WaitingForPlayer, [picker](void*, const VRN::Notification&) {
            gx::GXObjectPtr<PickComboController> self(picker);
            // Queued behind the running events, then checked once more: meanwhile a combo may have
            // been chosen or a close begun.
            self->_queue(gx::LambdaAnimation::createInstant([self](const gx::AnimationPtr&) {
                if (self->_pickMode && self->_expanded && !self->_closing && !self->_selectedCombo &&
                    !self->_slots.empty())
                    self->_preselectFirstCombo();
            }));
        });
}

// The person's pick comes first for the keyboard: the first key lands on
// the combo shown, and an open picker takes a focus already in use.
void PickComboController::takeKeyboardFocus()
{
    if (!_isLocalPick())
        return;
    // Order 0 puts the selected combo first and -1 takes that place from the others, so a former
    // choice does not keep it.
    for (auto& slot : _slots)
        if (slot->comboLayer)
            slot->comboLayer->setFirstFocusOrder(slot->combo == _selectedCombo ? 0 : -1);
    auto* engine = gx::extension::FocusEngine::getInstance();
    // The focus is moved only when it is already active; someone playing by touch sees no focus
    // appear.
    for (auto& slot : _slots)
        if (engine && engine->isFocusActive() && slot->combo == _selectedCombo && slot->comboLayer)
            engine->focusNode(slot->comboLayer.get());
}

void PickComboController::removePlayerController()
{
    if (_playerController && _playerController->getRootNode())
        _playerController->getRootNode()->removeFromParentAndCleanup(true);
    _playerController = nullptr;
}

void PickComboController::removeDetailsController()
{
    if (_comboDetailsController && _comboDetailsController->getRootNode())
        _comboDetailsController->getRootNode()->removeFromParentAndCleanup(true);
    _comboDetailsController = nullptr;
}

void PickComboController::removeComboPickedObserver()
{
    VRN::NotificationCenter::getInstance().removeObserver(&_comboPickedKey);
}

// Drops the slots and the details but leaves the mode and the selection, which _closeStepThree
// clears later, after the callback.
void PickComboController::reset()
{
    clearSlots();
    removeDetailsController();
}

// ---------------------------------------------------------------- coins to spend

void PickComboController::refreshCoinsToSpend(bool animated)
{
    if (!_pickMode)
        return;
    auto spawn = gx::SpawnAnimation::create();
    bool above = true;
    for (auto& slot : _slots) {
        // Cleared before the cost is read, so the selected combo itself costs nothing.
        if (slot->combo == _selectedCombo)
            above = false;
        // The combo's skip cost already counts the coin every skipped combo takes.
        const int cost = above ? slot->combo->getExtraSkipCost() : 0;
        if (gx::AnimationPtr flight = createCoinsToSpendAnimation(slot.get(), cost, animated))
            spawn->addAnimation(flight);
    }
    // Without any flight, no empty step is put into the queue.
    if (spawn->childCount() > 0)
        _queue(spawn);
}

// ---------------------------------------------------------------- closing

void PickComboController::queueClose()
{
    // Set at once, long before the panel really closes, so that openFor and the preselection know
    // a close is on its way.
    if (_expanded)
        _closing = true;
    auto sequence = gx::SequenceAnimation::create();
    gx::GXObjectPtr<PickComboController> self(this);
    // The steps run while the sequence runs: a plain pointer keeps it from owning itself.
    gx::SequenceAnimation* seq = sequence.get();
    sequence->addInstant([self, seq](const gx::AnimationPtr&) {
        // A close queued earlier may have done the work already; the flag is cleared so that it
        // does not outlast this request.
        if (!self->_expanded) {
            self->_closing = false;
            return;
        }
        kvdm::Game* game = self->getGame();
        if (self->_pickMode && game && !self->_isLocalPick()) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - self->_openTime).count();
            // A pick opened 0.5 s ago waits another 1.5 s; one opened 3 s ago gives -1 and closes
            // without waiting.
            const float wait = float(2.0 - elapsed);
            // Another player's pick stays on screen at least 2 s.
            if (wait > 0)
                seq->addLambda(
                    [self, wait](const gx::AnimationPtr& step) {
                        // The delayed action holds its own reference, so the step is still there
                        // to be finished when the delay ends.
                        gx::AnimationPtr held = step;
                        self->getRootNode()->runAction(gx::GXSequence::createWithTwoActions(
                            gx::GXDelayTime::create(wait), gx::GXCallLambda::create([held] { held->finish(); })));
                    },
                    [](const gx::AnimationPtr&) {}, false);
        }
        // Added after the wait, so the panel starts to close only when that has finished.
        seq->addInstant([self, seq](const gx::AnimationPtr&) { self->_closeStepTwo(seq); });
    });
    _queue(sequence);
}

// Marks the panel closed first and animates afterwards: coins of a pick, then the inspection
// panel, then the column. Touches and other queued closes see the closed state from here on.
void PickComboController::_closeStepTwo(gx::SequenceAnimation* sequence)
{
    _closing = false;
    if (!_expanded)
        return;
    _expanded = false;
    _showOutsideCatcher(false);
    updateTitle(true);
    if (_isPanelVisible()) {
        // The flights start and end at nodes of the open panel, so they come before it is hidden.
        if (_pickMode)
            if (gx::AnimationPtr coins = _confirmedPickCoinFlights())
                sequence->addAnimation(coins);
        sequence->addAnimation(createHideInspectionAnimation());
    }
    sequence->addAnimation(createCollapseAnimation());
    gx::GXObjectPtr<PickComboController> self(this);
    sequence->addInstant([self](const gx::AnimationPtr&) { self->_closeStepThree(); });
}

void PickComboController::_closeStepThree()
{
    // Mode, combo and ownership are read into locals before reset and the callback, so what
    // follows does not depend on anything changed meanwhile.
    const bool wasPick = _pickMode;
    const kvdm::RacePowerCombo* picked = _selectedCombo;
    const bool ownPick = !wasPick || _isLocalPick();
    reset();
    // Another player's pick is the rules' already: the rules may meanwhile wait
    // for the person's own pick, which this one must never make for them.
    if (_pickCallback && ownPick)
        _pickCallback(gx::GXObjectPtr<PickComboController>(this), picked, true);
    _pickMode = false;
    _pickingSeat = -1;
    _selectedCombo = nullptr;
    updateCloseButtons();
    layoutSlots(true);
    setTitle("", true);
    // After a look the screen's queue goes on where it stood: input as its animation allows.
    gx::AnimationQueue* screenQueue = _screen ? _screen->getAnimationQueue() : nullptr;
    // After a pick no running animation is considered and input is simply enabled. After a look
    // the event that was interrupted decides, as it is about to go on.
    const gx::AnimationPtr running = screenQueue && !wasPick ? screenQueue->getCurrentAnimation() : gx::AnimationPtr();
    if (_screen)
        _screen->setUserInteractionEnabled(!running || running->touchEnabled());
    // The flag goes down before the resume, so the destructor does not resume the queue a second
    // time.
    if (!wasPick && _pausedScreenQueue && _screen && _screen->getAnimationQueue()) {
        _pausedScreenQueue = false;
        _screen->getAnimationQueue()->resume();
    }
}

// Builds the flights of a confirmed pick: coins lying on the chosen combo go to the player's dock,
// and coins paid go to the combos skipped. Returns null when no coin moves, and the caller then
// adds no step.
gx::AnimationPtr PickComboController::_confirmedPickCoinFlights()
{
    gx::GXNode* player = _playerController ? _playerController->getCoinTargetNode() : nullptr;
    auto spawn = gx::SpawnAnimation::create();
    for (auto& slotPtr : _slots) {
        ComboSlotController* slot = slotPtr.get();
        if (slot->combo == _selectedCombo && slot->coinsToWinLayer && player) {
            gx::GXObjectPtr<CoinLayer> coin = slot->coinsToWinLayer;
            // The slot lets go of the layer while the local pointer keeps it, so from here the
            // flight alone decides what becomes of the coins.
            slot->coinsToWinLayer = nullptr;
            spawn->addAnimation(createCoinFlight(coin, slot->coinsToWinLayerContainer, player, true, 0,
                                                 [coin] { coin->removeFromParentAndCleanup(true); }));
        }
        if (slot->coinsToSpendLayer) {
            gx::GXObjectPtr<CoinLayer> coin = slot->coinsToSpendLayer;
            slot->coinsToSpendLayer = nullptr;
            gx::GXObjectPtr<gx::GXNode> target(slot->coinsToWinLayerContainer);
            // The coins stay on the skipped combo.
            spawn->addAnimation(
                createCoinFlight(coin, slot->coinsToSpendLayerContainer, target.get(), false, 0, [coin, target] {
                    // Without cleanup, since the layer is not discarded but moves to another
                    // parent, where it is set upright and centred.
                    coin->removeFromParentAndCleanup(false);
                    coin->setRotation(0);
                    const gx::GXSize size = target->getContentSize();
                    coin->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
                    target->addChild(coin.get());
                }));
        }
    }
    return spawn->childCount() > 0 ? gx::AnimationPtr(spawn) : gx::AnimationPtr();
}

// ---------------------------------------------------------------- looking only

bool PickComboController::closeIfChecking()
{
    if (!isOpenForChecking())
        return false;
    queueClose();
    return true;
}

// The parts that count as the panel for a touch. Entries may be null, so _isOnPanel tests each of
// them.
std::vector<gx::GXNode*> PickComboController::_panelNodes()
{
    return {_combosListPanel, _comboInspectionPanel, _closeButtonSupport, _closeButton};
}

namespace {

// A node's own flag does not tell whether it is on screen: a hidden ancestor hides it too, so the
// whole chain up to the root is checked.
bool shownWithParents(gx::GXNode* node)
{
    for (gx::GXNode* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return true;
}

} // namespace

bool PickComboController::_isOnPanel(const gx::GXPoint& world)
{
    // The bounding box is in the parent's coordinates, while the touch comes in world coordinates.
    // The box is therefore converted through the parent, and a node without one cannot be hit.
    for (gx::GXNode* node : _panelNodes())
        if (node && node->getParent() && shownWithParents(node) &&
            node->getParent()->convertToWorldSpace(node->boundingBox()).containsPoint(world))
            return true;
    return false;
}

// Shows or hides the layer that notices touches beside an open look. It is made at first need and
// then kept hidden between looks. Without a parent for the root or without a screen, a request to
// show hides it instead.
void PickComboController::_showOutsideCatcher(bool shown)
{
    gx::GXNode* parent = _rootNode ? _rootNode->getParent() : nullptr;
    if (!shown || !parent || !_screen) {
        if (_outsideCatcher)
            _outsideCatcher->setVisible(false);
        return;
    }
    if (!_outsideCatcher) {
        gx::GXSmartLayer* layer = gx::GXSmartLayer::create();
        layer->setAssignedName("pickerOutsideCatcher");
        layer->setTouchEnabled(true);
        // The callback keeps the sentinel and not the picker, so the layer does not hold its owner
        // alive; a picker already gone is noticed by the null object.
        auto self = sharedSentinel();
        layer->setTouchCallback(
            [self](gx::GXSmartLayer*, gx::GXSmartLayer::TouchSequence phase, gx::GXTouch* touch, gx::GXEvent*) {
                auto* picker = self && self->object ? static_cast<PickComboController*>(self->object) : nullptr;
                if (!picker || phase != gx::GXSmartLayer::TouchSequence::Began)
                    return picker != nullptr;
                if (picker->_isOnPanel(touch->getLocation()))
                    return true;
                // A click beside the panel closes it and goes on to what it lands on (a dock's button acts).
                picker->closeIfChecking();
                return false;
            });
        _outsideCatcher = layer;
    }
    // The picker's root may have been moved to another parent since the last look, so the layer
    // follows it. One z-order below the root keeps the panel's own controls in front.
    if (_outsideCatcher->getParent() != parent) {
        _outsideCatcher->removeFromParentAndCleanup(true);
        parent->addChild(_outsideCatcher.get(), _rootNode->getZOrder() - 1);
    }
    // The screen's area in the parent's coordinates, worked out at each showing, so a changed
    // position or size of either is taken in.
    const gx::GXRect screen =
        gx::GXNode::convertToNodeSpace(parent, _screen, gx::GXRect(gx::GXPoint(0, 0), _screen->getContentSize()));
    _outsideCatcher->setPosition(screen.origin);
    _outsideCatcher->setContentSize(screen.size);
    _outsideCatcher->setVisible(true);
}

// ---------------------------------------------------------------- handlers

void PickComboController::_confirmSelection(gx::GXObject*, unsigned int)
{
    kvdm::Game* game = getGame();
    // Only the local player's own pick is confirmed here.
    if (!_pickMode || !_expanded || !game || !game->isLocalPlayerTurn() || !_isLocalPick())
        return;
    dockart::playSound("ButtonClick");
    // Hidden at once, so a second press cannot queue another close while the first is still
    // waiting.
    if (_confirmSelectionButton)
        _confirmSelectionButton->setVisible(false);
    queueClose();
}

// The handle opens a closed drawer for a look and closes an open look. An open pick ignores it.
void PickComboController::_expandOrClose(gx::GXObject*, unsigned int)
{
    if (_expanded) {
        if (!_pickMode)
            queueClose();
        return;
    }
    // Must come before open, which passes on the mode it finds.
    _pickMode = false;
    open(nullptr);
}

// Both buttons are switched off during a fade and the one then needed is switched on at its end,
// so a press cannot start the opposite fade halfway.
void PickComboController::_enableMapButtons(bool enabled)
{
    for (gx::GXNode* node : {_showMapButton, _hideMapButton})
        if (auto* button = dynamic_cast<gx::extension::GXControl*>(node))
            button->setEnabled(enabled);
}

// The contents fade as one picture: a combo greyed in the column stays greyed through the fade.
void PickComboController::_fadeContents(int from, gx::GXFiniteTimeAction* fade, std::function<void()> then)
{
    if (auto* layer = dynamic_cast<gx::GXSmartLayer*>(_contents))
        layer->setUseRenderTexture(true);
    if (from >= 0)
        setOpacity(_contents, static_cast<unsigned char>(from));
    // Stops an earlier fade together with its closing step, which would otherwise still change the
    // visibility of contents and buttons.
    _contents->stopAllActions();
    _contents->runAction(gx::GXSequence::createWithTwoActions(fade, gx::GXCallLambda::create(std::move(then))));
}

// Fades the contents out to uncover the map. The details' web views are hidden before the fade,
// and the contents become invisible at its end.
void PickComboController::_showMap(gx::GXObject*, unsigned int)
{
    if (!_contents)
        return;
    _mapShown = true;
    if (_comboDetailsController)
        _comboDetailsController->setWebViewsVisible(false);
    _enableMapButtons(false);
    gx::GXObjectPtr<PickComboController> self(this);
    _fadeContents(-1, gx::GXFadeOut::create(kMapFadeSeconds), [self] {
        if (self->_showMapButton)
            self->_showMapButton->setVisible(false);
        if (auto* hide = dynamic_cast<gx::extension::GXControl*>(self->_hideMapButton)) {
            hide->setEnabled(true);
            hide->setVisible(true);
        }
        self->_contents->setVisible(false);
    });
    // Visible from the start of the fade, yet disabled until the closing step above enables it.
    if (_hideMapButton)
        _hideMapButton->setVisible(true);
}

void PickComboController::_hideMap(gx::GXObject*, unsigned int)
{
    if (!_contents)
        return;
    _mapShown = false;
    // Made visible before the fade, as an invisible node would show nothing of it.
    _contents->setVisible(true);
    _enableMapButtons(false);
    gx::GXObjectPtr<PickComboController> self(this);
    _fadeContents(1, gx::GXFadeTo::create(kMapFadeSeconds, 255), [self] {
        if (self->_hideMapButton)
            self->_hideMapButton->setVisible(false);
        if (auto* show = dynamic_cast<gx::extension::GXControl*>(self->_showMapButton)) {
            show->setEnabled(true);
            show->setVisible(true);
        }
        // The web views return last, once the contents around them are fully opaque.
        if (self->_comboDetailsController)
            self->_comboDetailsController->setWebViewsVisible(true);
        // The render texture serves the fade only; afterwards the contents are drawn directly
        // again.
        if (auto* layer = dynamic_cast<gx::GXSmartLayer*>(self->_contents))
            layer->setUseRenderTexture(false);
    });
}

} // namespace kvapp

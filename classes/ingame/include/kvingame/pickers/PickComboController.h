#pragma once
// The combo pickers: the panel through which the current player looks at the
// row of available combos and picks one, with the coins lying on each combo
// and the coins a pick would cost flying between the player and the skipped
// combos. Two modes: pick mode (opened when the current player must pick; the
// cheapest combo is preselected, or, opened while the rules still finish an
// action, once they wait for a player; each local selection goes to the rules as
// an unconfirmed pick, confirming plays the coin flights, closes and hands
// the confirmed pick to the owner) and check mode (anyone looks; the game's
// animation queue is paused meanwhile and resumed exactly once at the close).
// Open for looking, the screen takes input again once the panel has slid in:
// the handle (a click, or a press dragged off it), a click beside the panel
// and the owner's Escape (closeIfChecking) close it, and the turn goes on
// where it was.
//
// Contract:
// - Kinds: HorizontalPickComboController ("PickComboController", a drawer
//   from the left edge), VerticalPickComboController
//   ("VerticalPickComboController", a drawer from the top edge) and
//   PermanentPickComboController ("PermanentPickComboController", a column
//   that stays on screen, greyed while closed). create throws
//   VRN::Exception when the layout cannot be loaded.
// - The owner (the game screen) calls attachToScreen, setPickCallback,
//   openFor(true) when the current player enters the combo-picking state,
//   queueClose when it leaves it, and refreshAndResume after a game is
//   attached. Every opening, selection and closing runs on the animation
//   queue, after what is already queued.
// - Each slot's root node carries the assigned name "comboSlot<i>" (i from
//   1 in pile order); the picker's root the name of its class.
// - Opened for the person's own pick, the combo shown is the first the
//   keyboard focus lands on, and takes the focus at once while keyboard
//   navigation is active.
// - Opened for looking, it first puts back a stack lifted on the board.
// - A combo is chosen on its press (touch-down; Return on a focused one
//   too), not on the release.
// - Show map and Back to combos fade the contents ("contents", a
//   GXSmartLayer that takes no touch itself) in 0.25 s through a render
//   texture; both buttons are disabled while a fade runs, and the one shown
//   after it is enabled.
// - Main thread only; queued steps hold the picker alive.
#include "kvingame/core/WeakScreen.h"
#include "kvingame/pickers/AssignedTokensOnComboDropTarget.h"
#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/pieces/RacePowerComboLayer.h"
#include "kvingame/docks/SmallPlayerDockController.h"
#include "kvingame/pieces/TokenGroupLayerMap.h"

#include "groundfloor/NodeController.h"

#include "gx/GXAnimationQueue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kvdm {
class Game;
class RacePowerCombo;
class Tokens;
} // namespace kvdm

namespace VRN {
class Notification;
}

namespace gx {
class GXFiniteTimeAction;
}

namespace kvapp {

class GameScreen;
class ComboDetailsController;
class TokenGroupLayerManager;

// The picking player's small dock inside a picker.
class PlayerControllerInPickComboController : public SmallPlayerDockController {
public:
    static gx::GXObjectPtr<PlayerControllerInPickComboController> create();
    gx::GXPoint getCoinRevealOffset() override;

protected:
    PlayerControllerInPickComboController() = default;
};

class PickComboController : public gx::extension::NodeController {
public:
    // One entry of the column: banner, coins to win, coins to spend, tokens.
    class ComboSlotController : public gx::extension::NodeController {
    public:
        static gx::GXObjectPtr<ComboSlotController> create(const kvdm::RacePowerCombo* combo);
        ~ComboSlotController() override;
        void refreshTokens(kvdm::Game* game, const kvdm::Tokens& tokens, bool animated, bool intoPowerContainer);
        void setColor(const gx::gxColor3B& color);
        gx::GXRect getBounds() const;

        const kvdm::RacePowerCombo* combo = nullptr;
        gx::GXNode* comboLayerContainer = nullptr;
        gx::GXNode* coinsToWinLayerContainer = nullptr;
        gx::GXNode* coinsToSpendLayerContainer = nullptr;
        gx::GXNode* tokensContainer = nullptr;
        gx::GXNode* tokensPowerContainer = nullptr;
        // The combo's name and the tokens it starts with, when the layout has them.
        gx::GXNode* comboNameLabel = nullptr;
        gx::GXNode* tokenCountLabel = nullptr;
        TokenGroupLayerMap tokenLayers;
        TokenGroupLayerMap powerTokenLayers;
        gx::GXObjectPtr<RacePowerComboLayer> comboLayer;
        gx::GXObjectPtr<CoinLayer> coinsToWinLayer;
        gx::GXObjectPtr<CoinLayer> coinsToSpendLayer;

    protected:
        ComboSlotController() = default;
        void _fillBindings(gx::extension::GXBBindings& bindings) override;
        void _showNameAndTokens();
    };
    using SlotPtr = gx::GXObjectPtr<ComboSlotController>;
    using PickCallback =
        std::function<void(const gx::GXObjectPtr<PickComboController>&, const kvdm::RacePowerCombo*, bool confirmed)>;

    ~PickComboController() override;

    virtual void attachToScreen(GameScreen* screen) = 0;
    virtual void onScreenShown() {}
    virtual void orientToCurrentPlayer();
    virtual void setTitle(const std::string& text, bool animated);
    virtual void openAnimated(const gx::AnimationPtr& animation) = 0;
    virtual void showInspectionPanel() = 0;
    virtual gx::AnimationPtr createHideInspectionAnimation() = 0;
    virtual gx::AnimationPtr createCollapseAnimation() = 0;
    virtual void reset();
    virtual void updateCloseButtons();
    virtual void updateMapButtons();
    virtual void refresh();
    virtual gx::GXRect getSlotRect(ComboSlotController* slot);
    // The screen's room changed size: the picker takes its place in it again.
    // False while it is moving and cannot be placed yet (asked again later).
    virtual bool followScreenSize() { return true; }

    void setPickCallback(PickCallback callback) { _pickCallback = std::move(callback); }
    // Registers the target that takes tokens laid on a combo (the copycat's).
    void addDropTargetsTo(TokenGroupLayerManager* manager);
    AssignedTokensOnComboDropTarget* getAssignedTokensTarget() const { return _assignedTokensTarget.get(); }
    // Opens for picking or for checking. The screen's queue may reach a
    // player's pick after the rules have moved on to the next player: the
    // picker then shows `picking` (by default the current player) for the
    // whole of that pick, its title, its dock, its buttons and its coins.
    void openFor(bool forPicking, const kvdm::Player* picking = nullptr);
    void queueClose();
    void refreshAndResume();
    kvdm::Game* getGame() const;
    GameScreen* getScreen() const { return _screen.get(); }

    bool isExpanded() const { return _expanded; }
    bool isPickMode() const { return _pickMode; }
    // Open for looking only, and not closing yet: its handle, Escape and a
    // click beside it close it.
    bool isOpenForChecking() const { return _expanded && !_pickMode && !_closing; }
    // Closes a panel open for looking; false (nothing done) otherwise.
    bool closeIfChecking();
    const kvdm::RacePowerCombo* getSelectedCombo() const { return _selectedCombo; }
    const std::vector<SlotPtr>& getSlots() const { return _slots; }
    gx::AnimationQueue* getAnimationQueue() const { return _animationQueue.get(); }

    // Coin helpers.
    void setCoinLayer(int count, gx::GXNode* container, gx::GXObjectPtr<CoinLayer>& member);
    gx::AnimationPtr createCoinsToSpendAnimation(ComboSlotController* slot, int count, bool animated);
    gx::AnimationPtr createCoinFlight(const gx::GXObjectPtr<CoinLayer>& coin, gx::GXNode* from, gx::GXNode* to,
                                      bool flip, float startAngle, std::function<void()> completion);

    // Layout handlers.
    void _confirmSelection(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _expandOrClose(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _showMap(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _hideMap(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void selectCombo(const kvdm::RacePowerCombo* combo, bool animated, bool notify);

protected:
    PickComboController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

    void rebuildSlots();
    void clearSlots();
    void layoutSlots(bool animated);
    void updateDetails();
    void updateTitle(bool animated);
    void refreshSlotTokens(bool animated);
    void refreshCoinsToSpend(bool animated);
    void open(std::function<void()> completion);
    void _open(std::function<void()> completion, bool pickMode, int seat);
    void onOpened();
    // Chooses the first combo without telling the rules; refused while the
    // game takes no action, it is chosen once the rules wait for a player.
    void _preselectFirstCombo();
    // The person's own pick: the combo shown comes first for the keyboard, and takes a focus in use.
    void takeKeyboardFocus();
    void removePlayerController();
    void removeDetailsController();
    void removeComboPickedObserver();
    // The touch-down of a combo layer.
    void _comboTouched(gx::GXObject* sender, unsigned int event);
    void _onComboTouched(RacePowerComboLayer* layer);
    void _enableMapButtons(bool enabled);
    // Runs the fade on the contents drawn through a render texture (from that
    // opacity when not negative), then the step.
    void _fadeContents(int from, gx::GXFiniteTimeAction* fade, std::function<void()> then);
    void _closeStepTwo(gx::SequenceAnimation* sequence);
    void _closeStepThree();
    gx::AnimationPtr _confirmedPickCoinFlights();
    void _queue(const gx::AnimationPtr& animation);
    int _rotationForCurrentPlayer() const;
    // The player whose pick the panel shows (the current player outside a pick).
    kvdm::Player* _shownPlayer() const;
    // Whether that player plays on this machine: the pick is the person's own.
    bool _isLocalPick() const;
    bool _isPanelVisible() const;
    // While open for looking, a layer under the panel that covers the whole
    // screen: a click beside the panel closes it and goes on to what it lands
    // on, as it would with the panel closed.
    void _showOutsideCatcher(bool shown);
    // Whether a point of the window falls on what the panel shows.
    bool _isOnPanel(const gx::GXPoint& world);
    // The parts of the panel that a click may land on without closing it.
    virtual std::vector<gx::GXNode*> _panelNodes();

    // Its animations may keep the picker beyond its screen.
    WeakScreen _screen;
    // The root's size as its layout gave it.
    gx::GXSize _layoutSize;
    gx::GXNode* _contents = nullptr;
    gx::GXNode* _title = nullptr;
    gx::GXNode* _combosListPanel = nullptr;
    gx::GXNode* _combosContainer = nullptr;
    std::vector<SlotPtr> _slots;
    bool _expanded = false;
    bool _pickMode = false;
    bool _mapShown = false;
    gx::GXNode* _showMapButton = nullptr;
    gx::GXNode* _hideMapButton = nullptr;
    gx::GXNode* _playerControllerContainer = nullptr;
    gx::GXObjectPtr<PlayerControllerInPickComboController> _playerController;
    gx::GXNode* _comboInspectionPanel = nullptr;
    gx::GXNode* _inspectionContents = nullptr;
    gx::GXPoint _inspectionPanelPosition;
    gx::GXNode* _comboDetailsControllerContainer = nullptr;
    gx::GXObjectPtr<ComboDetailsController> _comboDetailsController;
    std::unique_ptr<AssignedTokensOnComboDropTarget> _assignedTokensTarget;
    TokenGroupLayerManager* _dropTargetManager = nullptr;
    gx::GXNode* _confirmSelectionButton = nullptr;
    std::chrono::steady_clock::time_point _openTime;
    const kvdm::RacePowerCombo* _selectedCombo = nullptr;
    PickCallback _pickCallback;
    gx::GXNode* _closeButtonSupport = nullptr;
    gx::GXNode* _closeButton = nullptr;
    gx::GXObjectPtr<gx::AnimationQueue> _animationQueue;
    bool _pausedScreenQueue = false; // check mode holds one pause on the screen's queue
    int _pickingSeat = -1;           // the seat whose pick is shown; -1 outside a pick
    bool _closing = false;           // a close is queued and has not begun to close
    float _slotGap = -1.0f;
    char _comboPickedKey = 0;
    char _readyKey = 0;
    gx::GXObjectPtr<gx::GXNode> _outsideCatcher;
};

// What both drawers share: the slides, the sounds, the positions.
class CollapsablePickComboController : public PickComboController {
public:
    // The drawer's place among the children of the screen's contents node.
    static constexpr int kDrawerZOrder = 1000;
    void attachToScreen(GameScreen* screen) override;
    void openAnimated(const gx::AnimationPtr& animation) override;
    void showInspectionPanel() override;
    gx::AnimationPtr createHideInspectionAnimation() override;
    gx::AnimationPtr createCollapseAnimation() override;
    virtual gx::GXPoint getCollapsedPosition() = 0;
    virtual gx::GXPoint getExpandedPosition() = 0;
    bool followScreenSize() override;
    // What the closed drawer shows: the handle at its edge of the window.
    gx::GXNode* getHandleContainer() const { return _handleContainer; }

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    // Shrinks the drawer to the screen's room when it is smaller, whole.
    void _fitIntoRoom();
    // A closed drawer is only its handle: what it holds waits out of sight.
    void _showContents(bool shown);
    std::vector<gx::GXNode*> _panelNodes() override;
    gx::GXPoint _collapsedPosition;
    gx::GXNode* _handleContainer = nullptr;

public:
    ~CollapsablePickComboController() override;
};

class HorizontalPickComboController : public CollapsablePickComboController {
public:
    static gx::GXObjectPtr<HorizontalPickComboController> create();
    // The handle at the middle of the left edge; where the board reaches that
    // edge, in the middle of the room above the board (else below it) when
    // that room is tall enough.
    gx::GXPoint getCollapsedPosition() override;
    gx::GXPoint getExpandedPosition() override;

protected:
    HorizontalPickComboController() = default;
    // Where the closed handle's middle stands on the window's left edge.
    float _handleMiddle(gx::GXNode* contents, const gx::GXSize& handle) const;
    float _handleLift = 0; // how far the closed handle stands above the middle
};

class VerticalPickComboController : public CollapsablePickComboController {
public:
    static gx::GXObjectPtr<VerticalPickComboController> create();
    ~VerticalPickComboController() override;
    gx::GXPoint getCollapsedPosition() override;
    gx::GXPoint getExpandedPosition() override;
    void updateCloseButtons() override;
    void updateMapButtons() override;

protected:
    VerticalPickComboController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    gx::GXNode* _innerCloseButton = nullptr;
};

class PermanentPickComboController : public PickComboController {
public:
    static gx::GXObjectPtr<PermanentPickComboController> create();
    ~PermanentPickComboController() override;

    void attachToScreen(GameScreen* screen) override;
    void onScreenShown() override;
    void setTitle(const std::string& text, bool animated) override;
    void openAnimated(const gx::AnimationPtr& animation) override;
    void showInspectionPanel() override;
    gx::AnimationPtr createHideInspectionAnimation() override;
    gx::AnimationPtr createCollapseAnimation() override;
    void reset() override;
    void updateCloseButtons() override;
    void refresh() override;
    gx::GXRect getSlotRect(ComboSlotController* slot) override;
    void setSlotsDimmed(bool dim, float duration, std::function<void()> completion);

protected:
    PermanentPickComboController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    std::vector<gx::GXNode*> _panelNodes() override;

    gx::GXPoint _listPanelPosition;
    gx::GXNode* _availableCombosLabelContainer = nullptr;
    gx::GXNode* _availableCombosLabel = nullptr;
    gx::GXNode* _messagePanel = nullptr;
    bool _messageShown = true;
    bool _shown = false;
    char _waitingKey = 0;
};

} // namespace kvapp

#pragma once
// The part every real game screen shares, the standard and the
// face-to-face variants alike: the board in "mapContainer", its stacks, the
// docks and the combo picker, and the pick's way to the rules.
//
// Contract:
// - The picker is the permanent column when the screen's width over height
//   is at least 16/11 and either the user default "displayMode" (default 2)
//   is not 0 or the game has four or more players; otherwise the variant's
//   drawer, and the board also takes the column's place. It opens when the
//   current player starts to pick a combo and closes when that state ends.
// - A pick goes to the rules only while canPickCombo holds and it is the
//   local player's turn; a refusal is logged, never thrown out of a handler.
// - Once seated, the docks (with their hands) and the picker are the drop
//   targets of the map's stacks.
// - A new game's set-up waits for its seats to be filled by its first
//   events; a game the screen then cannot seat goes back to the play screen.
// - _loaded loads a variant's layout with the game attached, or answers none
//   with the reason in lastError(): a game a variant cannot seat
//   (std::out_of_range from addPlayer), a layout that cannot be loaded or a
//   board whose definitions are wrong.
// - The screen's scene node carries the assigned name "gameScreen" and its
//   type is the variant's class name. Main thread only.
// - Escape closes the combos opened for looking before it asks to leave.
#include "kvingame/map/MapGameScreen.h"

#include <optional>
#include <string>

namespace kvdm {
class RacePowerCombo;
}

namespace kvapp {

class PickComboController;
class PlayerDockController;
class StackedPlayerController;

class BoardGameScreen : public MapGameScreen {
public:
    // The 16/11 rule for the permanent picker.
    static bool usesPermanentPicker(float width, float height, int displayMode, int players);

    ~BoardGameScreen() override;
    void setUpForGame() override;
    gx::GXObjectPtr<gx::extension::NodeController> createPickComboController() override;
    void onEnterTransitionDidFinish() override;
    std::vector<std::string> picturesShownLater() override;
    // Escape first closes the combos opened for looking.
    bool onBack() override;

    PickComboController* getPickComboController() const;
    PlayerDockController* getPlayerDockController(const kvdm::Player& player);

protected:
    BoardGameScreen(const std::string& layout, std::shared_ptr<GameModeData> mode)
        : MapGameScreen(layout, std::move(mode))
    {}
    // Loads the screen's layout with the game attached; none (reason in
    // lastError) when it cannot show the game.
    static ScreenPtr _loaded(BoardGameScreen* raw, const char* layout, const std::shared_ptr<kvdm::Game>& game);
    virtual gx::GXObjectPtr<gx::extension::NodeController> _createDrawer();
    kvdm::Player* _mainPlayer();
    // The 16/11 rule for this screen, and room left for the whole board
    // beside the column once the board is placed; false without a place for
    // the column.
    bool _wantsPermanentPicker();
    bool _columnLeavesBoardWhole() const;
    gx::GXSize _laidOutSize(gx::GXNode* node) const;
    void _widenBoardOverPickerColumn();
    gx::SizeAttributes _recordFrameSize(const gx::GXSize& size);
    void _placeBoard();
    void _setUpWhenSeated(float dt);
    void _refitOnResize(float dt);
    // Places the docks in their containers as the layouts sized them; runs
    // again whenever a layout pass gives one of those containers another size.
    virtual void _placeDocks() {}
    // Chooses, for the window's size, where the parts around the board stand;
    // runs once the docks are seated and before every refit.
    virtual void _arrangeForWindow() {}
    // Docks and picker follow the sizes their containers have now.
    void _followDockRooms();
    // The turn counter in the acting player's dock, whose banner lights up.
    gx::GXNode* _turnCounterPlace(const kvdm::Player& player) override;
    void _markActingPlayer(const kvdm::Player* player) override;
    // Widens the frame over an unused column, then fits the board into it.
    void _fitFrameAndMap();
    void _clearDrawerHandle();
    bool _seated() const;
    void _registerDropTargets();
    void _attachPicker();
    void _observePlayerStates();
    void _onPick(const kvdm::RacePowerCombo* combo, bool confirmed);
    // Opens the picker for the player whose state became combo picking, closes it otherwise.
    void _onPlayerStateChanged();
    void _onPlayerStateChanged(bool picking, int seat);
    // Takes a node out of its parent and puts it back at another z-order.
    static void _reorder(gx::GXNode* node, int z);
    // The always-open dock of the player at the bottom, at the top of its
    // container (which then comes to the front of its siblings).
    gx::GXObjectPtr<StackedPlayerController> _addBottomDock(kvdm::Player& player, gx::GXNode* container);

    char _pickerObserverKey = 0;
    std::optional<bool> _permanentColumn; // decided with the board
    gx::GXSize _fittedFrame;              // the frame the board was last fitted to
    gx::GXSize _laidOutFrame;             // the layouts' size of that frame
    std::vector<float> _dockRooms;        // the container sizes the docks were placed for
    bool _pickerPlaced = true;            // false while the picker waits to follow a new size
};

} // namespace kvapp

#pragma once
// The real game screens: the map with its stacks, the player docks and the
// combo picker for one family of games and one screen size.
//
// - BoardGameScreen: common base of these and of the face-to-face
//   screens (F2FGameScreen.h); places the board in "mapContainer", owns
//   the picker (the permanent column when the screen's width over height
//   is at least 16/11 and either the user default "displayMode" (default
//   2) is not 0 or the game has four or more players; otherwise the
//   variant's drawer, and the board also takes the column's place), opens
//   it when the current player starts to pick a combo and closes it when
//   that state ends. A pick goes to the rules only while canPickCombo
//   holds and it is the local player's turn; a refusal is logged, never
//   thrown out of a handler.
// - StandardGameScreen: base of the three screens below.
// - GameScreen_2Or3Players ("GameScreen_2Or3Players"): large main dock,
//   one or two small docks; horizontal drawer.
// - GameScreen_MoreThan3Players ("GameScreen_MoreThan3Players"): stacked
//   docks (the others at z orders n, n-1, ...), embedded action buttons,
//   modal messages in the panel layout; vertical drawer.
// - GameScreen_2Or3PlayersSmall ("GameScreen_2Or3PlayersSmall"): as the
//   previous one for 2 or 3 players in display mode 0.
// - createVariant: the choice of GameScreen::createForGame by player count
//   and "displayMode"; a face-to-face game (mode 1) gets GameScreen_F2F,
//   or GameScreen_F2FSmall in display mode 0. It answers none (reason in
//   lastError()) for a game a variant cannot seat (std::out_of_range from
//   addPlayer), a layout that cannot be loaded or a board whose
//   definitions are wrong.
// - The screen's scene node carries the assigned name "gameScreen" and its
//   type is the variant's class name. Main thread only.
#include "kvingame/GameMap.h"
#include "kvingame/GameScreen.h"

#include <string>

namespace kvdm {
class RacePowerCombo;
}

namespace kvapp {

class ActionButtonsController;
class PickComboController;
class StackedPlayerController;

// The part every real game screen shares: the board in "mapContainer", its
// stacks, the combo picker and the pick's way to the rules. The standard
// screens and the face-to-face screens derive from it.
class BoardGameScreen : public GameScreen {
public:
    // The 16/11 rule for the permanent picker.
    static bool usesPermanentPicker(float width, float height, int displayMode, int players);
    static int displayMode();

    ~BoardGameScreen() override;
    void setUpForGame() override;
    TokenGroupLayerManager* getTokenGroupLayerManager() override;
    RegionHighlights* getRegionHighlights() override;
    PlayerDockController* getPlayerDockController(const kvdm::Player& player) override;
    void refreshRegion(int regionIndex) override;
    void resetMapZoom() override;
    gx::GXObjectPtr<gx::extension::NodeController> createPickComboController() override;
    void onEnterTransitionDidFinish() override;

    PickComboController* getPickComboController() const;
    GameMap* getMap() const { return _map; }
    // The tokens the map shows on a region; -1 for a region it does not know.
    int shownTokenCount(int regionIndex) const;

protected:
    BoardGameScreen(const std::string& layout, std::shared_ptr<GameModeData> mode) : GameScreen(layout, std::move(mode))
    {}
    // Loads the screen's layout with the game attached; none (reason in
    // StandardGameScreen::lastError) when it cannot show the game.
    static ScreenPtr _loaded(BoardGameScreen* raw, const char* layout, const std::shared_ptr<kvdm::Game>& game);
    virtual gx::GXObjectPtr<gx::extension::NodeController> _createDrawer();
    kvdm::Player* _mainPlayer();
    // The 16/11 rule for this screen; false without a place for the column.
    bool _wantsPermanentPicker();
    void _widenBoardOverPickerColumn();
    void _placeBoard();
    void _setUpWhenSeated(float dt);
    bool _seated() const;
    void _attachPicker();
    void _observePlayerStates();
    void _onPick(const kvdm::RacePowerCombo* combo, bool confirmed);
    void _onPlayerStateChanged();
    // Takes a node out of its parent and puts it back at another z-order.
    static void _reorder(gx::GXNode* node, int z);
    // The always-open dock of the player at the bottom, at the top of its
    // container (which then comes to the front of its siblings).
    gx::GXObjectPtr<StackedPlayerController> _addBottomDock(kvdm::Player& player, gx::GXNode* container);

    GameMap* _map = nullptr; // a child of the map container
    char _pickerObserverKey = 0;
};

class StandardGameScreen : public BoardGameScreen {
public:
    static ScreenPtr createVariant(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    static const std::string& lastError();

    ~StandardGameScreen() override;
    bool isStandardGameScreen() override { return true; }

protected:
    StandardGameScreen(const std::string& layout, std::shared_ptr<GameModeData> mode)
        : BoardGameScreen(layout, std::move(mode))
    {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

    gx::GXNode* _goToNextGameHost = nullptr;
};

class GameScreen_2Or3Players : public StandardGameScreen {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    ~GameScreen_2Or3Players() override;
    std::string getType() const override { return "GameScreen_2Or3Players"; }
    void addPlayer(kvdm::Player& player) override;
    void rotateDocksToCurrentPlayer() override;
    gx::GXNode* getChatButton() override;
    PlayerDockController* getLargePlayerDock();

protected:
    using StandardGameScreen::StandardGameScreen;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _addSmallDock(kvdm::Player& player, gx::GXNode* container);

    gx::GXNode* _topBar = nullptr;
    gx::GXNode* _smallController1Container = nullptr;
    gx::GXNode* _controllerSeparator = nullptr;
    gx::GXNode* _smallController2Container = nullptr;
};

class GameScreen_MoreThan3Players : public StandardGameScreen {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    ~GameScreen_MoreThan3Players() override;
    std::string getType() const override { return "GameScreen_MoreThan3Players"; }
    void addPlayer(kvdm::Player& player) override;
    void rotateDocksToCurrentPlayer() override;
    gx::GXNode* getChatButton() override { return _chatButton; }
    void onWaitingForPlayer(const VRN::Notification& notification) override;
    void showModalMessage(const std::string& text, const kvdm::Player* player) override;
    void layoutStackedPlayers();
    ActionButtonsController* getActionButtons() const { return _actionButtons.get(); }
    gx::GXNode* getStackedControllersContainer() const { return _stackedControllersContainer; }

protected:
    using StandardGameScreen::StandardGameScreen;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    gx::GXObjectPtr<gx::extension::NodeController> _createDrawer() override;
    void _onExpansion(StackedPlayerController* dock, bool opening, int phase);
    void _updateActionButtons();

    gx::GXNode* _mapAdorners = nullptr;
    gx::GXNode* _stackedControllersContainer = nullptr;
    gx::GXNode* _currentControllerContainer = nullptr;
    gx::GXNode* _modalPanelControllerContainer = nullptr;
    gx::GXNode* _chatButton = nullptr;
    gx::GXNode* _chatSupportLayer = nullptr;
    gx::GXObjectPtr<ActionButtonsController> _actionButtons;
    bool _addedPlayers = false;
};

class GameScreen_2Or3PlayersSmall : public GameScreen_MoreThan3Players {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    std::string getType() const override { return "GameScreen_2Or3PlayersSmall"; }

protected:
    using GameScreen_MoreThan3Players::GameScreen_MoreThan3Players;
};

} // namespace kvapp

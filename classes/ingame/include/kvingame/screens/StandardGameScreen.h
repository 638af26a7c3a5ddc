#pragma once
// The standard game screens: the map with its stacks, the player docks and
// the combo picker for one family of games and one screen size (their
// common part is BoardGameScreen.h; GameScreenFlow chooses among them).
//
// - StandardGameScreen: base of the three screens below.
// - GameScreen_2Or3Players ("GameScreen_2Or3Players"): large main dock
//   ("LargePlayerDockController" in "contentsNode" at z-order 10, in its
//   bottom right corner, clear of the combo drawer), one or two small docks;
//   horizontal drawer.
// - GameScreen_MoreThan3Players ("GameScreen_MoreThan3Players"): stacked
//   docks (the others at z orders n, n-1, ...), embedded action buttons,
//   modal messages in the panel layout; vertical drawer. The other players'
//   docks stand in a column at the right edge, or, where that leaves the
//   board the larger (the window narrower than the board beside two
//   columns), in rows across the top with the board below them: the next
//   player first, each dock's drawer opening down over the board.
// - GameScreen_2Or3PlayersSmall ("GameScreen_2Or3PlayersSmall"): as the
//   previous one for 2 or 3 players in display mode 0.
// - create answers none (reason in lastError()) for a game the variant
//   cannot seat, a layout that cannot be loaded or a board whose
//   definitions are wrong. Main thread only.
#include "kvingame/screens/BoardGameScreen.h"

#include "groundfloor/GXLayout.h"

#include <string>
#include <utility>
#include <vector>

namespace kvapp {

class ActionButtonsController;

class StandardGameScreen : public BoardGameScreen {
public:
    ~StandardGameScreen() override;
    bool isStandardGameScreen() override { return true; }
    // Where the online games' next-game panel goes.
    gx::GXNode* getGoToNextGameHost() const { return _goToNextGameHost; }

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
    // The main dock in the contents' bottom right corner.
    void _placeLargeDock();
    // The main dock in its corner, the small docks at the top of their containers.
    void _placeDocks() override;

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
    // The chat panels' layer, with the layout's chat anchors.
    gx::GXNode* getChatSupportLayer() const { return _chatSupportLayer; }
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
    // The main dock at the top of its container, the others stacked.
    void _placeDocks() override;
    // The other players' docks in the column or in the band, whichever leaves the larger board.
    void _arrangeForWindow() override;
    float _bandHeight(float width) const;
    bool _bandGivesLargerBoard(const gx::GXSize& window, float bandHeight) const;
    void _arrangeBand(float bandHeight);
    void _arrangeColumn();
    void _layoutStackedBand();

    gx::GXNode* _mapAdorners = nullptr;
    gx::GXNode* _stackedControllersContainer = nullptr;
    gx::GXNode* _currentControllerContainer = nullptr;
    gx::GXNode* _modalPanelControllerContainer = nullptr;
    gx::GXNode* _chatButton = nullptr;
    gx::GXNode* _chatSupportLayer = nullptr;
    gx::GXObjectPtr<ActionButtonsController> _actionButtons;
    bool _addedPlayers = false;
    // The layout file's geometry of the parts the band moves, for the column.
    std::vector<std::pair<gx::GXNode*, gx::GXLayout::ChildGeometry>> _columnGeometry;
    bool _dockBand = false;
    gx::GXSize _arrangedFor; // the window the parts were last arranged for
};

class GameScreen_2Or3PlayersSmall : public GameScreen_MoreThan3Players {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    std::string getType() const override { return "GameScreen_2Or3PlayersSmall"; }

protected:
    using GameScreen_MoreThan3Players::GameScreen_MoreThan3Players;
};

} // namespace kvapp

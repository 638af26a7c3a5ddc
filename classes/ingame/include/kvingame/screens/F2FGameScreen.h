#pragma once
// The face-to-face game screens: two players on one device, sitting on
// opposite sides of it. The second player's dock is turned by 180 degrees
// and marked upside down, so that messages, pickers and details shown for
// that player turn toward them too.
//
// - GameScreen_F2F ("GameScreen"): the large display mode; two large docks
//   in "contentsNode" at z-order 10 (player 1's "LargePlayerDockController" at
//   the origin, player 2's "LargePlayerDockControllerWithMenuSpace" turned at
//   the top, the menu button between them, turned toward the player whose turn
//   the screen shows and drawn above the open combo drawer, so that it takes
//   its presses during a pick too), each with its own action buttons;
//   horizontal picker drawer; modal messages in the bar layout.
//   "verticalBarOnMap" goes away only on mobile targets of 4:3 or narrower.
// - GameScreen_F2FSmall ("GameScreen_2Or3PlayersSmall"): display mode 0;
//   player 1 in the bottom stacked dock with the screen's action buttons,
//   player 2 in a stacked dock with its own buttons; vertical picker drawer;
//   modal messages in the panel layout.
// - Both need two players: fewer make addPlayer throw std::out_of_range,
//   which create reports as none (reason in lastError()).
//   Neither rotates docks to the current player; both are not standard
//   screens (the single-device controller plays them as face to face).
// - Main thread only.
#include "kvingame/screens/BoardGameScreen.h"

#include <string>
#include <utility>

namespace kvapp {

class ActionButtonsController;

class GameScreen_F2F : public BoardGameScreen {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    ~GameScreen_F2F() override;
    std::string getType() const override { return "GameScreen_F2F"; }
    void addPlayer(kvdm::Player& player) override;
    void rotateDocksToCurrentPlayer() override {}
    int getRotationForPlayer(const kvdm::Player& player) override;
    void updateForAspectRatio(float ratio, bool mobile) override;
    gx::GXNode* getVerticalBarOnMap() const { return _verticalBarOnMap; }

protected:
    using BoardGameScreen::BoardGameScreen;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    // The two seats in seat order; throws std::out_of_range without them.
    std::pair<kvdm::Player*, kvdm::Player*> _seats(size_t needed);
    // The far dock along the top edge of the contents.
    void _placeDocks() override;
    // The shared Menu button reads for the player whose turn the screen shows.
    void _turnMenuToShownPlayer();

    gx::GXNode* _verticalBarOnMap = nullptr;
    // The key of the turn observation: the screen framework drops the
    // screen's own ones when it appears, after the docks are set.
    char _turnObserver = 0;
};

class GameScreen_F2FSmall : public GameScreen_F2F {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);
    ~GameScreen_F2FSmall() override;
    std::string getType() const override { return "GameScreen_F2FSmall"; }
    void addPlayer(kvdm::Player& player) override;
    bool usesModalMessagePanel() override { return true; }
    ActionButtonsController* getActionButtons() const { return _actionButtons.get(); }

protected:
    using GameScreen_F2F::GameScreen_F2F;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    gx::GXObjectPtr<gx::extension::NodeController> _createDrawer() override;
    // The near dock at the top of its container, the far one in the middle of its own.
    void _placeDocks() override;

    gx::GXNode* _chatButton = nullptr;
    gx::GXNode* _stackedControllersContainer = nullptr;
    gx::GXNode* _currentControllerContainer = nullptr;
    gx::GXObjectPtr<ActionButtonsController> _actionButtons;
};

} // namespace kvapp

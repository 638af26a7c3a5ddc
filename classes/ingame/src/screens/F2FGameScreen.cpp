// The face-to-face screens: the two seats' docks on opposite sides.
#include "kvingame/screens/F2FGameScreen.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/docks/StackedPlayerController.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include <VRN/NotificationCenter.h>

#include <stdexcept>

namespace kvapp {

namespace {

// The far side's dock turns about its centre and keeps its bottom-left placement.
void turnAround(gx::GXNode* node)
{
    // With the anchor ignored for positioning, later setPosition calls still name the bottom-left
    // corner, while the anchor at 0.5, 0.5 serves only as the pivot. A half turn about the centre
    // covers the same rectangle, so the placing code needs no correction for it.
    node->ignoreAnchorPointForPosition(true);
    node->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    node->setRotation(180);
}

} // namespace

// ---------------------------------------------------------------- large

GameScreen::ScreenPtr GameScreen_F2F::create(const std::shared_ptr<kvdm::Game>& game,
                                             const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_F2F("GameScreen", mode), "GameScreen", game);
}

// The turn observer is registered under the address of _turnObserver, not under the screen, so it
// has to be removed by that key as well.
GameScreen_F2F::~GameScreen_F2F()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
    VRN::NotificationCenter::getInstance().removeObserver(&_turnObserver);
    if (_verticalBarOnMap)
        _verticalBarOnMap->release();
}

// The pointer filled in through this binding counts as an owned reference, which the destructor or
// updateForAspectRatio gives back.
void GameScreen_F2F::_fillBindings(gx::extension::GXBBindings& bindings)
{
    BoardGameScreen::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("verticalBarOnMap", &_verticalBarOnMap);
}

// Returns the players of seats 0 and 1; the second is null when only one is needed. The size is
// tested before the elements are read, so needed must be at least 1. With one player and needed at
// 2, the size test 1 < 2 already throws.
std::pair<kvdm::Player*, kvdm::Player*> GameScreen_F2F::_seats(size_t needed)
{
    const auto& players = _game->getGameState().players();
    if (players.size() < needed || !players[0] || (needed > 1 && !players[1]))
        throw std::out_of_range("a face-to-face screen needs two players");
    return {players[0].get(), needed > 1 ? players[1].get() : nullptr};
}

// The argument is not used: the first call builds both docks from the game state and later calls
// stop at the _docks test. Both players must therefore be in the state by the first call. _seats
// throws before a dock is stored, which leaves _docks empty in that case.
void GameScreen_F2F::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game)
        return;
    auto [first, second] = _seats(2);
    auto near = LargePlayerDockController::create(false);
    // The order in _docks matters: index 0 is the near dock, and _placeDocks moves index 1 as the
    // far one.
    _docks.push_back(near);
    near->setPlayer(_game.get(), this, first);
    near->getRootNode()->setPosition(gx::GXPoint(0, 0));
    auto far = LargePlayerDockController::create(true);
    far->setUpsideDown(true);
    _docks.push_back(far);
    far->setPlayer(_game.get(), this, second);
    gx::GXNode* node = far->getRootNode();
    turnAround(node);
    if (!_contentsNode)
        return;
    _contentsNode->addChild(near->getRootNode(), 10);
    _contentsNode->addChild(node, 10);
    _placeDocks();
    // The menu button sits between the docks, turned toward the player whose turn it is, above
    // them and above the combo drawer that opens over them: the menu is reached during a pick too.
    _reorder(_menuButton, CollapsablePickComboController::kDrawerZOrder + 1);
    // The observer below reports only changes, so the starting rotation is set here by hand.
    _turnMenuToShownPlayer();
    // The callback holds the sentinel instead of the screen, so the registration does not keep the
    // screen alive; it does nothing once the sentinel's object is null.
    auto self = sharedSentinel();
    VRN::NotificationCenter::getInstance().addObserver(
        &_turnObserver, kCurrentPlayerChanged,
        [self](void*, const VRN::Notification&) {
            if (self && self->object)
                static_cast<GameScreen_F2F*>(self->object)->_turnMenuToShownPlayer();
        },
        static_cast<void*>(this), 0);
}

void GameScreen_F2F::_turnMenuToShownPlayer()
{
    if (!_menuButton || !_game)
        return;
    const kvdm::GameState& state = _game->getGameState();
    const int seat = getShownPlayerSeat();
    // A seat outside 0 to playerCount - 1 gives no player, and the menu button then stands upright
    // at rotation 0.
    const kvdm::Player* player = seat >= 0 && size_t(seat) < state.playerCount() ? state.player(seat) : nullptr;
    _menuButton->setRotation(player ? getRotationForPlayer(*player) : 0);
}

// Only the far dock depends on the height; the near one stays at the origin where addPlayer put
// it. With contents 768 high and a dock 200 high, the far dock's bottom edge goes to 568 and its
// top edge meets the top of the contents.
void GameScreen_F2F::_placeDocks()
{
    if (_docks.size() < 2 || !_contentsNode)
        return;
    gx::GXNode* node = _docks[1]->getRootNode();
    node->setPosition(gx::GXPoint(0, _contentsNode->getContentSize().height - node->getContentSize().height));
}

// A player without a dock counts as upright, the same as one whose dock is not upside down.
int GameScreen_F2F::getRotationForPlayer(const kvdm::Player& player)
{
    PlayerDockController* dock = getPlayerDockController(player);
    return dock && dock->isUpsideDown() ? 180 : 0;
}

void GameScreen_F2F::updateForAspectRatio(float ratio, bool mobile)
{
    BoardGameScreen::updateForAspectRatio(ratio, mobile);
    // A narrow handheld screen has no room for the bar beside the board.
    if (mobile && ratio <= 1.3333334f && _verticalBarOnMap) {
        // The screen's own reference keeps the node alive while it leaves its parent. Clearing the
        // pointer afterwards stops the destructor from releasing it twice. The removal is final: a
        // later, wider ratio does not bring the bar back.
        _verticalBarOnMap->removeFromParentAndCleanup(true);
        _verticalBarOnMap->release();
        _verticalBarOnMap = nullptr;
    }
}

// ---------------------------------------------------------------- small

GameScreen::ScreenPtr GameScreen_F2FSmall::create(const std::shared_ptr<kvdm::Game>& game,
                                                  const std::shared_ptr<GameModeData>& mode)
{
    // GameScreen_2Or3PlayersSmall::create passes the same screen name, so a change to what is
    // loaded under it concerns both classes.
    return _loaded(new GameScreen_F2FSmall("GameScreen_2Or3PlayersSmall", mode), "GameScreen_2Or3PlayersSmall", game);
}

GameScreen_F2FSmall::~GameScreen_F2FSmall()
{
    // The controller was given this screen and the game as plain pointers in addPlayer, so they
    // are taken back before the screen goes.
    if (_actionButtons)
        _actionButtons->setPlayer(nullptr, nullptr, nullptr);
    for (gx::GXNode* node : {_chatButton, _stackedControllersContainer, _currentControllerContainer})
        if (node)
            node->release();
}

void GameScreen_F2FSmall::_fillBindings(gx::extension::GXBBindings& bindings)
{
    GameScreen_F2F::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("stackedControllersContainer", &_stackedControllersContainer);
    m->addMember("currentControllerContainer", &_currentControllerContainer);
    m->addMember("chatButton", &_chatButton);
    // The action buttons load embedded in this screen, so their controller must exist and add its
    // bindings before loading; _didLoad then completes it.
    _actionButtons = ActionButtonsController::create();
    _actionButtons->prepareEmbeddedLoading(bindings);
}

void GameScreen_F2FSmall::_didLoad()
{
    _actionButtons->completeEmbeddedLoadingWithNode(nullptr);
    if (_chatButton)
        _chatButton->setVisible(false);
    GameScreen_F2F::_didLoad();
}

gx::GXObjectPtr<gx::extension::NodeController> GameScreen_F2FSmall::_createDrawer()
{
    return VerticalPickComboController::create();
}

void GameScreen_F2FSmall::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game || !_currentControllerContainer || !_stackedControllersContainer)
        return;
    kvdm::Player* first = _seats(1).first;
    _addBottomDock(*first, _currentControllerContainer);

    kvdm::Player* second = _seats(2).second;
    auto far = StackedPlayerControllerWithActionButtonController::create();
    far->setUpsideDown(true);
    _docks.push_back(far);
    far->setPlayer(_game.get(), this, second);
    // The far dock is opened and kept open, so it gets no button for expanding.
    far->setExpandButtonVisible(false);
    far->expandIfCollapsed(false);
    far->setAlwaysExpanded(true);
    far->setScoreButtonVisible(_game->isLocalPlayer(*second));
    gx::GXNode* node = far->getRootNode();
    turnAround(node);
    _stackedControllersContainer->addChild(node);
    _reorder(_stackedControllersContainer, 100);
    _placeDocks();
    // The embedded action buttons are bound to the near seat here, not to whoever has the turn.
    _actionButtons->setPlayer(_game.get(), this, first);
}

void GameScreen_F2FSmall::_placeDocks()
{
    if (_docks.size() < 2 || !_stackedControllersContainer || !_currentControllerContainer)
        return;
    gx::GXNode* near = _docks[0]->getRootNode();
    // The near dock's top edge meets the top of its container. In a container 300 high, a dock of
    // 340 goes to -40 and hangs out at the bottom.
    near->setPosition(
        gx::GXPoint(0, _currentControllerContainer->getContentSize().height - near->getContentSize().height));
    // Two docks: the one stacked dock sits in the middle of its container.
    gx::GXNode* far = _docks[1]->getRootNode();
    const float height = _stackedControllersContainer->getContentSize().height;
    far->setPosition(gx::GXPoint(0, (height - far->getContentSize().height) * 0.5f));
}

} // namespace kvapp

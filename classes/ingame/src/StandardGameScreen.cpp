// The standard game screens: board, picker and the variants' docks.
#include "kvingame/StandardGameScreen.h"

#include "kvingame/ActionButtonsController.h"
#include "kvingame/F2FGameScreen.h"
#include "kvingame/LargePlayerDockController.h"
#include "kvingame/ModalMessageController.h"
#include "kvingame/PickComboController.h"
#include "kvingame/StackedPlayerController.h"
#include "kvingame/TokenGroupLayerManager.h"
#include "kvingame/TokenGroupLayerMap.h"
#include "kvingame/TokenGroupLayer.h"
#include "kvingame/TurnCounterController.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"
#include "gx/GXUserDefault.h"
#include "groundfloor/GXLayout.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>
#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "gameBoxUIConfig.pb.h"

namespace kvapp {

namespace {

// Holds the reason for the last failed creation. A later success doesn't clear it, so it is only
// meaningful right after an empty screen pointer came back.
std::string& lastErrorText()
{
    static std::string text;
    return text;
}

} // namespace

// ---------------------------------------------------------------- choice

GameScreen::ScreenPtr BoardGameScreen::_loaded(BoardGameScreen* raw, const char* layout,
                                               const std::shared_ptr<kvdm::Game>& game)
{
    // The smart pointer adopts the raw screen before anything can throw, so a failed load still
    // releases it.
    auto screen = gx::GXObjectPtr<BoardGameScreen>::adopt(raw);
    screen->setAssignedName("gameScreen");
    // The game has to be set before load, so that code run by the load can read it.
    screen->setGame(game);
    try {
        screen->load(layout);
        return screen;
    } catch (const std::out_of_range& e) {
        // This handler must stand ahead of the one for std::exception, from which out_of_range
        // derives. _mainPlayer throws this type when there is no first player.
        lastErrorText() = std::string("the game cannot be seated on this screen: ") + e.what();
    } catch (const VRN::Exception& e) {
        lastErrorText() = e.message();
    } catch (const std::exception& e) {
        lastErrorText() = e.what();
    }
    BOOST_LOG_TRIVIAL(error) << "GameScreen - " << lastErrorText();
    // The rejected screen lets go of the game before the caller gets an empty pointer and can turn
    // to lastError.
    screen->setGame(nullptr);
    return {};
}

const std::string& StandardGameScreen::lastError() { return lastErrorText(); }

// Reads the stored setting, with 2 when none is stored. The code here only tells 0, which selects
// the small layouts, from other values.
int BoardGameScreen::displayMode()
{
    return gx::GXUserDefault::sharedUserDefault()->getIntegerForKey("displayMode", 2);
}

// The limit is about 1.45: 1920 by 1080 (1.78) passes and 1024 by 768 (1.33) doesn't. Display mode
// 0 also rules the column out for fewer than four players. The height test comes first to keep the
// division from using zero.
bool BoardGameScreen::usesPermanentPicker(float width, float height, int mode, int players)
{
    return height > 0 && width / height >= 16.0f / 11.0f && (mode != 0 || players >= 4);
}

GameScreen::ScreenPtr StandardGameScreen::createVariant(const std::shared_ptr<kvdm::Game>& game,
                                                        const std::shared_ptr<GameModeData>& mode)
{
    if (!game) {
        lastErrorText() = "no game";
        return {};
    }
    // Game mode 1 is decided before the player count is looked at, so it gets its own screens for
    // any number of players.
    if (mode && mode->getGameMode() == 1)
        return displayMode() != 0 ? GameScreen_F2F::create(game, mode) : GameScreen_F2FSmall::create(game, mode);
    const size_t players = game->getGameState().players().size();
    if (players == 2 || players == 3)
        return displayMode() != 0 ? GameScreen_2Or3Players::create(game, mode)
                                  : GameScreen_2Or3PlayersSmall::create(game, mode);
    // Also reached by counts below two, since only two and three are handled above. There is no
    // small variant to choose here.
    return GameScreen_MoreThan3Players::create(game, mode);
}

GameScreen::ScreenPtr GameScreen_2Or3Players::create(const std::shared_ptr<kvdm::Game>& game,
                                                     const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_2Or3Players("GameScreen_2Or3Players", mode), "GameScreen_2Or3Players", game);
}

GameScreen::ScreenPtr GameScreen_MoreThan3Players::create(const std::shared_ptr<kvdm::Game>& game,
                                                          const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_MoreThan3Players("GameScreen_MoreThan3Players", mode), "GameScreen_MoreThan3Players",
                   game);
}

GameScreen::ScreenPtr GameScreen_2Or3PlayersSmall::create(const std::shared_ptr<kvdm::Game>& game,
                                                          const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_2Or3PlayersSmall("GameScreen_2Or3PlayersSmall", mode), "GameScreen_2Or3PlayersSmall",
                   game);
}

// ---------------------------------------------------------------- standard screen

BoardGameScreen::~BoardGameScreen()
{
    // The observer's callback captures a plain this, so it must be gone before the screen is. The
    // key is the address of a member, which keeps the registrations of different screens apart.
    VRN::NotificationCenter::getInstance().removeObserver(&_pickerObserverKey);
    // A screen destroyed while it still waits for its seats would otherwise leave the scheduler
    // with a dangling target.
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            gxschedule_selector(BoardGameScreen::_setUpWhenSeated), this);
}

StandardGameScreen::~StandardGameScreen()
{
    if (_goToNextGameHost)
        _goToNextGameHost->release();
}

void StandardGameScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    GameScreen::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("goToNextGameHost", &_goToNextGameHost);
}

// Either sets the screen up at once or, while seats are empty, leaves that to _setUpWhenSeated,
// which calls this method again once they are filled.
void BoardGameScreen::setUpForGame()
{
    // A new game's players arrive with its first events: the set-up waits for them.
    if (!_seated()) {
        _setUp = true;
        // With an interval of zero the check runs on each frame until it unschedules itself.
        if (gx::GXDirector::hasSharedInstance())
            gx::GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
                gxschedule_selector(BoardGameScreen::_setUpWhenSeated), this, 0.0f, false);
        return;
    }
    // The order counts: the map has to exist before the final refresh can draw its regions, and
    // the picker is attached before the observer that opens and closes it is registered.
    _placeBoard();
    GameScreen::setUpForGame();
    _attachPicker();
    _observePlayerStates();
    refreshRegion(-1);
}

void BoardGameScreen::_setUpWhenSeated(float)
{
    if (!_seated())
        return;
    // Unscheduled before the set-up is tried, so a set-up that throws is not tried again on the
    // next frame.
    gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
        gxschedule_selector(BoardGameScreen::_setUpWhenSeated), this);
    if (!_game)
        return;
    try {
        setUpForGame();
        // The entering transition may have ended before the seats were filled, so the picker is
        // told here that the screen is shown, and the current state is applied in case a pick is
        // already due.
        if (PickComboController* picker = getPickComboController()) {
            picker->onScreenShown();
            _onPlayerStateChanged();
        }
    } catch (const std::exception& e) {
        // A game this screen cannot seat goes back to the play screen with the error.
        BOOST_LOG_TRIVIAL(error) << "GameScreen - " << e.what();
        leaveToScene(std::make_error_code(std::errc::invalid_argument), true);
    }
}

// Seats are reserved first and filled by the game's first events.
bool BoardGameScreen::_seated() const
{
    // Without a game there are no seats to wait for, so the set-up isn't put off.
    if (!_game)
        return true;
    const auto& players = _game->getGameState().players();
    // The test for an empty list is needed because all_of is true for one.
    return !players.empty() && std::all_of(players.begin(), players.end(), [](const auto& p) { return bool(p); });
}

// Picks the seat for the main dock: the first local player or, when none is local, the first seat.
// The callers must have checked _game, as it is used here without a test.
kvdm::Player* BoardGameScreen::_mainPlayer()
{
    const auto& players = _game->getGameState().players();
    for (const auto& p : players)
        if (p && _game->isLocalPlayer(*p))
            return p.get();
    if (players.empty() || !players.front())
        throw std::out_of_range("a screen needs at least one player");
    return players.front().get();
}

// Needs both a container in the layout and a wide enough screen. The answer follows the current
// content size and display mode, so it is worked out anew on each call.
bool BoardGameScreen::_wantsPermanentPicker()
{
    const gx::GXSize size = getContentSize();
    const int players = _game ? int(_game->getGameState().players().size()) : 0;
    return _permanentPickComboControllerContainer &&
           usesPermanentPicker(size.width, size.height, displayMode(), players);
}

// Without the permanent column the board spreads over the column's place too.
void BoardGameScreen::_widenBoardOverPickerColumn()
{
    gx::GXNode* column = _permanentPickComboControllerContainer;
    // The two bounding boxes can only be compared when both nodes share a parent, as each box is
    // in its parent's coordinates.
    if (!column || !_mapContainer || column->getParent() != _mapContainer->getParent() || _wantsPermanentPicker())
        return;
    const gx::GXRect map = _mapContainer->boundingBox(), other = column->boundingBox();
    // The new width spans both boxes. With the column at 0 to 200 and the map at 200 to 1000, left
    // is 0 and right is 1000, so the map moves 200 to the left and becomes 1000 wide.
    const float left = std::min(map.getMinX(), other.getMinX());
    const float right = std::max(map.getMaxX(), other.getMaxX());
    const gx::GXPoint moved(_mapContainer->getPositionX() + left - map.getMinX(), _mapContainer->getPositionY());
    const gx::GXSize size(right - left, _mapContainer->getContentSize().height);
    // Recorded with the layouts too, so that their next pass keeps it.
    if (auto* parent = dynamic_cast<gx::GXLayout*>(_mapContainer->getParent()))
        parent->setChildRelativePosition(_mapContainer, moved, 0, false);
    _mapContainer->setPosition(moved);
    // A layout takes its size through its attributes; a plain node is resized directly. The height
    // stays as it was in both cases.
    if (auto* layout = dynamic_cast<gx::GXLayout*>(_mapContainer))
        layout->setContentSizeAttributes(gx::SizeAttributes(size, 0));
    else
        _mapContainer->setContentSize(size);
}

void BoardGameScreen::_placeBoard()
{
    if (!_mapContainer || !_game)
        return;
    // Must come before the container's size is read below, because it may change that size.
    _widenBoardOverPickerColumn();
    const int players = int(_game->getGameState().players().size());
    _map =
        GameMap::create(_game, _mapContainer->getContentSize(), GameMap::boardGameLibrary(players), displayMode() == 0);
    if (!_map)
        throw VRN::Exception("The map of a %d-player game could not be made", players);
    _map->setFollowsRulesNotifications(false);
    _map->setPlayerRotation(
        [this](const kvdm::Player* player) { return player ? float(getRotationForPlayer(*player)) : 0.0f; });
    // The manager is the map's own, so it needs the screen, the component controllers and the drag
    // layer handed over each time a map is made.
    TokenGroupLayerManager* manager = _map->getTokenGroupLayerManager();
    manager->setScreen(this);
    manager->setComponentUIControllerManager(getComponentUIControllerManager());
    manager->setDragNode(_overlayNode);
    manager->setOwnerCornersEnabled(isStandardGameScreen());
    // The view is the board at its smallest scale, cut to the container and centred. A 2000 by
    // 1500 board at 0.4 in a 1000 by 600 area gives an 800 by 600 view at x = 100, y = 0.
    const gx::GXSize area = _mapContainer->getContentSize();
    const gx::GXSize board = _map->getBoardSize();
    const float scale = _map->getMinScale();
    const gx::GXSize view(std::min(area.width, board.width * scale), std::min(area.height, board.height * scale));
    _map->setViewSize(view);
    _map->setPosition(gx::GXPoint((area.width - view.width) / 2, (area.height - view.height) / 2));
    _mapContainer->addChild(_map);
    // Comes last, when the view size is known and the map is in its container.
    _map->resetMapZoom(false);
}

gx::GXObjectPtr<gx::extension::NodeController> BoardGameScreen::createPickComboController()
{
    // A permanent picker replaces the drawer where there is room for it. Otherwise the virtual
    // _createDrawer decides which drawer this screen uses.
    if (_wantsPermanentPicker())
        return PermanentPickComboController::create();
    return _createDrawer();
}

gx::GXObjectPtr<gx::extension::NodeController> BoardGameScreen::_createDrawer()
{
    return HorizontalPickComboController::create();
}

PickComboController* BoardGameScreen::getPickComboController() const
{
    // Null when there is no picker or the controller is of another type, so callers test the
    // result.
    return dynamic_cast<PickComboController*>(_pickComboController.get());
}

// Changes a node's place in the drawing order by taking it out and adding it again. Null nodes and
// nodes without a parent are ignored, so optional layout members can be passed unchecked.
void BoardGameScreen::_reorder(gx::GXNode* node, int z)
{
    if (!node || !node->getParent())
        return;
    gx::GXNode* parent = node->getParent();
    // The parent may hold the last reference, so this one keeps the node alive between the removal
    // and the new addChild.
    gx::GXObjectPtr<gx::GXNode> keep(node);
    node->removeFromParentAndCleanup(false);
    parent->addChild(node, z);
}

gx::GXObjectPtr<StackedPlayerController> BoardGameScreen::_addBottomDock(kvdm::Player& player, gx::GXNode* container)
{
    auto dock = StackedPlayerController::create(true);
    // Called before the other docks are made, this puts the main dock at index 0. The rotation and
    // layout code relies on that place.
    _docks.push_back(dock);
    dock->setPlayer(_game.get(), this, &player);
    dock->setExpandButtonVisible(false);
    dock->expandIfCollapsed(false);
    dock->setAlwaysExpanded(true);
    dock->setScoreButtonVisible(_game->isLocalPlayer(player));
    gx::GXNode* node = dock->getRootNode();
    // Lines up the top edges: a dock 260 high in a container 200 high gets y = -60 and reaches
    // below it.
    node->setPosition(gx::GXPoint(0, container->getContentSize().height - node->getContentSize().height));
    container->addChild(node);
    _reorder(container, 100);
    return dock;
}

void BoardGameScreen::_attachPicker()
{
    PickComboController* picker = getPickComboController();
    if (!picker)
        return;
    // The picker gets its screen before it is turned towards the current player, and it is
    // refreshed once the callback is in place.
    picker->attachToScreen(this);
    picker->orientToCurrentPlayer();
    picker->setPickCallback([this](const gx::GXObjectPtr<PickComboController>&, const kvdm::RacePowerCombo* combo,
                                   bool confirmed) { _onPick(combo, confirmed); });
    picker->refresh();
}

// A pick goes to the rules only when they would take it from this seat now.
void BoardGameScreen::_onPick(const kvdm::RacePowerCombo* combo, bool confirmed)
{
    if (!combo || !_game)
        return;
    try {
        // Tested at the moment of the pick, since the turn or the offered combos may have changed
        // while the picker was open. A pick that fails the test is dropped without a message.
        if (_game->canPickCombo(*combo) && _game->isLocalPlayerTurn())
            _game->pickCombo(*combo, confirmed);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "GameScreen - the pick was refused: " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "GameScreen - the pick was refused: " << e.what();
    }
}

void BoardGameScreen::_observePlayerStates()
{
    // Removing first keeps a repeated set-up from leaving two observers under the same key.
    VRN::NotificationCenter::getInstance().removeObserver(&_pickerObserverKey);
    VRN::NotificationCenter::getInstance().addObserver(
        &_pickerObserverKey, kvdm::NotificationNames::PlayerStateChanged, [this](void*, const VRN::Notification&) {
            // The queued step may run later than the notification, so it carries a reference that
            // keeps the screen alive until then.
            gx::GXObjectPtr<BoardGameScreen> keep(this);
            if (_queue)
                _queue->queueInstant([keep](const gx::AnimationPtr&) { keep->_onPlayerStateChanged(); }, true);
        });
}

void BoardGameScreen::_onPlayerStateChanged()
{
    PickComboController* picker = getPickComboController();
    if (!picker || !_game)
        return;
    // Reads the state when the queued step runs, not as it was when the notification was sent. A
    // picker that is open but not in pick mode is left alone.
    if (_game->getGameState().playerState() == kvdm::EPlayerState::PickCombo)
        picker->openFor(true);
    else if (picker->isPickMode())
        picker->queueClose();
}

void BoardGameScreen::onEnterTransitionDidFinish()
{
    GameScreen::onEnterTransitionDidFinish();
    if (PickComboController* picker = getPickComboController()) {
        picker->onScreenShown();
        // A resumed game may already wait for a pick.
        if (_game && _game->getGameState().playerState() == kvdm::EPlayerState::PickCombo)
            picker->openFor(true);
    }
}

TokenGroupLayerManager* BoardGameScreen::getTokenGroupLayerManager()
{
    return _map ? _map->getTokenGroupLayerManager() : nullptr;
}

RegionHighlights* BoardGameScreen::getRegionHighlights() { return _map ? &_map->getRegionHighlights() : nullptr; }

PlayerDockController* BoardGameScreen::getPlayerDockController(const kvdm::Player& player)
{
    // Players are matched by address, and docks of other kinds are skipped. Null means that no
    // dock currently shows this player.
    for (auto& dock : _docks)
        if (auto* d = dynamic_cast<PlayerDockController*>(dock.get()))
            if (d->getPlayer() == &player)
                return d;
    return nullptr;
}

void BoardGameScreen::refreshRegion(int regionIndex)
{
    if (!_map || !_game)
        return;
    // A negative index stands for the whole board, while an index past the end is ignored.
    if (regionIndex < 0) {
        _map->refreshAllRegions(false);
        return;
    }
    const auto& regions = _game->getGameState().board().regions();
    if (size_t(regionIndex) < regions.size())
        _map->refreshRegion(regions[size_t(regionIndex)], false);
}

// Counts the tokens drawn on the map, not those in the game state. The result is -1 without a map
// or for an index out of range, and 0 for a region without layers.
int BoardGameScreen::shownTokenCount(int regionIndex) const
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    if (!game || regionIndex < 0 || size_t(regionIndex) >= game->getGameState().board().regions().size())
        return -1;
    TokenGroupLayerMap* layers = _map->getRegionLayers(game->getGameState().board().regions()[size_t(regionIndex)]);
    size_t count = 0;
    if (layers)
        layers->any([&count](TokenGroupLayer* layer) {
            count += layer->count();
            // Returning false makes the walk visit the remaining layers, so the sum covers them
            // all.
            return false;
        });
    return int(count);
}

void BoardGameScreen::resetMapZoom()
{
    if (_map)
        _map->resetMapZoom(true);
}

// ---------------------------------------------------------------- two or three players

GameScreen_2Or3Players::~GameScreen_2Or3Players()
{
    // Releases what the bindings hold. Containers that addPlayer dropped for a smaller game are
    // null by now and are skipped.
    for (gx::GXNode* node : {_topBar, _smallController1Container, _controllerSeparator, _smallController2Container})
        if (node)
            node->release();
}

void GameScreen_2Or3Players::_fillBindings(gx::extension::GXBBindings& bindings)
{
    StandardGameScreen::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("topBar", &_topBar);
    m->addMember("smallController1Container", &_smallController1Container);
    m->addMember("controllerSeparator", &_controllerSeparator);
    m->addMember("smallController2Container", &_smallController2Container);
}

// The first call builds the docks for the whole table, starting from the main player; the argument
// isn't used. Later calls find _docks filled and return.
void GameScreen_2Or3Players::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game)
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* main = _mainPlayer();
    auto large = LargePlayerDockController::create(false);
    // Docks are added in turn order from the main player: large, then next, then third.
    // rotateDocksToCurrentPlayer depends on this order.
    _docks.push_back(large);
    large->setPlayer(_game.get(), this, main);
    large->getRootNode()->setPosition(gx::GXPoint(0, 0));
    if (_contentsNode)
        _contentsNode->addChild(large->getRootNode(), 10);
    _reorder(_topBar, 10);
    const size_t players = state.players().size();
    kvdm::Player* next = state.nextPlayer(*main);
    if (next && players >= 2)
        _addSmallDock(*next, _smallController1Container);
    if (players == 3 && next) {
        if (kvdm::Player* third = state.nextPlayer(*next))
            _addSmallDock(*third, _smallController2Container);
    } else {
        // With two players the second container and its separator have no use. Each pointer is
        // cleared after its release, so that the destructor doesn't release it again.
        for (gx::GXNode** node : {&_smallController2Container, &_controllerSeparator})
            if (*node) {
                (*node)->removeFromParentAndCleanup(true);
                (*node)->release();
                *node = nullptr;
            }
    }
}

void GameScreen_2Or3Players::_addSmallDock(kvdm::Player& player, gx::GXNode* container)
{
    if (!container)
        return;
    auto dock = SmallPlayerDockController::create();
    _docks.push_back(dock);
    dock->setPlayer(_game.get(), this, &player);
    gx::GXNode* node = dock->getRootNode();
    // With the anchor ignored, the position is the node's lower left corner, which the height
    // difference below needs to line up the tops.
    node->ignoreAnchorPointForPosition(true);
    node->setPosition(gx::GXPoint(0, container->getContentSize().height - node->getContentSize().height));
    container->addChild(node);
}

// The docks stay where they are and the players move through them. With docks showing A, B, C and
// B to play, they become B, C, A.
void GameScreen_2Or3Players::rotateDocksToCurrentPlayer()
{
    if (!_game || _docks.empty())
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* player = state.currentPlayer();
    auto* first = dynamic_cast<PlayerDockController*>(_docks.front().get());
    // If the large dock already shows the current player, the others are in turn order too and
    // nothing has to change.
    if (!player || !first || first->getPlayer() == player)
        return;
    for (auto& dock : _docks) {
        if (auto* d = dynamic_cast<PlayerDockController*>(dock.get()))
            d->setPlayer(_game.get(), this, player);
        player = state.nextPlayer(*player);
        if (!player)
            break;
    }
}

PlayerDockController* GameScreen_2Or3Players::getLargePlayerDock()
{
    for (auto& dock : _docks)
        if (auto* large = dynamic_cast<LargePlayerDockController*>(dock.get()))
            return large;
    return nullptr;
}

gx::GXNode* GameScreen_2Or3Players::getChatButton() { return nullptr; }

// ---------------------------------------------------------------- more than three players

GameScreen_MoreThan3Players::~GameScreen_MoreThan3Players()
{
    // The buttons were given the game and this screen, so they are told to forget both before the
    // screen goes.
    if (_actionButtons)
        _actionButtons->setPlayer(nullptr, nullptr, nullptr);
    for (gx::GXNode* node : {_mapAdorners, _stackedControllersContainer, _currentControllerContainer,
                             _modalPanelControllerContainer, _chatButton, _chatSupportLayer})
        if (node)
            node->release();
}

void GameScreen_MoreThan3Players::_fillBindings(gx::extension::GXBBindings& bindings)
{
    StandardGameScreen::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("mapAdorners", &_mapAdorners);
    m->addMember("stackedControllersContainer", &_stackedControllersContainer);
    m->addMember("currentControllerContainer", &_currentControllerContainer);
    m->addMember("modalPanelControllerContainer", &_modalPanelControllerContainer);
    m->addMember("chatButton", &_chatButton);
    m->addMember("chatSupportLayer", &_chatSupportLayer);
    // The action buttons are part of this screen's own layout, so their controller must exist
    // while the bindings are filled and adds its entries to the same set.
    _actionButtons = ActionButtonsController::create();
    _actionButtons->prepareEmbeddedLoading(bindings);
}

void GameScreen_MoreThan3Players::_didLoad()
{
    // Second half of the embedded load begun in _fillBindings. The controller is used without a
    // test, so _fillBindings must have run first.
    _actionButtons->completeEmbeddedLoadingWithNode(nullptr);
    if (_chatButton)
        _chatButton->setVisible(false);
    StandardGameScreen::_didLoad();
}

gx::GXObjectPtr<gx::extension::NodeController> GameScreen_MoreThan3Players::_createDrawer()
{
    return VerticalPickComboController::create();
}

// Builds all docks on the first call, as in the smaller screens, but only when both containers are
// present. The main player gets the bottom dock and the others go into the stacked column.
void GameScreen_MoreThan3Players::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game || !_currentControllerContainer || !_stackedControllersContainer)
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* main = _mainPlayer();
    _addBottomDock(*main, _currentControllerContainer);
    _reorder(_stackedControllersContainer, 50);
    const int n = int(state.players().size());
    // The depth falls with each dock, so with four players the stacked ones get 4, 3 and 2. Where
    // they overlap, the earlier dock is drawn on top.
    int z = n;
    gx::GXObjectPtr<GameScreen_MoreThan3Players> self(this);
    // Follows the turn order and ends on coming back to the main player, or when there is no next
    // one.
    for (kvdm::Player* p = state.nextPlayer(*main); p && p != main; p = state.nextPlayer(*p)) {
        auto dock = StackedPlayerController::create(false);
        _docks.push_back(dock);
        dock->setPlayer(_game.get(), this, p);
        dock->setExpandButtonVisible(true);
        dock->collapseIfExpanded(false);
        dock->setScoreButtonVisible(false);
        GameScreen_MoreThan3Players* screen = this;
        dock->setExpansionCallback([screen](const gx::GXObjectPtr<StackedPlayerController>& d, bool opening,
                                            StackedPlayerController::EExpansionSequence phase) {
            screen->_onExpansion(d.get(), opening, int(phase));
        });
        _stackedControllersContainer->addChild(dock->getRootNode(), z--);
    }
    // Positions depend on the heights of all the docks, so the layout waits until the last one is
    // added.
    layoutStackedPlayers();
    _updateActionButtons();
    _reorder(_chatSupportLayer, 100);
    _reorder(_chatButton, 101);
}

void GameScreen_MoreThan3Players::_updateActionButtons()
{
    if (_actionButtons && _game)
        _actionButtons->setPlayer(_game.get(), this, _game->getGameState().currentPlayer());
}

void GameScreen_MoreThan3Players::_onExpansion(StackedPlayerController* dock, bool opening, int phase)
{
    // Only a dock that starts to open closes the others, so at most one stacked dock is meant to
    // be open. Index 0 is skipped because the bottom dock stays expanded.
    if (opening && phase == StackedPlayerController::ExpansionStarted)
        for (size_t i = 1; i < _docks.size(); ++i) {
            auto* other = dynamic_cast<StackedPlayerController*>(_docks[i].get());
            if (other && other != dock && other->isExpanded())
                other->collapseIfExpanded(true);
        }
    // Runs for each reported phase, opening or closing, since the dock's height may differ from
    // the last call.
    layoutStackedPlayers();
}

// Spreads the stacked docks, from index 1 on, over the height of their container and centres them
// as a block.
void GameScreen_MoreThan3Players::layoutStackedPlayers()
{
    if (!_stackedControllersContainer || _docks.size() < 2)
        return;
    const size_t n = _docks.size();
    float sum = 0;
    for (size_t i = 1; i < n; ++i)
        sum += _docks[i]->getRootNode()->getContentSize().height;
    const float height = _stackedControllersContainer->getContentSize().height;
    float gap = 0, total = sum;
    if (n != 2) {
        // There are n - 1 stacked docks and n - 2 gaps. Three docks of 100 in a height of 500 give
        // (500 - 380) / 2 = 60, with y at 40, 200 and 360, which leaves 40 free at each end. When
        // space runs out the gap stops at -5, a slight overlap.
        gap = std::max(-5.0f, (height - (sum + 80)) / float(n - 2));
        total = sum + gap * float(n - 2);
    }
    // A single stacked dock has no gap and is simply centred; this case also stays clear of the
    // division by n - 2. The start turns negative when the docks are taller than the container.
    float y = (height - total) * 0.5f;
    for (size_t i = 1; i < n; ++i) {
        gx::GXNode* node = _docks[i]->getRootNode();
        node->ignoreAnchorPointForPosition(true);
        node->setPosition(gx::GXPoint(0, y));
        y += node->getContentSize().height + gap;
    }
}

void GameScreen_MoreThan3Players::rotateDocksToCurrentPlayer()
{
    if (!_game || _docks.empty())
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* current = state.currentPlayer();
    auto* first = dynamic_cast<StackedPlayerController*>(_docks.front().get());
    if (!current || !first)
        return;
    // The bottom dock is already right, so the players stay in their docks and only the stacked
    // ones are closed.
    if (first->getPlayer() == current) {
        for (auto& dock : _docks)
            if (auto* d = dynamic_cast<StackedPlayerController*>(dock.get()); d && d->getPlayer() != current)
                d->collapseIfExpanded(true);
    } else {
        first->setPlayer(_game.get(), this, current);
        first->expandIfCollapsed(false);
        // The score button is shown only while the bottom dock belongs to a local player; the
        // stacked docks have theirs hidden.
        first->setScoreButtonVisible(_game->isLocalPlayer(*current));
        kvdm::Player* p = current;
        for (size_t i = 1; i < _docks.size(); ++i) {
            // Each stacked dock takes the next player after the one before it, which keeps the
            // column in turn order below the new bottom player.
            p = state.nextPlayer(*p);
            auto* d = dynamic_cast<StackedPlayerController*>(_docks[i].get());
            if (!p || !d)
                break;
            d->setPlayer(_game.get(), this, p);
            d->setScoreButtonVisible(false);
        }
    }
    // Both branches end here, as the buttons have to follow the current player even when no dock
    // changed hands.
    _updateActionButtons();
}

void GameScreen_MoreThan3Players::onWaitingForPlayer(const VRN::Notification& notification)
{
    StandardGameScreen::onWaitingForPlayer(notification);
    gx::GXObjectPtr<GameScreen_MoreThan3Players> keep(this);
    // The buttons are updated through the queue and not at once, and the reference keeps the
    // screen alive until that step runs.
    if (_queue)
        _queue->queueInstant([keep](const gx::AnimationPtr&) { keep->_updateActionButtons(); }, true);
}

void GameScreen_MoreThan3Players::showModalMessage(const std::string& text, const kvdm::Player* player)
{
    // A layout without the modal container falls back to the message of the base screen.
    if (!_modalPanelControllerContainer) {
        StandardGameScreen::showModalMessage(text, player);
        return;
    }
    // The panel is built, turned towards the player and queued only once. While it exists, further
    // calls just replace its text.
    if (!_modalMessage) {
        _modalMessage = ModalMessageController::create(true);
        gx::GXNode* node = _modalMessage->getRootNode();
        // The anchor is set to the middle and made to count, so the position below is the panel's
        // centre.
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        node->setRotation(player ? float(getRotationForPlayer(*player)) : 0.0f);
        const gx::GXSize size = _modalPanelControllerContainer->getContentSize();
        node->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
        _modalPanelControllerContainer->addChild(node);
        gx::GXObjectPtr<GameScreen_MoreThan3Players> keep(this);
        _queue->queueLambda(
            [keep](const gx::AnimationPtr& animation) {
                // Starts at 1, so the stacked docks are hidden while the bottom dock stays
                // visible.
                for (size_t i = 1; i < keep->_docks.size(); ++i)
                    keep->_docks[i]->getRootNode()->setVisible(false);
                gx::AnimationPtr held = animation;
                // The message may be gone by the time the queue gets here. The animation is then
                // finished at once, because no callback would come to end it.
                if (!keep->_modalMessage) {
                    animation->finish();
                    return;
                }
                // The animation lasts until the message calls back, so its end is tied to the
                // panel and not to a fixed time.
                keep->_modalMessage->show([held](ModalMessageController*) { held->finish(); });
            },
            [](const gx::AnimationPtr&) {}, false, true);
    }
    _modalMessage->setText(text);
}

} // namespace kvapp

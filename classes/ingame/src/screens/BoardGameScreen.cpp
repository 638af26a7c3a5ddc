// The board screens' common part: board, docks, picker and the pick.
#include "kvingame/screens/BoardGameScreen.h"

#include "kvingame/map/GameMap.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/docks/StackedPlayerController.h"
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"
#include "groundfloor/GXLayout.h"
#include "gxext/layout/GXBSizeRules.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace kvapp {

namespace {
// Between the drawer's closed handle and the board.
constexpr float kHandleGap = 4.0f;
} // namespace

GameScreen::ScreenPtr BoardGameScreen::_loaded(BoardGameScreen* raw, const char* layout,
                                               const std::shared_ptr<kvdm::Game>& game)
{
    auto screen = gx::GXObjectPtr<BoardGameScreen>::adopt(raw);
    screen->setAssignedName("gameScreen");
    screen->setGame(game);
    try {
        screen->load(layout);
        return screen;
    } catch (const std::out_of_range& e) {
        setLastError(std::string("the game cannot be seated on this screen: ") + e.what());
    } catch (const VRN::Exception& e) {
        setLastError(e.message());
    } catch (const std::exception& e) {
        setLastError(e.what());
    }
    BOOST_LOG_TRIVIAL(error) << "GameScreen - " << lastError();
    screen->setGame(nullptr);
    return {};
}

bool BoardGameScreen::usesPermanentPicker(float width, float height, int mode, int players)
{
    return height > 0 && width / height >= 16.0f / 11.0f && (mode != 0 || players >= 4);
}

BoardGameScreen::~BoardGameScreen()
{
    VRN::NotificationCenter::getInstance().removeObserver(&_pickerObserverKey);
    if (gx::GXDirector::hasSharedInstance()) {
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            gxschedule_selector(BoardGameScreen::_setUpWhenSeated), this);
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            gxschedule_selector(BoardGameScreen::_refitOnResize), this);
    }
}

// A resized window lays the frame out anew: the board follows it, whole.
void BoardGameScreen::_refitOnResize(float)
{
    if (_setUp && !_docks.empty())
        _arrangeForWindow();
    _followDockRooms();
    if (!_map || !_mapContainer)
        return;
    // The layouts put a widened frame back to their own size at each pass:
    // only a size neither of them gave is a new window.
    const gx::GXSize frame = _mapContainer->getContentSize();
    const auto same = [&frame](const gx::GXSize& other) {
        return std::abs(frame.width - other.width) < 1 && std::abs(frame.height - other.height) < 1;
    };
    if (same(_fittedFrame) || same(_laidOutFrame))
        return;
    _fitFrameAndMap();
}

// The first layout pass comes after the docks were seated, and every resize
// brings another: the docks and the picker are placed anew in what it gave.
void BoardGameScreen::_followDockRooms()
{
    if (!_setUp || _docks.empty())
        return;
    std::vector<float> rooms;
    for (gx::GXNode* node : {static_cast<gx::GXNode*>(this), _contentsNode})
        if (node)
            rooms.insert(rooms.end(), {node->getContentSize().width, node->getContentSize().height});
    for (const auto& dock : _docks)
        if (gx::GXNode* parent = dock->getRootNode() ? dock->getRootNode()->getParent() : nullptr)
            rooms.insert(rooms.end(), {parent->getContentSize().width, parent->getContentSize().height});
    if (rooms != _dockRooms) {
        _dockRooms = rooms;
        _placeDocks();
        _pickerPlaced = false;
    }
    if (!_pickerPlaced)
        if (PickComboController* picker = getPickComboController())
            _pickerPlaced = picker->followScreenSize();
}

void BoardGameScreen::_fitFrameAndMap()
{
    _laidOutFrame = _mapContainer->getContentSize();
    if (_permanentColumn && !*_permanentColumn)
        _widenBoardOverPickerColumn();
    _fitMap();
    _clearDrawerHandle();
    _fittedFrame = _mapContainer->getContentSize();
}

// The closed drawer's handle stands at the window's left edge: the board
// moves right, clear of it, as far as its frame leaves room (the drawer then
// finds its handle's place anew).
void BoardGameScreen::_clearDrawerHandle()
{
    auto* drawer = dynamic_cast<HorizontalPickComboController*>(getPickComboController());
    gx::GXNode* handle = drawer ? drawer->getHandleContainer() : nullptr;
    if (!handle || !_map || !_contentsNode || !handle->getParent())
        return;
    const float handleWidth = handle->getParent()->convertToWorldSpace(handle->boundingBox()).size.width;
    // The handle's right edge and the board's left one, both in the window.
    const float edge = _contentsNode->convertToWorldSpace(gx::GXPoint(0, 0)).x + handleWidth + kHandleGap;
    const float left = _mapContainer->convertToWorldSpace(_map->getPosition()).x;
    const float slack = _mapContainer->getContentSize().width - _map->getPositionX() - _map->boundingBox().size.width;
    const float shift = std::min(slack, edge - left);
    if (shift > 0)
        _map->setPositionX(_map->getPositionX() + shift);
    _pickerPlaced = false;
}

void BoardGameScreen::setUpForGame()
{
    // A new game's players arrive with its first events: the set-up waits for them.
    if (!_seated()) {
        _setUp = true;
        if (gx::GXDirector::hasSharedInstance())
            gx::GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
                gxschedule_selector(BoardGameScreen::_setUpWhenSeated), this, 0.0f, false);
        return;
    }
    _placeBoard();
    GameScreen::setUpForGame();
    _registerDropTargets();
    _attachPicker();
    _observePlayerStates();
    refreshRegion(-1);
    _preloadPicturesShownLater();
}

void BoardGameScreen::_setUpWhenSeated(float)
{
    if (!_seated())
        return;
    gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
        gxschedule_selector(BoardGameScreen::_setUpWhenSeated), this);
    if (!_game)
        return;
    try {
        setUpForGame();
        if (PickComboController* picker = getPickComboController()) {
            picker->onScreenShown();
            _onPlayerStateChanged();
        }
    } catch (const std::exception& e) {
        // A game this screen cannot seat goes back to the play screen with the error.
        BOOST_LOG_TRIVIAL(error) << "GameScreen - " << e.what();
        leaveToScene(std::make_error_code(std::errc::invalid_argument), true);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "GameScreen - " << e.message();
        leaveToScene(std::make_error_code(std::errc::invalid_argument), true);
    }
}

// Seats are reserved first and filled by the game's first events.
bool BoardGameScreen::_seated() const
{
    if (!_game)
        return true;
    const auto& players = _game->getGameState().players();
    return !players.empty() && std::all_of(players.begin(), players.end(), [](const auto& p) { return bool(p); });
}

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

bool BoardGameScreen::_wantsPermanentPicker()
{
    if (_permanentColumn)
        return *_permanentColumn;
    const gx::GXSize size = getContentSize();
    const int players = _game ? int(_game->getGameState().players().size()) : 0;
    return _permanentPickComboControllerContainer &&
           usesPermanentPicker(size.width, size.height, displayMode(), players);
}

// Without the permanent column the board spreads right over the column's
// place too; never left of its own edge, where in a narrow window the
// column's place runs into the docks.
void BoardGameScreen::_widenBoardOverPickerColumn()
{
    gx::GXNode* column = _permanentPickComboControllerContainer;
    if (!column || !_mapContainer || column->getParent() != _mapContainer->getParent() || _wantsPermanentPicker())
        return;
    const gx::GXRect map = _mapContainer->boundingBox(), other = column->boundingBox();
    const float right = std::max(map.getMaxX(), other.getMaxX());
    const gx::GXSize size(right - map.getMinX(), _mapContainer->getContentSize().height);
    if (size.width <= _mapContainer->getContentSize().width)
        return;
    const gx::SizeAttributes stored = _recordFrameSize(size);
    if (auto* layout = dynamic_cast<gx::GXLayout*>(_mapContainer))
        layout->setContentSizeAttributes(stored);
    else
        _mapContainer->setContentSize(size);
}

// The widened size goes into the record the layout passes set the frame
// from (a layout frame keeps its own, another frame's parent keeps it), in
// the record's own terms: the passes keep it, and a resized window still
// stretches it as the file meant.
gx::SizeAttributes BoardGameScreen::_recordFrameSize(const gx::GXSize& size)
{
    gx::GXNode* parent = _mapContainer->getParent();
    gx::GXLayout* owner = dynamic_cast<gx::GXLayout*>(_mapContainer);
    if (!owner)
        owner = dynamic_cast<gx::GXLayout*>(parent);
    const gx::GXLayout::ChildGeometry* record = owner ? owner->findGeometry(_mapContainer) : nullptr;
    const int type = record && record->size ? record->size->type : 0;
    const float scale =
        gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    const gx::SizeAttributes stored =
        gx::extension::storedSizeFromAbsolute(size, type, parent->getContentSize(), scale);
    if (owner)
        owner->setChildRelativeSize(_mapContainer, stored.value, stored.type, false);
    return stored;
}

// The column only where the board beside it still opens at the full height
// of its frame: elsewhere it would shrink the board to a strip, and the
// drawer serves instead.
bool BoardGameScreen::_columnLeavesBoardWhole() const
{
    const gx::GXSize frame = _laidOutSize(_mapContainer);
    const gx::GXSize board = _map->getBoardSize();
    return board.height > 0 && frame.width + 1 >= frame.height * board.width / board.height;
}

// A screen is set up before its first layout pass: the frame's size is then
// worked out from the sizes the layout files give it and its parents.
gx::GXSize BoardGameScreen::_laidOutSize(gx::GXNode* node) const
{
    if (!node)
        return gx::GXSize();
    const gx::GXSize now = node->getContentSize();
    if ((now.width > 0 && now.height > 0) || node == _rootNode || !node->getParent())
        return now.width > 0 && now.height > 0 ? now : getContentSize();
    // A layout keeps the size its file gave in its geometry records, else in the node's attributes.
    for (gx::GXNode* owner : {node, node->getParent()})
        if (auto* layout = dynamic_cast<gx::GXLayout*>(owner))
            if (const gx::GXLayout::ChildGeometry* record = layout->findGeometry(node))
                if (record->size && !record->size->ignore)
                    return gx::extension::getAbsoluteSize(gx::GXSize(record->size->value.x, record->size->value.y),
                                                          record->size->type, _laidOutSize(node->getParent()));
    const gx::SizeAttributes& stored = node->getContentSizeAttributes();
    return gx::extension::getAbsoluteSize(stored.value, stored.type, _laidOutSize(node->getParent()));
}

void BoardGameScreen::_placeBoard()
{
    if (!_mapContainer || !_game)
        return;
    _placeMap(displayMode() == 0);
    _permanentColumn.reset();
    _permanentColumn = _wantsPermanentPicker() && _columnLeavesBoardWhole();
    // The column's place is the board's when the drawer serves: nothing stands there.
    if (_permanentPickComboControllerContainer)
        _permanentPickComboControllerContainer->setVisible(*_permanentColumn);
    _fitFrameAndMap();
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
            gxschedule_selector(BoardGameScreen::_refitOnResize), this, 0.0f, false);
    _map->getTokenGroupLayerManager()->setOwnerCornersEnabled(isStandardGameScreen());
}

// The docks' hands and the picker take the map's stacks.
void BoardGameScreen::_registerDropTargets()
{
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    if (!manager)
        return;
    for (auto& dock : _docks)
        if (auto* d = dynamic_cast<PlayerDockController*>(dock.get()))
            d->registerDropTargets(manager);
    if (PickComboController* picker = getPickComboController())
        picker->addDropTargetsTo(manager);
}

gx::GXObjectPtr<gx::extension::NodeController> BoardGameScreen::createPickComboController()
{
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
    return dynamic_cast<PickComboController*>(_pickComboController.get());
}

void BoardGameScreen::_reorder(gx::GXNode* node, int z)
{
    if (!node || !node->getParent())
        return;
    gx::GXNode* parent = node->getParent();
    gx::GXObjectPtr<gx::GXNode> keep(node);
    node->removeFromParentAndCleanup(false);
    parent->addChild(node, z);
}

gx::GXObjectPtr<StackedPlayerController> BoardGameScreen::_addBottomDock(kvdm::Player& player, gx::GXNode* container)
{
    auto dock = StackedPlayerController::create(true);
    _docks.push_back(dock);
    dock->setPlayer(_game.get(), this, &player);
    dock->setExpandButtonVisible(false);
    dock->expandIfCollapsed(false);
    dock->setAlwaysExpanded(true);
    dock->setScoreButtonVisible(_game->isLocalPlayer(player));
    gx::GXNode* node = dock->getRootNode();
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
    picker->attachToScreen(this);
    _clearDrawerHandle();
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
    VRN::NotificationCenter::getInstance().removeObserver(&_pickerObserverKey);
    VRN::NotificationCenter::getInstance().addObserver(
        &_pickerObserverKey, kvdm::NotificationNames::PlayerStateChanged, [this](void*, const VRN::Notification&) {
            gx::GXObjectPtr<BoardGameScreen> keep(this);
            if (!_queue || !_game)
                return;
            // The rules run ahead of the queue: what the state became is read now, shown when reached.
            const kvdm::GameState& state = _game->getGameState();
            const bool picking = state.playerState() == kvdm::EPlayerState::PickCombo;
            const int seat = state.currentPlayer() ? state.currentPlayer()->seat() : -1;
            _queue->queueInstant(
                [keep, picking, seat](const gx::AnimationPtr&) { keep->_onPlayerStateChanged(picking, seat); }, true);
        });
    // A state replaced as a whole (the start of a game, a resumed one) tells no state change:
    // the picker, the turn counter and the acting dock follow it too.
    VRN::NotificationCenter::getInstance().addObserver(
        &_pickerObserverKey, kvdm::NotificationNames::FullGameStateChanged, [this](void*, const VRN::Notification&) {
            gx::GXObjectPtr<BoardGameScreen> keep(this);
            if (!_queue || !_game)
                return;
            const kvdm::GameState& state = _game->getGameState();
            const bool picking = state.playerState() == kvdm::EPlayerState::PickCombo;
            const int seat = state.currentPlayer() ? state.currentPlayer()->seat() : -1;
            const int turn = state.turn();
            _queue->queueInstant(
                [keep, picking, seat, turn](const gx::AnimationPtr&) {
                    keep->_onPlayerStateChanged(picking, seat);
                    keep->refreshShownPlayer(seat, turn);
                },
                true);
        });
}

void BoardGameScreen::_onPlayerStateChanged()
{
    if (!_game)
        return;
    const kvdm::GameState& state = _game->getGameState();
    _onPlayerStateChanged(state.playerState() == kvdm::EPlayerState::PickCombo,
                          state.currentPlayer() ? state.currentPlayer()->seat() : -1);
}

void BoardGameScreen::_onPlayerStateChanged(bool picking, int seat)
{
    PickComboController* picker = getPickComboController();
    if (!picker || !_game)
        return;
    const kvdm::GameState& state = _game->getGameState();
    if (picking)
        picker->openFor(true, seat >= 0 && size_t(seat) < state.playerCount() ? state.player(seat) : nullptr);
    else if (picker->isPickMode())
        picker->queueClose();
}

std::vector<std::string> BoardGameScreen::picturesShownLater()
{
    // The docks' few pictures come before the board's many.
    std::vector<std::string> names;
    if (_game)
        for (const auto& player : _game->getGameState().players())
            if (PlayerDockController* dock = player ? getPlayerDockController(*player) : nullptr) {
                const std::vector<std::string> more = dock->picturesShownLater();
                names.insert(names.end(), more.begin(), more.end());
            }
    const std::vector<std::string> map = MapGameScreen::picturesShownLater();
    names.insert(names.end(), map.begin(), map.end());
    return names;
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

bool BoardGameScreen::onBack()
{
    PickComboController* picker = getPickComboController();
    if (picker && picker->closeIfChecking())
        return true;
    return MapGameScreen::onBack();
}

PlayerDockController* BoardGameScreen::getPlayerDockController(const kvdm::Player& player)
{
    return PlayerDockController::dockOf(*this, player);
}

gx::GXNode* BoardGameScreen::_turnCounterPlace(const kvdm::Player& player)
{
    PlayerDockController* dock = getPlayerDockController(player);
    return dock ? dock->getTurnCounterContainer() : nullptr;
}

void BoardGameScreen::_markActingPlayer(const kvdm::Player* player)
{
    for (auto& dock : _docks)
        if (auto* d = dynamic_cast<PlayerDockController*>(dock.get()))
            d->setActive(player && d->getPlayer() == player);
}

} // namespace kvapp

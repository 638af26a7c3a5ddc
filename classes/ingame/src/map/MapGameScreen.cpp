// The game screen's board: the map placed in the map container, its
// refreshes and the focusable map targets.
#include "kvingame/map/MapGameScreen.h"

#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/map/RegionHighlights.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Notifications.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Player.h"
#include "kvdm/Token.h"

#include "gxext/focus/FocusEngine.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>
#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <exception>

namespace kvapp {

namespace {

// One text shared by every screen, created on first use.
std::string& lastErrorText()
{
    static std::string text;
    return text;
}

// One token of each type in the hand that the rules let be taken now (the
// others could not be dropped anywhere): the rules answer alike for the rest.
std::vector<const kvdm::Token*> handTypes(kvdm::GameState& state, const kvdm::Player& player)
{
    std::vector<const kvdm::Token*> types;
    // A token the rules refuse is not recorded, so a later one of the same type is still asked
    // about. A hand of two takeable tokens of one type and one of another yields two entries.
    for (const kvdm::Token* token : player.handTokens())
        if (std::none_of(types.begin(), types.end(),
                         [&](const kvdm::Token* t) { return t->typeName() == token->typeName(); }) &&
            state.canTakeToken(token))
            types.push_back(token);
    return types;
}

// One token that can either attack the region or be redeployed there is enough.
bool canActOn(kvdm::Game& game, const std::vector<const kvdm::Token*>& hand, const kvdm::Region* region)
{
    return std::any_of(hand.begin(), hand.end(), [&](const kvdm::Token* token) {
        return attacksNow(game, token, region) || game.canRedeployToken(token, kvdm::Location::makeRegion(region));
    });
}

void addRegionTargets(kvdm::Game& game, GameMap& map, TokenGroupLayerManager& manager,
                      std::vector<MapFocusTarget>& targets)
{
    kvdm::Player* player = game.currentPlayer();
    // Without a current player the hand starts empty, but a lifted stack can still fill it below.
    std::vector<const kvdm::Token*> hand =
        player ? handTypes(game.getGameState(), *player) : std::vector<const kvdm::Token*>();
    // A stack lifted from the map goes wherever the rules let it.
    if (TokenGroupLayer* lifted = manager.getDraggedLayer())
        if (const kvdm::Token* token = lifted->getFirstToken())
            hand.push_back(token);
    // With no token to place, canActOn would refuse each region anyway, so the board is not
    // scanned.
    if (hand.empty())
        return;
    // A region becomes a target only if some token can act on it and the map supplies a node to
    // focus.
    for (const kvdm::Region* region : game.getGameBox()->board().regions())
        if (canActOn(game, hand, region))
            if (gx::GXNode* node = map.getRegionFocusNode(region))
                targets.push_back({"region:" + region->name(), {node}, region});
}

void addStackTargets(kvdm::Game& game, GameMap& map, TokenGroupLayerManager& manager,
                     std::vector<MapFocusTarget>& targets)
{
    for (const kvdm::Region* region : game.getGameBox()->board().regions()) {
        TokenGroupLayerMap* layers = map.getRegionLayers(region);
        if (!layers)
            continue;
        // Returning false throughout keeps the walk going past the first stack. The type name in
        // the target's key tells apart several stacks in one region.
        layers->any([&](TokenGroupLayer* layer) {
            if (manager.canDrag(layer))
                if (gx::GXNode* node = map.getStackFocusNode(region, layer->getTypeName()))
                    targets.push_back({"tokens:" + region->name() + ":" + layer->getTypeName(), {node}, region});
            return false;
        });
    }
}
} // namespace

// The reference follows later calls to setLastError; copy the text to keep it.
const std::string& MapGameScreen::lastError() { return lastErrorText(); }

void MapGameScreen::setLastError(const std::string& reason) { lastErrorText() = reason; }

namespace {
// Every combo's race and power, on offer, in the field or still to be drawn,
// the coins, then the board's pictures: the likeliest first.
std::vector<std::string> picturesOf(kvdm::Game& game, const GameUIConfig& config)
{
    const kvdm::GameState& state = game.getGameState();
    std::vector<std::string> names;
    // Each component adds two pictures, the active one and then the one in decline. Repeated names
    // are not removed here, so a component met twice is listed twice.
    auto addComponent = [&names](const kvdm::ComboComponent* component) {
        if (!component)
            return;
        for (bool inDecline : {false, true})
            names.push_back(RacePowerComboLayer::getComponentImagePath(*component, inDecline));
    };
    auto addCombo = [&addComponent](const kvdm::RacePowerCombo& combo) {
        addComponent(combo.race());
        addComponent(combo.power());
    };
    // Places in the pile can be empty, hence the check before addCombo dereferences the pointer.
    for (const auto& combo : state.pile())
        if (combo)
            addCombo(*combo);
    state.forEachCombo(addCombo);
    for (const kvdm::Race* race : state.racePile())
        addComponent(race);
    for (const kvdm::Power* power : state.powerPile())
        addComponent(power);
    const std::vector<std::string> coins = CoinLayer::pictureNames();
    names.insert(names.end(), coins.begin(), coins.end());
    const std::vector<std::string> board = config.pictureNames(state.board());
    names.insert(names.end(), board.begin(), board.end());
    return names;
}
} // namespace

// Does nothing until both the container and the game exist. The rotation, drag node and input gate
// are set before the map joins the container, and the focus is installed last because it hangs its
// handlers on the finished map.
void MapGameScreen::_placeMap(bool displayModeZero)
{
    if (!_mapContainer || !_game)
        return;
    const int players = int(_game->getGameState().players().size());
    _map = GameMap::create(_game, _mapContainer->getContentSize(), GameMap::boardGameLibrary(players), displayModeZero);
    if (!_map)
        throw VRN::Exception("The map of a %d-player game could not be made", players);
    // The screen's queue decides when stacks change.
    _map->setFollowsRulesNotifications(false);
    _map->setPlayerRotation(
        [this](const kvdm::Player* player) { return player ? float(getRotationForPlayer(*player)) : 0.0f; });
    TokenGroupLayerManager* manager = _map->getTokenGroupLayerManager();
    manager->setComponentUIControllerManager(getComponentUIControllerManager());
    manager->setDragNode(_overlayNode);
    // The gate holds the sentinel and looks up the screen at each call, refusing input when there
    // is none. It also refuses while the screen has interaction disabled or a dialog covers the
    // board.
    auto self = sharedSentinel();
    manager->setInputGate([self] {
        auto* screen = self ? static_cast<MapGameScreen*>(self->object) : nullptr;
        return screen && screen->isUserInteractionEnabled() && !isBoardCovered();
    });
    _mapContainer->addChild(_map);
    _fitMap();
    _installMapFocus();
}

std::vector<std::string> MapGameScreen::picturesShownLater()
{
    return _map && _game ? picturesOf(*_game, _map->getUIConfig()) : std::vector<std::string>{};
}

void MapGameScreen::_fitMap()
{
    if (!_map || !_mapContainer)
        return;
    // Whatever room the fitted view leaves is split evenly: an area of 1000 by 600 around a view
    // of 800 by 600 puts the map at (100, 0).
    const gx::GXSize area = _mapContainer->getContentSize();
    const gx::GXSize view = _map->fitInto(area);
    _map->setPosition(gx::GXPoint((area.width - view.width) / 2, (area.height - view.height) / 2));
}

RegionHighlights* MapGameScreen::getRegionHighlights() { return _map ? &_map->getRegionHighlights() : nullptr; }

// Gives the region's place as fractions of the board, from the top left, or (-1, -1) when there is
// no map, region or board size. On a board of 800 by 400, a highlight at (200, 100) gives (0.25,
// 0.75).
gx::GXPoint MapGameScreen::regionPlaceOnBoard(const kvdm::Region* region) const
{
    if (!_map || !region)
        return gx::GXPoint(-1, -1);
    const gx::GXSize board = _map->getBoardSize();
    const gx::GXPoint at = _map->getHighlightPosition(region);
    // Checked before the divisions below, which need a positive size.
    if (board.width <= 0 || board.height <= 0)
        return gx::GXPoint(-1, -1);
    // Map space runs upwards; the board is read from its top.
    return gx::GXPoint(at.x / board.width, 1.0f - at.y / board.height);
}

void MapGameScreen::lightRegionForChoice(const kvdm::Region* region, bool on)
{
    if (!_map || !region)
        return;
    // Switching off removes the highlight only when the solid kind is exactly what the region has;
    // a region with any other result from kindsOf keeps its highlight.
    RegionHighlights& highlights = _map->getRegionHighlights();
    if (on)
        highlights.highlightRegion(region, kHighlightSolid, gx::gxColor4B{240, 199, 94, 255}, false);
    else if (highlights.kindsOf(region) == kHighlightSolid)
        highlights.removeRegion(region);
}

TokenGroupLayerManager* MapGameScreen::getTokenGroupLayerManager()
{
    return _map ? _map->getTokenGroupLayerManager() : nullptr;
}

void MapGameScreen::refreshRegion(int regionIndex)
{
    if (!_map || !_game)
        return;
    // A negative index asks for the whole map.
    if (regionIndex < 0) {
        _map->refreshAllRegions(false);
        return;
    }
    const auto& regions = _game->getGameState().board().regions();
    // An index past the last region is ignored: with 30 regions, 29 refreshes one and 30 does
    // nothing.
    if (size_t(regionIndex) < regions.size())
        _map->refreshRegion(regions[size_t(regionIndex)], false);
}

// True only when nothing is pending in the rules, the animation queue or the player's hand. A
// missing animation queue counts as not at rest, whereas a missing layer manager counts as nothing
// lifted.
bool MapGameScreen::isAtRest()
{
    gx::AnimationQueue* queue = getAnimationQueue();
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    // Children of the drag node count as pieces still on their way, even when the queue has
    // already emptied.
    gx::GXNode* flights = manager ? manager->getDragNode() : nullptr;
    return _game && !isGameOver() && _game->queuedEventCount() == 0 && _game->isReadyForAction() &&
           _game->getGameState().currentPlayer() && queue && !queue->getCurrentAnimation() &&
           queue->pendingCount() == 0 && (!manager || !manager->getDraggedLayer()) &&
           (!flights || flights->getChildrenCount() == 0);
}

// Counts the tokens in the layers on display, not those in the rules' state, so the two can be
// compared. Stacks of 3 and 2 give 5; a region without layers gives 0, and -1 means there is no
// such region or no game.
int MapGameScreen::shownTokenCount(int regionIndex) const
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    if (!game || regionIndex < 0 || size_t(regionIndex) >= game->getGameState().board().regions().size())
        return -1;
    TokenGroupLayerMap* layers = _map->getRegionLayers(game->getGameState().board().regions()[size_t(regionIndex)]);
    size_t count = 0;
    if (layers)
        layers->any([&count](TokenGroupLayer* layer) {
            count += layer->count();
            return false;
        });
    return int(count);
}

void MapGameScreen::resetMapZoom()
{
    if (_map)
        _map->resetMapZoom(true);
}

// Called back by the map whenever its targets are read, so the answer reflects the present state.
// It is empty when the game is over, the board is covered, it is not the local player's turn or
// the game is not ready for an action.
std::vector<MapFocusTarget> MapGameScreen::getMapTargets()
{
    std::vector<MapFocusTarget> targets;
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    if (!_map || !manager || !_game || _gameOver || !_game->getGameBox() || isBoardCovered())
        return targets;
    try {
        if (!_game->isLocalPlayerTurn() || !_game->isReadyForAction())
            return targets;
        // Regions come before stacks, and that order is also the order of stepping through
        // targets: focus entering the map tries the regions first.
        addRegionTargets(*_game, *_map, *manager, targets);
        addStackTargets(*_game, *_map, *manager, targets);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "GameScreen::getMapTargets - " << e.message();
        // Regions may already be listed when the stacks fail; clearing avoids offering half a
        // list.
        targets.clear();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "GameScreen::getMapTargets - " << e.what();
        targets.clear();
    }
    return targets;
}

// Whatever lies over the board and holds the keys as a dialog (every box and
// panel the game screens lay over it announces itself to the focus engine
// so): the board and the rules behind it wait until it has gone.
bool MapGameScreen::isBoardCovered()
{
    gx::extension::FocusEngine* engine = gx::extension::FocusEngine::getInstance();
    return engine && engine->isTrapShown();
}

void MapGameScreen::_installMapFocus()
{
    if (!_map)
        return;
    // The handlers below are kept by the map, so they hold a weak reference and do nothing once
    // the screen is gone.
    std::weak_ptr<MapGameScreen*> self = _self;
    _map->setMapTargetsProvider([self] {
        const auto screen = self.lock();
        return screen ? (*screen)->getMapTargets() : std::vector<MapFocusTarget>();
    });
    _map->setFocusActivateHandler([self](const kvdm::Region* region, const std::string& typeName) {
        if (const auto screen = self.lock())
            (*screen)->activateMapTarget(region, typeName);
    });
    // The focus manager asks the map for targets, and the map asks the provider set above, which
    // leads back to getMapTargets.
    _map->setMapFocusManager(std::make_shared<gx::extension::MapFocusManager>(_map));
    _observeSteps();
}

void MapGameScreen::_observeSteps()
{
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    // Removing first keeps a second call, after the map is placed anew, from registering the
    // observers twice. The separate key _stepObserver leaves observers registered under the screen
    // itself alone.
    center.removeObserver(&_stepObserver);
    std::weak_ptr<MapGameScreen*> self = _self;
    center.addObserver(&_stepObserver, kvdm::NotificationNames::PlayerStateChanged,
                       [self](void*, const VRN::Notification&) {
                           const auto screen = self.lock();
                           gx::AnimationQueue* queue = screen ? (*screen)->getAnimationQueue() : nullptr;
                           if (!queue)
                               return;
                           // The check joins the animation queue instead of running at once, so it
                           // takes its turn among the queued steps. The screen is locked again
                           // inside because it may be gone by then.
                           queue->queueInstant(
                               [self](const gx::AnimationPtr&) {
                                   if (const auto shown = self.lock())
                                       (*shown)->putBackWhatCannotAct();
                               },
                               true);
                       });
    // A change of player is handled without queueing: the lifted stack is put back first, then the
    // focus leaves the map.
    center.addObserver(
        &_stepObserver, kCurrentPlayerChanged,
        [self](void*, const VRN::Notification& notification) {
            if (const auto screen = self.lock()) {
                (*screen)->putBackWhatCannotAct();
                (*screen)->_onPlayerChanged(notification);
            }
        },
        this);
}

MapGameScreen::~MapGameScreen()
{
    // Observers are registered under two keys, and each has to be removed.
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    center.removeObserver(this);
    center.removeObserver(&_stepObserver);
}

// Settles a lifted stack after the state has changed. It is cancelled if the turn is no longer the
// local player's or the rules no longer let it be taken; otherwise the manager asks the rules
// again for it.
void MapGameScreen::putBackWhatCannotAct()
{
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    if (!manager || !_map || !_game)
        return;
    const bool ours = !_gameOver && _game->isLocalPlayerTurn();
    if (TokenGroupLayer* lifted = manager->getDraggedLayer()) {
        if (!ours || !manager->mayTake(lifted))
            manager->tokenGroupLayerDragCancelled(lifted);
        else
            manager->askAgain();
    }
    // A refusal tip concerns the local player's move, so it goes when the turn does.
    if (!ours)
        hideRefusalTip(*_map);
}

// An empty type name means the region itself was activated, otherwise the stack of that type in
// it. The turn and cover are checked again here, since they may have changed after the target was
// listed.
void MapGameScreen::activateMapTarget(const kvdm::Region* region, const std::string& typeName)
{
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    if (!manager || !region || !_game || _gameOver || !_game->isLocalPlayerTurn() || isBoardCovered())
        return;
    TokenGroupLayerMap* layers = typeName.empty() ? nullptr : _map->getRegionLayers(region);
    TokenGroupLayer* stack = layers ? layers->find(typeName) : nullptr;
    TokenGroupLayer* lifted = manager->getDraggedLayer();
    // With nothing lifted, activating a stack picks it up.
    if (stack && !lifted) {
        manager->liftByKeyboard(stack);
        return;
    }
    // The lifted stack's own place again puts it back.
    if (lifted && stack && stack == manager->getSourceLayer()) {
        manager->tokenGroupLayerDragCancelled(lifted);
        return;
    }
    // Reached for a region itself, for another stack while one is lifted, and for a type name that
    // no longer matches a stack there.
    manager->dropByKeyboard(region);
}

void MapGameScreen::_onPlayerChanged(const VRN::Notification&)
{
    // A finished game counts as nobody's turn, so the focus leaves even if the local player is
    // still the current one.
    if (!_map || !_game || (!_gameOver && _game->isLocalPlayerTurn()))
        return;
    // Nothing on the map is the person's to act on now: the focus leaves it at once, for the control nearest.
    if (auto* engine = gx::extension::FocusEngine::getInstance())
        engine->leave(_map);
}

} // namespace kvapp

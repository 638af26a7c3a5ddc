// The stand-in game screen variant.
#include "kvingame/TestGameScreen.h"

#include "kvingame/TurnCounterController.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "kvingame/TokenGroupLayerMap.h"

#include <VRN/Exception.h>

#include <algorithm>
#include <VRN/Library.h>
#include <VRN/Logging.h>
#include <VRN/StringUtils.h>

#include "gameBoxUIConfig.pb.h"

namespace kvapp {

namespace {

// One text shared by all screens. It is built on first use and holds the latest failure; a
// successful create() leaves it as it was.
std::string& lastErrorText()
{
    static std::string text;
    return text;
}

} // namespace

const std::string& TestGameScreen::lastError() { return lastErrorText(); }

// Hands out either a fully loaded screen or an empty pointer, so callers have to test the result.
// The reason for a failure is kept in lastError().
GameScreen::ScreenPtr TestGameScreen::create(const std::shared_ptr<kvdm::Game>& game,
                                             const std::shared_ptr<GameModeData>& mode)
{
    auto screen = gx::GXObjectPtr<TestGameScreen>::adopt(new TestGameScreen(mode));
    screen->setGame(game);
    // Whatever load() throws stops here. Each handler stores the message and takes the game away
    // from the half-made screen before its last pointer goes.
    try {
        screen->load("TestGameScreen");
    } catch (const VRN::Exception& e) {
        lastErrorText() = e.message();
        BOOST_LOG_TRIVIAL(error) << "TestGameScreen - " << e.message();
        screen->setGame(nullptr);
        return {};
    } catch (const std::exception& e) {
        lastErrorText() = e.what();
        BOOST_LOG_TRIVIAL(error) << "TestGameScreen - " << e.what();
        screen->setGame(nullptr);
        return {};
    }
    return screen;
}

// The base call comes first so that the inherited bindings are kept. The two strings are the names
// a layout has to use; a container that isn't bound leaves the turn counter off the screen.
void TestGameScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    GameScreen::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("turnCounterContainer", &_turnCounterContainer);
    bindings.getSelectorResolver()->addSelector("_onFinish", gxcontrol_selector(TestGameScreen::_onFinish));
}

void TestGameScreen::setUpForGame()
{
    _turnCounter = TurnCounterController::create();
    if (_turnCounterContainer && _turnCounter->getRootNode())
        _turnCounterContainer->addChild(_turnCounter->getRootNode());
    _placeBoard();
    GameScreen::setUpForGame();
    if (_game)
        _turnCounter->updateTurn(_game->getGameState());
    refreshRegion(-1);
}

// Without a container or a game _map stays null, and the methods that use the map check for that.
void TestGameScreen::_placeBoard()
{
    if (!_mapContainer || !_game)
        return;
    const int players = int(_game->getGameState().players().size());
    // Throws the definition reader's message for a bad "BoardUI"/"TokensUI": no screen then.
    _map = GameMap::create(_game, _mapContainer->getContentSize(), GameMap::boardGameLibrary(players));
    if (!_map)
        throw VRN::Exception("The map of a %d-player game could not be made", players);
    // The screen's queue decides when stacks change.
    _map->setFollowsRulesNotifications(false);
    // The callback keeps a bare this, so the map may ask for rotations only while the screen
    // lives. No player means no rotation.
    _map->setPlayerRotation(
        [this](const kvdm::Player* player) { return player ? float(getRotationForPlayer(*player)) : 0.0f; });
    TokenGroupLayerManager* manager = _map->getTokenGroupLayerManager();
    manager->setScreen(this);
    manager->setComponentUIControllerManager(getComponentUIControllerManager());
    manager->setDragNode(_overlayNode);
    // A board narrower (or lower) than the container at its smallest zoom sits in its middle.
    const gx::GXSize area = _mapContainer->getContentSize();
    // A 1000 x 700 container and a 2000 x 1000 board at scale 0.4 give an 800 x 400 view placed at
    // (100, 150). At scale 0.6 the board is 1200 x 600, so the view is 1000 x 600 at (0, 50).
    const gx::GXSize board = _map->getBoardSize();
    const float scale = _map->getMinScale();
    const gx::GXSize view(std::min(area.width, board.width * scale), std::min(area.height, board.height * scale));
    _map->setViewSize(view);
    _map->setPosition(gx::GXPoint((area.width - view.width) / 2, (area.height - view.height) / 2));
    _mapContainer->addChild(_map);
    _map->resetMapZoom(false);
}

// A negative index stands for the whole board, as in setUpForGame(). An index past the last region
// is ignored.
void TestGameScreen::refreshRegion(int regionIndex)
{
    if (!_map || !_game)
        return;
    if (regionIndex < 0) {
        _map->refreshAllRegions(false);
        return;
    }
    const auto& regions = _game->getGameState().board().regions();
    if (size_t(regionIndex) < regions.size())
        _map->refreshRegion(regions[size_t(regionIndex)], false);
}

// Tells two empty answers apart: -1 when there is no map, no game or no such region, 0 when the
// region exists but has no layers.
int TestGameScreen::shownTokenCount(int regionIndex) const
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    if (!game || regionIndex < 0 || size_t(regionIndex) >= game->getGameState().board().regions().size())
        return -1;
    TokenGroupLayerMap* layers = _map->getRegionLayers(game->getGameState().board().regions()[size_t(regionIndex)]);
    if (!layers)
        return 0;
    size_t count = 0;
    // The visitor returns false each time so that the walk goes on to the last layer and the sum
    // is complete.
    layers->any([&count](TokenGroupLayer* layer) {
        count += layer->count();
        return false;
    });
    return int(count);
}

RegionHighlights* TestGameScreen::getRegionHighlights() { return _map ? &_map->getRegionHighlights() : nullptr; }

TokenGroupLayerManager* TestGameScreen::getTokenGroupLayerManager()
{
    return _map ? _map->getTokenGroupLayerManager() : nullptr;
}

void TestGameScreen::resetMapZoom()
{
    if (_map)
        _map->resetMapZoom(true);
}

// Out of turn, or in a state that can't be finished yet, the press does nothing.
void TestGameScreen::_onFinish(gx::GXObject*, unsigned int)
{
    if (_game && _game->isLocalPlayerTurn() && _game->canFinishCurrentState())
        _game->finishCurrentState();
}

} // namespace kvapp

// The stand-in game screen variant.
#include "kvingame/TestGameScreen.h"

#include "kvingame/TurnCounterController.h"

#include "kvdm/Board.h"
#include "kvdmdata/BoardDisplayConfig.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXSprite.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>
#include <VRN/Logging.h>
#include <VRN/StringUtils.h>

#include "gameBoxUIConfig.pb.h"

#ifndef KV_GENERATED_RESOURCES_DIR
#define KV_GENERATED_RESOURCES_DIR ""
#endif

namespace kvapp {

namespace {

// "BoardUI-kv-<n>" from the resources, or from the build's generated ones.
std::unique_ptr<pb::BoardUIConfig> loadBoardConfig(int players)
{
    for (const std::string root : {VRN::LibraryBase::getResourceRoot(), std::string(KV_GENERATED_RESOURCES_DIR)}) {
        const std::string previous = VRN::LibraryBase::getResourceRoot();
        VRN::LibraryBase::setResourceRoot(root);
        try {
            VRN::LibraryBase library("Kestrevale");
            auto config = kvdm::loadBoardUIConfig(library, "kv", players);
            VRN::LibraryBase::setResourceRoot(previous);
            return config;
        } catch (const VRN::Exception&) {
        } catch (const std::exception&) {}
        VRN::LibraryBase::setResourceRoot(previous);
    }
    return nullptr;
}

} // namespace

GameScreen::ScreenPtr TestGameScreen::create(const std::shared_ptr<kvdm::Game>& game,
                                             const std::shared_ptr<GameModeData>& mode)
{
    auto screen = gx::GXObjectPtr<TestGameScreen>::adopt(new TestGameScreen(mode));
    screen->setGame(game);
    try {
        screen->load("TestGameScreen");
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "TestGameScreen - " << e.message();
        screen->setGame(nullptr);
        return {};
    }
    return screen;
}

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

void TestGameScreen::_placeBoard()
{
    if (!_mapContainer || !_game)
        return;
    const int players = int(_game->getGameState().players().size());
    auto config = loadBoardConfig(players);
    gx::GXSprite* board = gx::GXSprite::create(
        (config ? config->board_image_name() : VRN::StringUtils::format("board-kv-%d.png", players)).c_str());
    if (!board) {
        BOOST_LOG_TRIVIAL(error) << "TestGameScreen - no board picture for " << players << " players";
        return;
    }
    _board = board;
    const gx::GXSize area = _mapContainer->getContentSize();
    const gx::GXSize image = board->getContentSize();
    const float scale = std::min(area.width / image.width, area.height / image.height);
    board->setScale(scale);
    board->setPosition(gx::GXPoint(area.width / 2, area.height / 2));
    _mapContainer->addChild(board);
    if (!config)
        return;
    for (const kvdm::Region* region : _game->getGameState().board().regions())
        for (const auto& entry : config->region_ui_config())
            if (entry.region_id() == region->name()) {
                const float x = entry.highlight_pos().x() + entry.drop_offset().x();
                const float y = image.height - (entry.highlight_pos().y() + entry.drop_offset().y());
                gx::GXLabelTTF* label = gx::GXLabelTTF::create("", "DejaVuSans-Bold.ttf", 26.0f / scale * 0.6f);
                label->setPosition(gx::GXPoint(x, y));
                label->setColor(gx::gxColor3B{255, 247, 230});
                label->enableStroke(gx::gxColor3B{42, 33, 24}, 3.0f, true);
                board->addChild(label, 1);
                _regionLabels[region->index()] = label;
            }
}

void TestGameScreen::refreshRegion(int regionIndex)
{
    if (!_game)
        return;
    kvdm::GameState& state = _game->getGameState();
    for (const auto& record : state.regionStates()) {
        const int index = record->region()->index();
        if (regionIndex >= 0 && index != regionIndex)
            continue;
        const int count = int(record->tokens().size());
        _shownCounts[index] = count;
        auto found = _regionLabels.find(index);
        if (found != _regionLabels.end())
            static_cast<gx::GXLabelTTF*>(found->second)
                ->setString(count ? VRN::StringUtils::format("%d", count).c_str() : "");
    }
}

int TestGameScreen::shownTokenCount(int regionIndex) const
{
    auto found = _shownCounts.find(regionIndex);
    return found == _shownCounts.end() ? -1 : found->second;
}

void TestGameScreen::_onFinish(gx::GXObject*, unsigned int)
{
    if (_game && _game->isLocalPlayerTurn() && _game->canFinishCurrentState())
        _game->finishCurrentState();
}

} // namespace kvapp

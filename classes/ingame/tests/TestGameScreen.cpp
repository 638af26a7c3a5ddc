// The tests' stand-in game screen variant.
#include "TestGameScreen.h"

#include "kvingame/core/TurnCounterController.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>

namespace kvapp {

// Callers must check the result: an empty pointer means loading failed, with the message kept by
// setLastError. An exception not derived from either caught type passes through.
GameScreen::ScreenPtr TestGameScreen::create(const std::shared_ptr<kvdm::Game>& game,
                                             const std::shared_ptr<GameModeData>& mode)
{
    auto screen = gx::GXObjectPtr<TestGameScreen>::adopt(new TestGameScreen(mode));
    // The game is set before load, so it is already there while the layout is read. Both catch
    // blocks set it back to null before the half-built screen is given up.
    screen->setGame(game);
    try {
        screen->load("TestGameScreen");
    } catch (const VRN::Exception& e) {
        setLastError(e.message());
        BOOST_LOG_TRIVIAL(error) << "TestGameScreen - " << e.message();
        screen->setGame(nullptr);
        return {};
    } catch (const std::exception& e) {
        setLastError(e.what());
        BOOST_LOG_TRIVIAL(error) << "TestGameScreen - " << e.what();
        screen->setGame(nullptr);
        return {};
    }
    return screen;
}

void TestGameScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    // The base class registers its own names first; the two added here must match the layout's
    // spelling exactly.
    GameScreen::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("turnCounterContainer", &_turnCounterContainer);
    bindings.getSelectorResolver()->addSelector("_onFinish", gxcontrol_selector(TestGameScreen::_onFinish));
}

void TestGameScreen::setUpForGame()
{
    _turnCounter = TurnCounterController::create();
    // With no container or no root node, the counter still exists and is updated below, but is not
    // attached here.
    if (_turnCounterContainer && _turnCounter->getRootNode())
        _turnCounterContainer->addChild(_turnCounter->getRootNode());
    _placeMap(false);
    GameScreen::setUpForGame();
    if (_game)
        _turnCounter->updateTurn(_game->getGameState());
    refreshRegion(-1);
}

void TestGameScreen::_onFinish(gx::GXObject*, unsigned int)
{
    // The checks run left to right, so a null game is never dereferenced, and a press outside the
    // local player's turn or in a state that cannot be finished does nothing.
    if (_game && _game->isLocalPlayerTurn() && _game->canFinishCurrentState())
        _game->finishCurrentState();
}

} // namespace kvapp

// A game screen leaves a game only when it is asked to or when the game
// cannot go on: an action the rules refuse (out of turn, or no longer legal:
// a second click on a button the state has moved past) changes nothing and
// the game goes on; a damaged action sent to the engine ends the game.
#include "InGameTestSupport.h"

#include "kvingame/core/GameScreen.h"

#include "kvdm/GameEngine.h"
#include "kvdm/GameEvent.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXThread.h"

#include "gameEvent.pb.h"

#include <functional>
#include <memory>

namespace {

namespace EventId = kvdm::EventId;
using kvdm::GameEventToServer;

class GameScreenLeaveTest : public ingametest::SceneTest {
protected:
    // The engine reports a damaged action on its worker: as in the program, a
    // pool hands the leave to the frames' thread.
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        gx::GXOperationPool::createInstance();
    }
    void TearDown() override
    {
        kvapp::GameScreen::setLeaveSceneFactory(nullptr);
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        ingametest::SceneTest::TearDown();
        gx::GXOperationPool::destroyInstance();
        gx::setMainThreadDispatcher(nullptr);
    }
    std::shared_ptr<kvdm::Game> game;
    kvapp::GameScreen::ScreenPtr screen;
    std::string savePath;
};

TEST_F(GameScreenLeaveTest, ARefusedActionKeepsTheGameAndADamagedOneEndsIt)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<GameEventToServer>()> event;
        int seatOffset; // from the seat whose turn it is
        bool leaves;
    };
    const Case cases[] = {
        {"a finish sent for a seat whose turn it is not",
         [] { return GameEventToServer::create(EventId::FinishCurrentState); }, 1, false},
        {"an attack on a region the board does not have",
         [] {
             auto bad = GameEventToServer::create(EventId::AttackRegion);
             bad->mutableMessage()->MutableExtension(pb::AttackRegionEvent::extensionID)->set_region_index(777);
             return bad;
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int leaves = 0;
        kvapp::GameScreen::setLeaveSceneFactory([&leaves] {
            ++leaves;
            return gx::GXObjectPtr<gx::GXScene>(gx::GXScene::create());
        });
        showKvplayTurnTwo(game, screen, savePath);
        ASSERT_FALSE(HasFatalFailure());
        const kvdm::GameState& state = game->getGameState();
        const int turn = state.turn();
        const int seat = (game->currentPlayer()->seat() + c.seatOffset) % int(state.playerCount());
        game->getEngine()->sendEventToServer(c.event(), unsigned(seat));
        ASSERT_TRUE(pumpUntil([&] { return game->queuedEventCount() == 0; }));
        pump(30);
        EXPECT_EQ(c.leaves, leaves > 0) << leaves << " leave(s)";
        if (!c.leaves) {
            EXPECT_EQ(turn, game->getGameState().turn());
            EXPECT_FALSE(screen->isGameOver());
            EXPECT_EQ(screen.get(), gx::GXDirector::sharedDirector()->getRunningScene()) << "the screen went away";
        }
        kvapp::GameScreen::setLeaveSceneFactory(nullptr);
        screen->setGame(nullptr);
        screen = nullptr;
        director->replaceScene(gx::GXScene::create());
        pump(5);
    }
}

} // namespace

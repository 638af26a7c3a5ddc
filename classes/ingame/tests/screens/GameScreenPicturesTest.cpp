// The game screen's pictures are decoded while the screen comes in: once its
// transition has ended, a game between computer players plays on it without
// a picture decoded in its frames.
#include "InGameTestSupport.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "testsupport/NewGame.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"
#include "gx/GXTextureCache.h"
#include "gx/GXTransitionMoveZoom.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

namespace {

using GameScreenPicturesTest = ingametest::SceneTest;

TEST_F(GameScreenPicturesTest, AfterItsTransitionTheScreenDecodesNoPictureWhileAGameIsPlayed)
{
    auto game = testsupport::newGame({1, 2, 1, 2, 1}, 7, "Bot");
    auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(-1));
    gx::GXObjectPtr<kvapp::GameScreen> screen(dynamic_cast<kvapp::GameScreen*>(made.get()));
    ASSERT_TRUE(screen);
    gx::GXTextureCache* cache = gx::GXTextureCache::sharedTextureCache();
    director->replaceScene(gx::GXTransitionShrinkGrow::create(0.3f, screen.get()));
    ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() == screen.get(); }));
    pump(1);
    EXPECT_FALSE(cache->isPreloading());

    const unsigned long decoded = cache->mainThreadDecodeCount();
    // The computer players' moves play out faster: more of them within the time.
    director->getScheduler()->setTimeScale(4.0f);
    // Two whole rounds: picks, conquests, the die, declines, scoring.
    const bool played = pumpUntil([&] { return game->getGameState().turn() >= 3; }, std::chrono::seconds(150));
    director->getScheduler()->setTimeScale(1.0f);
    EXPECT_TRUE(played) << "the game hardly moved: the check proves little";
    EXPECT_FALSE(screen->isGameOver());
    EXPECT_EQ(cache->mainThreadDecodeCount(), decoded);
}

} // namespace

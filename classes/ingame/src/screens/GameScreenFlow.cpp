// The way from a game to its screen, and from a finished game to the end-of-game screen.
#include "kvingame/screens/GameScreenFlow.h"

#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvingame/screens/F2FGameScreen.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include "gx/GXDirector.h"
#include "gx/GXTransitionMoveZoom.h"

namespace kvapp {

// Picks the screen for a game from its state, its mode and the display size. A game that already
// has an outcome goes straight to the end-of-game screen; others, and a null game, pass on to
// createVariant, which chooses among the playing screens. When a running game ends, showEndOfGame
// builds the end screen from the handed-over data and replaces the scene.
gx::GXObjectPtr<gx::extension::Screen> GameScreenFlow::createForGame(const std::shared_ptr<kvdm::Game>& game,
                                                                     const std::shared_ptr<GameModeData>& mode)
{
    if (game && game->getGameState().endOfGameOutcome()) {
        const kvdm::GameOptions* options = game->getGameOptions();
        const int authentication = options && options->playMode == 2 ? 1 : 0;
        return EndOfGameScreen::create(game, authentication, -1, {}, nullptr);
    }
    return createVariant(game, mode);
}

GameScreen::ScreenPtr GameScreenFlow::createVariant(const std::shared_ptr<kvdm::Game>& game,
                                                    const std::shared_ptr<GameModeData>& mode)
{
    if (!game) {
        // Failure is reported in two parts: an empty pointer for the caller and the reason in the
        // last error.
        StandardGameScreen::setLastError("no game");
        return {};
    }
    const bool small = BoardGameScreen::displayMode() == 0;
    // The mode is tested before the player count, so a face-to-face game gets its own screen
    // whatever the count.
    if (mode && mode->getGameMode() == 1)
        return small ? GameScreen_F2FSmall::create(game, mode) : GameScreen_F2F::create(game, mode);
    const size_t players = game->getGameState().players().size();
    if (players == 2 || players == 3)
        return small ? GameScreen_2Or3PlayersSmall::create(game, mode) : GameScreen_2Or3Players::create(game, mode);
    // Any other count lands here, and the display size makes no difference to it.
    return GameScreen_MoreThan3Players::create(game, mode);
}

void GameScreenFlow::showEndOfGame(const EndOfGameHandOver& handOver)
{
    auto next = EndOfGameScreen::create(handOver.game, handOver.onlineAuthenticationMode, handOver.gameMode,
                                        handOver.participants, handOver.leaderboard);
    // Without a shared director there is no scene to replace, and the new screen goes when next
    // leaves scope.
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->replaceScene(gx::GXTransitionShrinkGrow::create(0.5f, next.get()));
}

} // namespace kvapp

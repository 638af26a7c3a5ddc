#pragma once
// How a game reaches its screen and leaves it at the end: the screen for a
// game, chosen among the variants, and the hand-over of a finished game to
// the end-of-game screen.
//
// Contract:
// - createForGame: the end-of-game screen for a game that has an outcome,
//   else createVariant's screen.
// - createVariant: by player count and the user default "displayMode"
//   (default 2): a face-to-face game (game mode 1) gets GameScreen_F2F, or
//   GameScreen_F2FSmall in display mode 0; two or three players get
//   GameScreen_2Or3Players, or GameScreen_2Or3PlayersSmall in display mode
//   0; more get GameScreen_MoreThan3Players. None (reason in
//   StandardGameScreen::lastError) without a game, for a game a variant
//   cannot seat, a layout that cannot be loaded or a board whose definitions
//   are wrong.
// - showEndOfGame: makes the end-of-game screen of a finished game and, with
//   a director, puts it in place of the running scene under a 0.5 s
//   shrink-and-grow.
// - Main thread only.
#include "kvingame/core/GameModeData.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/core/GameScreenParts.h"

#include <memory>

namespace kvdm {
class Game;
}

namespace kvapp {

class GameScreenFlow {
public:
    static gx::GXObjectPtr<gx::extension::Screen> createForGame(const std::shared_ptr<kvdm::Game>& game,
                                                                const std::shared_ptr<GameModeData>& mode);
    static GameScreen::ScreenPtr createVariant(const std::shared_ptr<kvdm::Game>& game,
                                               const std::shared_ptr<GameModeData>& mode);
    static void showEndOfGame(const EndOfGameHandOver& handOver);
};

} // namespace kvapp

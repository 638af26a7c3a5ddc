/*
 * Builds the screen for a game that is already set up, pairing it with mode data taken from the
 * report. Without a game it returns an empty pointer, which callers must expect.
 */
#include "kvonline/mode/OnlineGameScreen.h"

#include "kvingame/core/OnlineGameModeData.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "asyncclient/ValueTypes.h"

namespace kvapp {

gx::GXObjectPtr<gx::extension::Screen> createOnlineGameScreen(const std::shared_ptr<gx::extension::UISession>& session,
                                                              const async::StatusReport& report, int localPlayerId,
                                                              const std::shared_ptr<kvdm::Game>& game)
{
    if (!game)
        return {};
    // A report without a configuration is played as turn based.
    const int kind = report.configuration ? report.configuration->gameMode : OnlineGameModeData::TurnBased;
    auto mode = std::make_shared<OnlineGameModeData>(session, report.gameId, localPlayerId, kind);
    auto screen = GameScreenFlow::createForGame(game, mode);
    // The launch drove the game only until its first active player.
    if (auto* gameScreen = dynamic_cast<GameScreen*>(screen.get()))
        gameScreen->setFastForwardOnAppear(true);
    // A screen that is not a GameScreen is returned as the flow made it.
    return screen;
}

} // namespace kvapp

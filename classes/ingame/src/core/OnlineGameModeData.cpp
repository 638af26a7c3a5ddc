/*
 * Casts the screen's mode data to the online type, giving null for any other.
 */
#include "kvingame/core/OnlineGameModeData.h"

#include "kvingame/core/GameScreen.h"

namespace kvapp {

std::shared_ptr<OnlineGameModeData> onlineGameModeData(const GameScreen& screen)
{
    return std::dynamic_pointer_cast<OnlineGameModeData>(screen.getGameModeData());
}

} // namespace kvapp

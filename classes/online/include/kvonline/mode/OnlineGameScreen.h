#pragma once
// The game screen of an online game: the online game-mode record (mode 4)
// made from the session, the game's status report and the local player's
// id, and the screen chosen for the game by the screen flow.
//
// Contract:
// - createOnlineGameScreen answers the game screen (or the end-of-game
//   screen of a game that is already over); none without a game. A game
//   screen made here fast-forwards through the resumed game's queued events
//   once it has appeared.
// - Main thread only.
#include "groundfloor/GXScreen.h"

#include "kvapp/Screen.h"

#include <memory>

namespace async {
class StatusReport;
}

namespace kvdm {
class Game;
}

namespace kvapp {

gx::GXObjectPtr<gx::extension::Screen> createOnlineGameScreen(const std::shared_ptr<gx::extension::UISession>& session,
                                                              const async::StatusReport& report, int localPlayerId,
                                                              const std::shared_ptr<kvdm::Game>& game);

} // namespace kvapp

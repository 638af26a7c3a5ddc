#pragma once
// The parts of a game screen that live above its base, listed in one table
// that the library's top room defines (controllers/GameScreenPartsTable.cpp):
// the base asks the table and names none of them.
//
// Contract:
// - createController: the in-game controller of the screen's game, chosen by
//   its play mode; empty for a mode that has none. Called once per attached
//   game, before the screen is set up. A play mode whose controller lives
//   above this library (online games) is served by the factory registered
//   for it at start-up (registerController; the last one registered wins).
// - observeRules: the reactions to the rules' events of the screen's game;
//   the screen keeps them while the game is attached and drops them (and
//   with them every observation) when it is detached.
// - createDefaultInGameMenu: the in-game menu a controller gives unless its
//   kind of game has its own.
// - showEndOfGame: replaces the running scene by the end-of-game screen of a
//   finished game (nothing without a director).
// - Main thread only.
#include "gx/GXObject.h"

#include <functional>
#include <memory>
#include <vector>

namespace VRN {
class Leaderboard;
}

namespace kvdm {
class Game;
}

namespace gx {
namespace extension {
class AvatarProfile;
class NodeController;
} // namespace extension
} // namespace gx

namespace kvapp {

class GameScreen;
class InGameController;

// Something a screen keeps only while a game is attached.
class GameScreenAttachment {
public:
    virtual ~GameScreenAttachment() = default;
};

// What the end-of-game screen is made from once a game is over.
struct EndOfGameHandOver {
    std::shared_ptr<kvdm::Game> game;
    int onlineAuthenticationMode = 0;
    int gameMode = -1;
    std::vector<std::shared_ptr<gx::extension::AvatarProfile>> participants;
    std::shared_ptr<VRN::Leaderboard> leaderboard;
};

namespace gamescreenparts {

using ControllerFactory = std::function<gx::GXObjectPtr<InGameController>(GameScreen&)>;

gx::GXObjectPtr<InGameController> createController(GameScreen& screen);
void registerController(int playMode, ControllerFactory factory);
std::unique_ptr<GameScreenAttachment> observeRules(GameScreen& screen);
gx::GXObjectPtr<gx::extension::NodeController> createDefaultInGameMenu();
void showEndOfGame(const EndOfGameHandOver& handOver);

} // namespace gamescreenparts

} // namespace kvapp

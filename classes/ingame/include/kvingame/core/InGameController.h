#pragma once
// What a game screen leaves to how the game is played: one controller per
// attached game, called by the screen at fixed moments (appeared, current
// player changed, background and foreground, leave, game over) and asked
// for each player's colour, avatar and robot ring. The base is a game with
// no special needs; each kind of game refines it, and the screen gets the
// controller of its game's play mode from its parts table.
//
// Contract:
// - Main thread only. The screen holds the controller retained and calls
//   detachFromScreen before releasing it; afterwards getGame() is null and
//   every operation that needs the screen does nothing.
// - Callbacks the controller hands out test its validity token and do
//   nothing once it is destroyed.
// - leaveGame with an error leaves at once; without one it pauses the
//   screen's queue and asks "LeaveGameMessageBox_…": "Yes" leaves, "No"
//   resumes the queue exactly once.
#include "gx/GXObject.h"

#include <functional>
#include <memory>
#include <system_error>

namespace async {
class GameDetails;
}

namespace VRN {
class PlayerColor;
}

namespace kvdm {
class Game;
class Player;
} // namespace kvdm

namespace gx {
namespace extension {
class NodeController;
}
} // namespace gx

namespace kvapp {

class GameScreen;
class KV2PersistentLeaderboard;

class InGameController : public gx::GXObject, public gx::GXEnableSentinel<InGameController> {
public:
    explicit InGameController(GameScreen* screen);
    ~InGameController() override;

    virtual int getOnlineAuthenticationMode() { return 0; }
    virtual VRN::PlayerColor* getPlayerColor(const kvdm::Player& player);
    virtual int getPlayerAvatarInfo(const kvdm::Player& player);
    virtual void startObserving() {}
    virtual void onCurrentPlayerChanged() {}
    virtual void onScreenDidAppear() {}
    virtual void onApplicationDidEnterBackground() {}
    virtual void onApplicationWillEnterForeground() {}
    virtual void onGameOver() {}
    virtual std::shared_ptr<KV2PersistentLeaderboard> createLeaderboard() { return {}; }
    virtual int getGameMode() { return -1; }
    // The in-game menu of this kind of game; the base gives the default menu.
    virtual gx::GXObjectPtr<gx::extension::NodeController> createInGameMenu();
    virtual void leaveGame(const std::error_code& reason);
    virtual void willLeaveScreen(const std::error_code&) {}
    virtual void detachFromScreen(bool gameOver);
    virtual bool isPlayerReplacedByRobot(const kvdm::Player&) { return false; }
    // The online game's details for the information panel; a game that is
    // not online answers an empty pointer at once.
    virtual void requestGameDetails(std::function<void(std::shared_ptr<const async::GameDetails>)> callback);

    kvdm::Game* getGame() const;
    GameScreen* getScreen() const { return _screen; }

protected:
    GameScreen* _screen;
};

// The seat colour rule: seat 0 gets the user's colour, the others follow in the set's order.
VRN::PlayerColor* playerColorForSeat(int seatIndex);

} // namespace kvapp

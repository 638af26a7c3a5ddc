#pragma once
// The game mode of an online game screen (mode 4): the UI session the game
// was resumed through, the online game's id, the local player's id in the
// game's status report and the configuration's game mode (1 single
// session, 2 turn based).
//
// Contract:
// - A plain value shared by the screen that made the game screen and that
//   screen; never changes after construction. The session may be empty
//   (the screen then sends nothing).
// - onlineGameModeData answers the screen's online mode data with its share
//   of ownership, or an empty pointer when the screen's game is not online.
#include "kvingame/core/GameModeData.h"

#include <cstdint>
#include <memory>

namespace gx {
namespace extension {
class UISession;
}
} // namespace gx

namespace kvapp {

class GameScreen;

class OnlineGameModeData : public GameModeData {
public:
    enum GameKind : int { SingleSession = 1, TurnBased = 2 };
    static constexpr int kOnlineMode = 4;

    OnlineGameModeData(std::shared_ptr<gx::extension::UISession> session, std::int64_t gameId, int localPlayerId,
                       int gameKind)
        : GameModeData(kOnlineMode), _session(std::move(session)), _gameId(gameId), _localPlayerId(localPlayerId),
          _gameKind(gameKind)
    {}

    const std::shared_ptr<gx::extension::UISession>& getSession() const { return _session; }
    std::int64_t getGameId() const { return _gameId; }
    int getLocalPlayerId() const { return _localPlayerId; }
    int getGameKind() const { return _gameKind; }

private:
    std::shared_ptr<gx::extension::UISession> _session;
    std::int64_t _gameId;
    int _localPlayerId;
    int _gameKind;
};

std::shared_ptr<OnlineGameModeData> onlineGameModeData(const GameScreen& screen);

} // namespace kvapp

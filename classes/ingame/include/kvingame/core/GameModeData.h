#pragma once
// The game mode handed to a new game screen: -1 none, 0 solo, 1 face to
// face, 2 pass and play, 3 local network, 4 online. The same numbers pick
// the saved-game file and the local leaderboard.
//
// Contract: a plain value, shared between the screen that makes a game
// screen and that screen; never changes after construction.
namespace kvapp {

class GameModeData {
public:
    explicit GameModeData(int mode) : _mode(mode) {}
    virtual ~GameModeData() = default;
    int getGameMode() const { return _mode; }

private:
    int _mode;
};

} // namespace kvapp

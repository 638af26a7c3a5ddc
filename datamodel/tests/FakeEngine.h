#pragma once
// A game engine for tests of the game object: it records what it is sent
// and answers the seat queries from its fields; the test plays the server.
#include "kvdm/GameEngine.h"

#include "gameObjects.pb.h"

#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace kvdm {
namespace test {

class FakeEngine : public GameEngine {
public:
    void setGameBox(std::shared_ptr<GameBox>) override {}
    void setRandomSeed(int) override {}
    GameOptions* getGameOptions() override { return nullptr; }
    void start() override {}
    void restoreGameState(const pb::GameState&) override {}
    void exportGameState(pb::GameState*) override {}
    void sendEventToServer(std::unique_ptr<GameEventToServer> e, unsigned player) override
    {
        sent.push_back(std::move(e));
        players.push_back(player);
    }
    std::vector<int> getLocalSeats() override { return localSeats; }
    const void* getSeatUser(int) override { return nullptr; }
    bool isBotSeat(int) override { return false; }
    int getSeatOfUser(const void*) override { return -1; }
    void addErrorListener(std::function<void(std::error_code)> l) override { errorListener = std::move(l); }
    std::shared_ptr<GameOptions> getGameBoxOptions() override { return nullptr; }

    std::vector<std::unique_ptr<GameEventToServer>> sent;
    std::vector<unsigned> players;
    std::vector<int> localSeats{0, 1, 2};
    std::function<void(std::error_code)> errorListener;
};

} // namespace test
} // namespace kvdm

/*
 * Declares the interface through which a game drives its rules engine, wherever that engine runs.
 * Player actions enter as owned events through sendEventToServer, while results come back outside
 * this interface, through the event queue of Game. Operations that only some engines need have
 * default bodies, so an engine overrides them only when it has something to do there.
 */
#pragma once
// How the client side reaches the authoritative rules of any kind of game.
#include "kvdm/GameEvent.h"

#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace pb {
class GameState;
}

namespace kvdm {

class GameBox;
class GameOptions;
class GameStatistics;

class OpaqueEngine {
public:
    // Deletes a concrete engine correctly through this base, and makes the type polymorphic so
    // that dynamic_cast can recover the GameEngine from it.
    virtual ~OpaqueEngine() = default;
};

class GameEngine : public OpaqueEngine {
public:
    using StatisticsCallback = std::function<void(const std::shared_ptr<GameStatistics>&)>;

    virtual void setGameBox(std::shared_ptr<GameBox> box) = 0;                                      // 1
    virtual void setRandomSeed(int seed) = 0;                                                       // 2
    virtual GameOptions* getGameOptions() = 0;                                                      // 3
    virtual void start() = 0;                                                                       // 4
    virtual void restoreGameState(const pb::GameState& state) = 0;                                  // 5
    virtual void exportGameState(pb::GameState* state) = 0;                                         // 6
    virtual bool isReadyForAction() { return true; }                                                // 7
    virtual void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) = 0;  // 8
    virtual std::vector<int> getLocalSeats() = 0;                                                   // 9
    // The user is an opaque pointer, to be compared but not dereferenced; getSeatOfUser is the
    // reverse lookup.
    virtual const void* getSeatUser(int seat) = 0;                                                  // 10
    virtual bool isBotSeat(int seat) = 0;                                                           // 11
    virtual int getSeatOfUser(const void* user) = 0;                                                // 12
    virtual void addErrorListener(std::function<void(std::error_code)> listener) = 0;               // 13
    // By default the listener is dropped, which fits the default isReadyForAction: readiness that
    // is constantly true has no change to report.
    virtual void setReadyListener(std::function<void(bool)>) {}                                     // 14
    virtual void confirmGameOutcome() {}                                                            // 15
    virtual void requestStatistics(StatisticsCallback callback)                                     // 16
    {
        // Calling an empty std::function would throw std::bad_function_call. The null pointer
        // passed below means no statistics, so callbacks have to accept null.
        if (callback)
            callback(nullptr);
    }
    virtual std::shared_ptr<GameOptions> getGameBoxOptions() = 0;                                   // 17
    // Sends again what the online server has not taken yet; nothing is pending elsewhere.
    virtual void retry() {}
};

} // namespace kvdm

#pragma once
// The in-game steps' scenario context: finds the running game screen, its
// game and state, waits until the game can take an action and no animation
// waits, names regions and locations, and makes the guarded moves.
//
// Contract:
// - The main-thread operations (getGameScreen ... getLocation, the lookups)
//   check with googletest: a running scene that is no game screen fails
//   "screen" with "The current screen is not the GameScreen". A game that
//   has ended is still reached on the end-of-game screen that replaced the
//   game screen (getGame and the waits), so the final checks can read it;
//   a game over counts as ready for the waits, and the waits go on while a
//   transition replaces one screen by another.
// - A region index must be below the board's region count and a player
//   position below the player count; otherwise the step fails naming both.
// - The step-thread operations wait (the step limit at most), then read and
//   act in one main-thread call, so nothing changes between a legality
//   query and its action; a failed check sends no action.
// - No pointer to the screen, the game or the state is kept between calls.
#include "cucumbersteps/step_definitions/StepContext.h"

#include "kvdm/Location.h"

#include <functional>
#include <string>

namespace kvapp {
class GameScreen;
}
namespace kvdm {
class Game;
class GameState;
class Player;
class RacePowerCombo;
class Region;
class Token;
} // namespace kvdm

namespace CucumberSteps {
namespace InGameSteps {

// Finds a region on the main thread (null when the board has none of that name).
using RegionLookup = std::function<const kvdm::Region*()>;
using LocationLookup = std::function<kvdm::Location()>;

class Context : public StepContext {
public:
    // Main thread.
    static kvapp::GameScreen* getGameScreen();
    static kvdm::Game* getGame();
    static kvdm::GameState& getGameState();
    static const kvdm::Region* getRegionAtIndex(int index);
    static const kvdm::Region* getRegionByName(const std::string& name);
    static kvdm::Location getLocation(const std::string& name);
    static kvdm::Player& getPlayerAt(int position);
    // While one screen replaces another, the waits go on instead of failing.
    static bool isSwitchingScreens();
    static bool isReadyOrOver();

    static RegionLookup regionAt(int index);
    static RegionLookup regionNamed(const std::string& name);

    // Step thread.
    void waitUntilGameIsReadyForAction();
    void waitUntilAnimationQueueIsEmpty();
    void waitUntilReady(); // animations, then readiness
    void attackRegion(const RegionLookup& region);
    void attackWithTokenOfType(const std::string& typeName, const RegionLookup& region);
    void dropPowerToken(const RegionLookup& region);
    void useSwordToken(const RegionLookup& region);
    void redeployToken(const LocationLookup& from, const LocationLookup& to);
    void selectCombo(unsigned int position);

    int lastTurnIndex = 0;

private:
    // Attacks with the first hand token of the type named for the active combo.
    void attackWithToken(const std::function<std::string(const kvdm::RacePowerCombo&)>& tokenType,
                         const RegionLookup& region);
    // On the main thread, with the region (checked) and the hand's first power token.
    void withPowerToken(const RegionLookup& region,
                        const std::function<void(const kvdm::Token*, const kvdm::Region*)>& act);
};

} // namespace InGameSteps
} // namespace CucumberSteps

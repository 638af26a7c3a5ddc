#pragma once
// Gamepad input: game controllers found by discoverers (SDL2 game
// controllers here), the eight controller slots and player gamepads, the
// assignment of controllers to players, button and directional events with
// their repeats, button combinations and the player-change observers that
// screens register.
//
// Contract:
// - One manager per process (getInstance); everything on the main thread.
// - Modes: 0 a controller belongs to the player of its slot; 1 a new
//   controller goes to the first player without a slot, and players move up
//   when one loses its controller; 2 players are taken in a stored order.
// - Observers are kept per owner (a screen) and called owner by owner in key
//   order, callbacks in registration order; an empty change is not sent.
// - A held button repeats every 0.1 s, a held direction (length ≥ 0.5)
//   every 0.4 s, while update runs.
// - Without a button or direction handler of its own, a controller's events
//   go to the manager's callbacks; installFocusEngineInput sends them to the
//   focus engine (A confirm, B back, d-pad and left stick as directions).
#include "gxext/focus/Direction.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;

namespace gx {
namespace extension {

using PlayerID = int;
inline constexpr PlayerID kNoPlayer = 8;
inline constexpr int kSlotCount = 8;

struct PlayerChanges {
    PlayerID gained = kNoPlayer;
    PlayerID lost = kNoPlayer;
    std::vector<std::pair<PlayerID, PlayerID>> moved; // (from player, to player)
    bool empty() const { return gained == kNoPlayer && lost == kNoPlayer && moved.empty(); }
};

class GameControllerButton {
public:
    explicit GameControllerButton(int number) : number(number) {}
    // Answers whether the pressed state changed; keeps the held time.
    bool setPressed(bool pressed);
    const int number;
    bool pressed = false;
    double start = 0;
    float held = 0;
};

// A pad (kinds 0, 1) or stick (kinds 5 to 7) element with its direction.
struct DirectionalInputElement {
    int index = 0;
    int kind = 0;
    Direction direction;
    // Answers whether the value changed.
    bool setValue(float x, float y);
};

class GameController : public std::enable_shared_from_this<GameController> {
public:
    using ButtonHandler =
        std::function<void(const std::shared_ptr<GameController>&, const std::shared_ptr<GameControllerButton>&)>;
    using DirectionHandler =
        std::function<void(const std::shared_ptr<GameController>&, const DirectionalInputElement&)>;

    GameController();
    virtual ~GameController() = default;
    virtual bool servesEverySlot() const { return false; }
    // Reads the device; false when it is gone.
    virtual bool poll() { return true; }

    void onButton(int number, bool value);
    void onDirectionalInput(int elementIndex, float x, float y);
    // Repeats of held buttons and directions.
    void update(float delta);
    std::shared_ptr<GameControllerButton> getButton(int number) const;
    const DirectionalInputElement* getDPad(int index) const;
    const DirectionalInputElement* getJoystick(int index) const;

    ButtonHandler buttonHandler;
    DirectionHandler directionHandler;
    static constexpr float kButtonRepeat = 0.1f;
    static constexpr float kDirectionRepeat = 0.4f;

protected:
    void addButton(int number);

private:
    void dispatchButton(const std::shared_ptr<GameControllerButton>& button);
    void dispatchDirection(const DirectionalInputElement& element);
    std::map<int, std::shared_ptr<GameControllerButton>> _buttons;
    std::array<DirectionalInputElement, 8> _elements;
    std::map<int, float> _buttonTimers;    // button → time to next repeat
    std::map<int, float> _directionTimers; // element → time to next repeat
};

// An SDL2 game controller: buttons by the extension tables, d-pad as
// element 0, sticks as elements 5 and 6.
class SDLGameController : public GameController {
public:
    explicit SDLGameController(SDL_GameController* controller);
    ~SDLGameController() override;
    bool poll() override;
    int instanceId() const { return _instanceId; }

private:
    SDL_GameController* _controller;
    int _instanceId;
};

class GameControllerDiscoverer {
public:
    virtual ~GameControllerDiscoverer() = default;
    const std::vector<std::shared_ptr<GameController>>& getControllers() const { return _controllers; }
    void addController(const std::shared_ptr<GameController>& controller);
    void removeController(const std::shared_ptr<GameController>& controller);
    virtual void update() {}

protected:
    std::vector<std::shared_ptr<GameController>> _controllers;
    std::vector<std::shared_ptr<GameController>> _removed;
};

// Finds SDL2 game controllers (initialising SDL's game-controller part at
// its first update, and ending it with itself).
class SDLGameControllerDiscoverer : public GameControllerDiscoverer {
public:
    SDLGameControllerDiscoverer();
    ~SDLGameControllerDiscoverer() override;
    void update() override;

private:
    bool _tried = false;
    bool _initialised = false;
};

struct ControllerSlot {
    int id = kNoPlayer;
    std::vector<std::shared_ptr<GameController>> first, second;
    void addController(const std::shared_ptr<GameController>& controller);
    bool contains(const GameController* controller) const;
    void erase(const GameController* controller);
};

struct PlayerGamepad {
    PlayerID id = kNoPlayer;
    int slot = kNoPlayer;
};

class GameControllerManager {
public:
    using PlayerChangesObserver = std::function<void(const PlayerChanges&)>;
    using MissingObserver = std::function<void(const std::vector<PlayerID>&)>;

    static GameControllerManager& getInstance();
    GameControllerManager();

    // Mode 0 binds player i to slot i; modes 1 and 2 free every player
    // whose slot has no controller.
    void setAssignmentMode(int mode);
    int getAssignmentMode() const { return _mode; }
    void setPlayerOrder(std::vector<PlayerID> order, PlayerID selected);

    void addDiscoverer(const std::shared_ptr<GameControllerDiscoverer>& discoverer);
    size_t discovererCount() const { return _discoverers.size(); }
    void createDefaultGamepadDiscoverer();
    void removeAllDiscoverers();

    void addController(const std::shared_ptr<GameController>& controller);
    void removeController(const std::shared_ptr<GameController>& controller);
    std::vector<std::shared_ptr<GameController>> getConnectedControllers() const;
    std::vector<PlayerID> playersOfController(const GameController* controller) const;
    std::vector<PlayerID> playersForController(const std::shared_ptr<GameController>& controller);
    PlayerID firstFreePlayer() const;
    std::vector<PlayerID> getPlayersWithoutController() const;
    int slotOfPlayer(PlayerID player) const;

    void addPlayerChangesObserver(const void* owner, PlayerChangesObserver observer);
    void removePlayerChangesObservers(const void* owner);
    void addMissingControllerObserver(const void* owner, MissingObserver observer);
    void removeMissingControllerObservers(const void* owner);
    void notifyPlayerChanges(const PlayerChanges& changes);
    void notifyMissingControllers();

    // Discovery, polling and repeats; the application calls it every frame.
    void update(float delta);
    // Routes controller input to the focus engine's instance.
    void installFocusEngineInput();
    // Whether the buttons are pressed together on some controller (exclusive:
    // and no other button), within the time window when it is above 0.
    bool isCombinationActive(const std::set<int>& buttons, bool exclusive, float window) const;

    std::function<void(const std::shared_ptr<GameController>&)> onControllerAdded, onControllerRemoved;
    GameController::ButtonHandler onButton;
    GameController::DirectionHandler onDirection;

private:
    bool knownByDiscoverer(const GameController* controller) const;
    std::vector<std::shared_ptr<GameControllerDiscoverer>> _discoverers;
    std::array<ControllerSlot, kSlotCount> _slots;
    std::array<PlayerGamepad, kSlotCount> _players;
    int _mode = 0;
    std::vector<PlayerID> _order;
    PlayerID _selected = kNoPlayer;
    std::map<const void*, std::vector<PlayerChangesObserver>> _changeObservers;
    std::map<const void*, std::vector<MissingObserver>> _missingObservers;
};

} // namespace extension
} // namespace gx

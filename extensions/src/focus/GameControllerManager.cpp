/*
 * Turns controller hardware state into button and direction events and decides which player a
 * controller belongs to. Each frame GameControllerManager::update lets the discoverers find, poll
 * and drop controllers, then advances the repeat timers. A changed input goes to the controller's
 * own handler or, without one, to the manager's callback, which installFocusEngineInput connects
 * to the focus engine. Players point to slots and slots hold controllers; the assignment mode says
 * how they are matched: 0 ties player i to slot i, 1 fills the players in order without gaps, 2
 * gives a controller to the selected player on its first button event.
 */
#include "gxext/focus/GameControllerManager.h"

#include "gxext/layout/ExtensionConstants.h"
#include "gxext/focus/FocusEngine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace gx {
namespace extension {

namespace {
double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// --- inputs ---------------------------------------------------------------

bool GameControllerButton::setPressed(bool value)
{
    const bool changed = value != pressed;
    const double t = now();
    if (changed) {
        pressed = value;
        start = t;
    }
    // A change restarts the count, so held is exactly 0 on the event of a press or release and
    // grows on repeats: pressed at 10.0 and set again at 10.4 gives 0.4. The value moves only when
    // setPressed is called.
    held = static_cast<float>(t - start);
    if (changed)
        held = 0;
    return changed;
}

bool DirectionalInputElement::setValue(float x, float y)
{
    // An unchanged value reports false, which keeps the per-frame polling from restarting the
    // repeat timer of a held direction.
    if (x == direction.x && y == direction.y)
        return false;
    direction = Direction(x, y, 0);
    return true;
}

GameController::GameController()
{
    // The kind decides which getter returns the element: 0 passes getDPad, 5 passes getJoystick,
    // and 10 passes neither. So index 0 is the d-pad, and 5 and 6 are the sticks.
    for (int i = 0; i < 8; ++i) {
        _elements[i].index = i;
        _elements[i].kind = i == 0 ? 0 : (i == 5 || i == 6) ? 5 : 10;
    }
}

void GameController::addButton(int number) { _buttons[number] = std::make_shared<GameControllerButton>(number); }

std::shared_ptr<GameControllerButton> GameController::getButton(int number) const
{
    auto it = _buttons.find(number);
    return it == _buttons.end() ? nullptr : it->second;
}

const DirectionalInputElement* GameController::getDPad(int index) const
{
    if (index < 0 || index >= 8 || _elements[index].kind > 1)
        return nullptr;
    return &_elements[index];
}

const DirectionalInputElement* GameController::getJoystick(int index) const
{
    if (index < 0 || index >= 8 || _elements[index].kind < 5 || _elements[index].kind > 7)
        return nullptr;
    return &_elements[index];
}

void GameController::dispatchButton(const std::shared_ptr<GameControllerButton>& button)
{
    // shared_from_this needs the controller to be owned by a shared_ptr already, so no input may
    // be dispatched from a constructor.
    auto self = shared_from_this();
    if (buttonHandler)
        buttonHandler(self, button);
    else if (auto& cb = GameControllerManager::getInstance().onButton)
        cb(self, button);
}

void GameController::dispatchDirection(const DirectionalInputElement& element)
{
    auto self = shared_from_this();
    if (directionHandler)
        directionHandler(self, element);
    else if (auto& cb = GameControllerManager::getInstance().onDirection)
        cb(self, element);
}

void GameController::onButton(int number, bool value)
{
    auto button = getButton(number);
    if (!button)
        return;
    auto& manager = GameControllerManager::getInstance();
    // A controller without a player gets the chance to take one here, since playersForController
    // assigns a free player. If there is none, the press is not stored, so the next poll still
    // sees a difference and tries again.
    if (manager.playersOfController(this).empty() && manager.playersForController(shared_from_this()).empty())
        return;
    button->setPressed(value);
    dispatchButton(button);
    if (number >= 0 && number <= 16) {
        if (value)
            _buttonTimers[number] = kButtonRepeat;
        else
            _buttonTimers.erase(number);
    }
}

void GameController::onDirectionalInput(int index, float x, float y)
{
    if (index < 0 || index >= 8 || !_elements[index].setValue(x, y))
        return;
    // Each new value restarts the wait; a direction shorter than 0.5 has no timer and so does not
    // repeat.
    _directionTimers.erase(index);
    if (_elements[index].direction.length >= 0.5f)
        _directionTimers[index] = kDirectionRepeat;
    dispatchDirection(_elements[index]);
}

void GameController::update(float delta)
{
    for (auto& [number, left] : _buttonTimers) {
        left -= delta;
        if (left <= 0) {
            // Adding the interval instead of resetting to it keeps the overshoot: with an interval
            // of 0.5, 0.1 left and a delta of 0.15, the next wait is 0.45.
            left += kButtonRepeat;
            auto button = getButton(number);
            button->setPressed(true);
            dispatchButton(button);
        }
    }
    for (auto& [index, left] : _directionTimers) {
        left -= delta;
        if (left <= 0) {
            left += kDirectionRepeat;
            if (auto& cb = GameControllerManager::getInstance().onDirection)
                cb(shared_from_this(), _elements[index]);
        }
    }
}

// --- SDL ------------------------------------------------------------------

SDLGameController::SDLGameController(SDL_GameController* controller)
    : _controller(controller), _instanceId(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)))
{
    for (const auto& e : kGamepadButtonElements)
        if (e.elementIndex < 8 || e.elementIndex > 11) // the d-pad is a direction
            addButton(e.elementIndex);
}

SDLGameController::~SDLGameController() { SDL_GameControllerClose(_controller); }

// Compares the device with the stored state and passes on what differs. False means the device is
// gone, and the discoverer then removes the controller.
bool SDLGameController::poll()
{
    if (!SDL_GameControllerGetAttached(_controller))
        return false;
    auto sdlButton = [this](int buttonId) {
        auto b = sdlButtonForGamepadButton(buttonId);
        return b && SDL_GameControllerGetButton(_controller, static_cast<SDL_GameControllerButton>(*b)) != 0;
    };
    for (const auto& e : kGamepadButtonElements) {
        if (e.elementIndex >= 8 && e.elementIndex <= 11)
            continue;
        bool value;
        // A trigger counts as pressed beyond 16384, about half of its range of 0 to 32767.
        if (e.elementIndex == 12 || e.elementIndex == 13) // triggers are axes
            value =
                SDL_GameControllerGetAxis(_controller, e.elementIndex == 12 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                                                            : SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16384;
        else
            value = sdlButton(e.buttonId);
        auto button = getButton(e.elementIndex);
        if (button && button->pressed != value)
            onButton(e.elementIndex, value);
    }
    // Opposite buttons cancel out: 93 alone gives x 1, 95 alone gives -1, and both together give
    // 0.
    const float x = static_cast<float>(sdlButton(93)) - static_cast<float>(sdlButton(95));
    const float y = static_cast<float>(sdlButton(92)) - static_cast<float>(sdlButton(94));
    onDirectionalInput(0, x, y);
    auto axis = [this](SDL_GameControllerAxis a) {
        float v = SDL_GameControllerGetAxis(_controller, a) / 32767.0f;
        // Values within a quarter of the centre become 0: 8000 is 0.244 and reads as 0, while
        // 16384 stays at about 0.5. The clamp is for -32768, which divides to just below -1.
        return std::fabs(v) < 0.25f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    };
    onDirectionalInput(5, axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY));
    onDirectionalInput(6, axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

void GameControllerDiscoverer::addController(const std::shared_ptr<GameController>& controller)
{
    if (!controller || std::find(_controllers.begin(), _controllers.end(), controller) != _controllers.end())
        return;
    // The list comes first, because manager.addController turns away a controller that no
    // discoverer lists. The onControllerAdded callback runs before a slot or player is assigned.
    _controllers.push_back(controller);
    auto& manager = GameControllerManager::getInstance();
    if (manager.onControllerAdded)
        manager.onControllerAdded(controller);
    manager.addController(controller);
}

void GameControllerDiscoverer::removeController(const std::shared_ptr<GameController>& controller)
{
    auto it = std::find(_controllers.begin(), _controllers.end(), controller);
    if (it == _controllers.end())
        return;
    // _removed keeps a reference, so the erase below does not destroy the controller while the
    // callback still has to see it.
    _removed.push_back(*it);
    _controllers.erase(it);
    auto& manager = GameControllerManager::getInstance();
    if (manager.onControllerRemoved)
        manager.onControllerRemoved(controller);
    manager.removeController(controller);
}

// SDL's game-controller part (its joystick scan with it) starts with the first
// per-frame update, which comes after the frame is drawn: not while a screen
// is made before its first frame.
SDLGameControllerDiscoverer::SDLGameControllerDiscoverer() = default;

SDLGameControllerDiscoverer::~SDLGameControllerDiscoverer()
{
    // Dropping a last reference closes the SDL controller, which has to happen before SDL's
    // subsystem is shut down.
    _controllers.clear();
    _removed.clear();
    if (_initialised)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SDLGameControllerDiscoverer::update()
{
    // One attempt only: after a failed start _tried stays set and every later update returns at
    // once.
    if (!std::exchange(_tried, true))
        _initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!_initialised)
        return;
    SDL_GameControllerUpdate();
    // Goes through a copy because removeController erases from _controllers.
    for (auto controller : std::vector<std::shared_ptr<GameController>>(_controllers))
        if (!controller->poll())
            removeController(controller);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i))
            continue;
        // i is a device index that can shift when devices come and go, so open controllers are
        // recognised by their instance id.
        const int id = SDL_JoystickGetDeviceInstanceID(i);
        bool known = std::any_of(_controllers.begin(), _controllers.end(), [id](const auto& c) {
            auto* sdl = dynamic_cast<SDLGameController*>(c.get());
            return sdl && sdl->instanceId() == id;
        });
        if (known)
            continue;
        if (SDL_GameController* opened = SDL_GameControllerOpen(i))
            addController(std::make_shared<SDLGameController>(opened));
    }
}

// --- slots and players ----------------------------------------------------

void ControllerSlot::addController(const std::shared_ptr<GameController>& controller)
{
    // first takes the controllers that belong to one slot, second those that serve every slot.
    // Whether a slot is occupied is judged by first alone.
    if (!controller)
        return;
    (controller->servesEverySlot() ? second : first).push_back(controller);
}

bool ControllerSlot::contains(const GameController* controller) const
{
    auto is = [controller](const auto& c) { return c.get() == controller; };
    return std::any_of(first.begin(), first.end(), is) || std::any_of(second.begin(), second.end(), is);
}

void ControllerSlot::erase(const GameController* controller)
{
    auto is = [controller](const auto& c) { return c.get() == controller; };
    first.erase(std::remove_if(first.begin(), first.end(), is), first.end());
    second.erase(std::remove_if(second.begin(), second.end(), is), second.end());
}

GameControllerManager& GameControllerManager::getInstance()
{
    static GameControllerManager instance;
    return instance;
}

GameControllerManager::GameControllerManager()
{
    for (int i = 0; i < kSlotCount; ++i) {
        _slots[i].id = i;
        _players[i].id = i;
        _players[i].slot = i;
    }
}

void GameControllerManager::setAssignmentMode(int mode)
{
    _mode = mode;
    for (auto& p : _players) {
        // Outside mode 0 a player keeps a slot only if its first list has a controller: coming
        // from mode 0 with one controller in slot 0, player 0 keeps it and all others become
        // kNoPlayer.
        if (mode == 0)
            p.slot = p.id;
        else if (p.slot != kNoPlayer && _slots[p.slot].first.empty())
            p.slot = kNoPlayer;
    }
}

// Both values are read in mode 2 only: order lists the players who need a controller, selected is
// the one who gets the next unassigned controller.
void GameControllerManager::setPlayerOrder(std::vector<PlayerID> order, PlayerID selected)
{
    _order = std::move(order);
    _selected = selected;
}

int GameControllerManager::slotOfPlayer(PlayerID player) const
{
    return player >= 0 && player < kSlotCount ? _players[player].slot : kNoPlayer;
}

bool GameControllerManager::knownByDiscoverer(const GameController* controller) const
{
    for (const auto& d : _discoverers)
        for (const auto& c : d->getControllers())
            if (c.get() == controller)
                return true;
    return false;
}

void GameControllerManager::addDiscoverer(const std::shared_ptr<GameControllerDiscoverer>& discoverer)
{
    if (!discoverer || std::find(_discoverers.begin(), _discoverers.end(), discoverer) != _discoverers.end())
        return;
    _discoverers.push_back(discoverer);
    for (const auto& c : discoverer->getControllers())
        addController(c);
}

void GameControllerManager::createDefaultGamepadDiscoverer()
{
    addDiscoverer(std::make_shared<SDLGameControllerDiscoverer>());
}

void GameControllerManager::removeAllDiscoverers()
{
    _discoverers.clear();
    for (auto& s : _slots)
        s.first.clear(), s.second.clear();
}

void GameControllerManager::addController(const std::shared_ptr<GameController>& controller)
{
    if (!controller || !knownByDiscoverer(controller.get()))
        return;
    if (controller->servesEverySlot()) {
        for (auto& s : _slots)
            s.addController(controller);
        return;
    }
    for (auto& slot : _slots) {
        if (slot.contains(controller.get()))
            return;
        if (!slot.first.empty())
            continue;
        slot.addController(controller);
        PlayerChanges changes;
        // Mode 0 reports the player already tied to the slot, mode 1 gives the slot to the first
        // free player. In mode 2 nobody gains here: the player comes with the first button event,
        // through playersForController.
        if (_mode == 0) {
            auto players = playersOfController(controller.get());
            if (!players.empty())
                changes.gained = players.front();
        } else if (_mode == 1) {
            changes.gained = firstFreePlayer();
            if (changes.gained != kNoPlayer)
                _players[changes.gained].slot = slot.id;
        }
        notifyPlayerChanges(changes);
        notifyMissingControllers();
        return;
    }
}

void GameControllerManager::removeController(const std::shared_ptr<GameController>& controller)
{
    for (auto& slot : _slots) {
        if (!slot.contains(controller.get()))
            continue;
        slot.erase(controller.get());
        if (!slot.first.empty())
            continue;
        auto owner = std::find_if(_players.begin(), _players.end(), [&](auto& p) { return p.slot == slot.id; });
        if (owner == _players.end())
            continue;
        // Mode 1 closes the gap by moving the later players' slots down. With players 0, 1, 2 on
        // slots 0, 1, 2 and slot 0 emptied, player 0 takes slot 1, player 1 takes slot 2 and
        // player 2 is left without: moved is (1, 0), (2, 1) and lost is 2. In mode 0 the player
        // stays tied to the empty slot.
        if (_mode == 1) {
            PlayerChanges changes;
            int j = owner->id;
            while (j + 1 < kSlotCount && _players[j + 1].slot != kNoPlayer) {
                _players[j].slot = _players[j + 1].slot;
                changes.moved.emplace_back(j + 1, j);
                ++j;
            }
            _players[j].slot = kNoPlayer;
            changes.lost = j;
            notifyPlayerChanges(changes);
        } else if (_mode == 2) {
            owner->slot = kNoPlayer;
        }
    }
    notifyMissingControllers();
}

std::vector<std::shared_ptr<GameController>> GameControllerManager::getConnectedControllers() const
{
    std::vector<std::shared_ptr<GameController>> out;
    for (const auto& d : _discoverers)
        for (const auto& c : d->getControllers())
            out.push_back(c);
    return out;
}

// Can return several players, because a controller that serves every slot is found in the slot of
// each player who has one.
std::vector<PlayerID> GameControllerManager::playersOfController(const GameController* controller) const
{
    std::vector<PlayerID> out;
    for (const auto& p : _players)
        if (p.slot != kNoPlayer && _slots[p.slot].contains(controller))
            out.push_back(p.id);
    return out;
}

// Not a plain query: in modes 1 and 2 it gives an unassigned controller to a free player and tells
// the observers. playersOfController looks up without changing anything.
std::vector<PlayerID> GameControllerManager::playersForController(const std::shared_ptr<GameController>& controller)
{
    auto players = playersOfController(controller.get());
    if (players.empty() && (_mode == 1 || _mode == 2)) {
        const PlayerID free = firstFreePlayer();
        if (free != kNoPlayer) {
            for (const auto& slot : _slots)
                if (slot.contains(controller.get())) {
                    _players[free].slot = slot.id;
                    players.push_back(free);
                    // The selection is used up, so a further controller gets no player until
                    // setPlayerOrder names one.
                    if (_mode == 2)
                        _selected = kNoPlayer;
                    break;
                }
            PlayerChanges changes;
            changes.gained = free;
            notifyPlayerChanges(changes);
        }
    }
    notifyMissingControllers();
    return players;
}

PlayerID GameControllerManager::firstFreePlayer() const
{
    if (_mode == 2)
        return _selected;
    for (const auto& p : _players)
        if (p.slot == kNoPlayer)
            return p.id;
    return kNoPlayer;
}

std::vector<PlayerID> GameControllerManager::getPlayersWithoutController() const
{
    std::vector<PlayerID> out;
    if (_mode == 1)
        return out;
    if (_mode == 2) {
        // With order 0, 1 and a controller for player 0 only, the result is 1. A slot that has
        // just controllers serving every slot counts as missing one.
        for (PlayerID p : _order)
            if (p >= 0 && p < kSlotCount && (_players[p].slot == kNoPlayer || _slots[_players[p].slot].first.empty()))
                out.push_back(p);
        return out;
    }
    // In mode 0 one ordinary controller for any player is enough; without one, player 0 stands for
    // the lack.
    for (const auto& p : _players)
        if (p.slot != kNoPlayer && !_slots[p.slot].first.empty())
            return out;
    out.push_back(0);
    return out;
}

void GameControllerManager::addPlayerChangesObserver(const void* owner, PlayerChangesObserver observer)
{
    _changeObservers[owner].push_back(std::move(observer));
}

void GameControllerManager::removePlayerChangesObservers(const void* owner) { _changeObservers.erase(owner); }

void GameControllerManager::addMissingControllerObserver(const void* owner, MissingObserver observer)
{
    _missingObservers[owner].push_back(std::move(observer));
}

void GameControllerManager::removeMissingControllerObservers(const void* owner) { _missingObservers.erase(owner); }

void GameControllerManager::notifyPlayerChanges(const PlayerChanges& changes)
{
    if (changes.empty() || _changeObservers.empty())
        return;
    auto copy = _changeObservers; // an observer may unregister itself
    // The copy also means that an observer removed during this round is still called in it.
    for (auto& [owner, list] : copy)
        for (auto& cb : list)
            cb(changes);
}

void GameControllerManager::notifyMissingControllers()
{
    if (_missingObservers.empty() || _mode == 1)
        return;
    auto missing = getPlayersWithoutController();
    if (missing.empty())
        return;
    auto copy = _missingObservers;
    for (auto& [owner, list] : copy)
        for (auto& cb : list)
            cb(missing);
}

void GameControllerManager::update(float delta)
{
    // Polling comes before the timers, so a press found in this frame already has this delta taken
    // off its first wait. The copied list lets a callback change _discoverers meanwhile.
    for (auto d : std::vector<std::shared_ptr<GameControllerDiscoverer>>(_discoverers))
        d->update();
    for (auto& c : getConnectedControllers())
        c->update(delta);
}

void GameControllerManager::installFocusEngineInput()
{
    onButton = [](const std::shared_ptr<GameController>&, const std::shared_ptr<GameControllerButton>& button) {
        // Only a fresh press acts; repeats of a held button do not confirm twice.
        FocusEngine* engine = FocusEngine::getInstance();
        if (engine && button->pressed && button->held == 0)
            engine->onButton(static_cast<std::uint16_t>(button->number));
    };
    onDirection = [](const std::shared_ptr<GameController>&, const DirectionalInputElement& element) {
        FocusEngine* engine = FocusEngine::getInstance();
        if (engine && (element.index == 0 || element.index == 5) && element.direction.length >= 0.5f)
            engine->onDirectionalInput(element.direction);
    };
}

// One controller must have all the buttons down by itself, and an empty set is never active. The
// window limits how far the held times may differ: 0.5 and 0.3 with a window of 0.1 fail, and a
// window of 0 or less switches the test off.
bool GameControllerManager::isCombinationActive(const std::set<int>& buttons, bool exclusive, float window) const
{
    for (const auto& c : getConnectedControllers()) {
        bool ok = !buttons.empty();
        float longest = 0, shortest = 1e30f;
        for (int n = 0; n <= 16 && ok; ++n) {
            auto b = c->getButton(n);
            const bool wanted = buttons.count(n) != 0;
            if (wanted && !b)
                ok = false;
            else if (wanted) {
                ok = b->pressed;
                longest = std::max(longest, b->held);
                shortest = std::min(shortest, b->held);
            } else if (exclusive && b && b->pressed)
                ok = false;
        }
        if (ok && window > 0 && longest - shortest > window)
            ok = false;
        if (ok)
            return true;
    }
    return false;
}

} // namespace extension
} // namespace gx

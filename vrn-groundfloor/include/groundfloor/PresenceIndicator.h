#pragma once
// Presence of online players and the dot that shows it beside a name.
//
// PresenceManager keeps the last known presence of every followed player
// and tells the listeners that follow a player when it is reported. The
// managers that learn presence from the online server derive from it; the
// indicators do not know which one they listen to.
//
// Contract:
// - Presence states: 0 unknown, 1 absent, 2 present (connected), 3 in the
//   game at hand; no manager produces other values.
// - addListener ignores ids below 1 and a listener already following the
//   player; registerPlayer is called for a player's first listener,
//   unregisterPlayer when its last one goes (both do nothing here).
// - setPresence stores the state (also without listeners) and tells every
//   listener of the player, even when the state did not change; listeners
//   may add or remove listeners from inside the call.
// - PresenceIndicator binds the layout member "presenceIndicator" (a
//   sprite): hidden for state 0, player 0 or no manager, else the picture
//   of the state ("presence-indicator-off.png", "-online.png", "-on.png").
//   It follows one player of one manager; destruction stops following.
// - Main thread only.
#include "groundfloor/NodeLoadingFacilities.h"

#include "gx/GXObject.h"

#include <map>
#include <string>
#include <vector>

namespace gx {
namespace extension {

enum PresenceState : int { PresenceUnknown = 0, PresenceAbsent = 1, PresencePresent = 2, PresenceInGame = 3 };

class PresenceListener {
public:
    virtual ~PresenceListener() = default;
    virtual void presenceChanged(int playerId, int state) = 0;
};

class PresenceManager : public GXObject {
public:
    ~PresenceManager() override = default;

    virtual void stop() {}
    virtual void registerPlayer(int) {}
    virtual void unregisterPlayer(int) {}

    void addListener(int playerId, PresenceListener* listener);
    void removeListener(int playerId, PresenceListener* listener);
    int getPresence(int playerId) const;
    void setPresence(int playerId, int state);
    std::size_t listenerCount(int playerId) const;

protected:
    std::map<int, std::vector<PresenceListener*>> listeners;
    std::map<int, int> presence;
};

class PresenceIndicator : public PresenceListener {
public:
    explicit PresenceIndicator(PresenceManager* manager = nullptr);
    ~PresenceIndicator() override;
    PresenceIndicator(const PresenceIndicator&) = delete;
    PresenceIndicator& operator=(const PresenceIndicator&) = delete;

    void bindMemberVariables(GXBBindings& bindings);
    void setPlayerId(int playerId);
    void setPresenceManager(PresenceManager* manager);
    void hide();
    void presenceChanged(int playerId, int state) override;

    GXNode* getNode() const { return _node; }
    int getPlayerId() const { return _playerId; }
    PresenceManager* getPresenceManager() const { return _manager; }
    // The picture of a state; empty for unknown.
    static std::string pictureFor(int state);

private:
    void _show(int state);

    PresenceManager* _manager = nullptr; // retained
    GXNode* _node = nullptr;             // retained by its member binding
    int _playerId = 0;
};

} // namespace extension
} // namespace gx

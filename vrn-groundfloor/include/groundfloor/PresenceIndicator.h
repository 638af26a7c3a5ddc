#pragma once
// The presence dot beside a player: bound to the layout member
// "presenceIndicator" (a sprite), it shows whether the player it watches is
// online, connected or away, as its presence manager reports.
//
// Contract:
// - PresenceManager is the interface a presence source implements: watch
//   registers a listener for a player id (called at once with the known
//   state, then on every change) and answers a token; unwatch(token)
//   removes it.
// - The indicator may have no manager: it then stays hidden. setPlayerId(0)
//   hides it. A new manager or player id moves the registration.
// - Destruction unregisters it. Main thread only; the manager outlives the
//   indicators that watch through it.
#include "groundfloor/NodeLoadingFacilities.h"

#include <functional>

namespace gx {
namespace extension {

enum class Presence { Offline = 0, Online = 1, Connected = 2 };

class PresenceManager {
public:
    using Listener = std::function<void(Presence)>;
    virtual ~PresenceManager() = default;
    virtual int watch(int playerId, Listener listener) = 0;
    virtual void unwatch(int token) = 0;
};

class PresenceIndicator {
public:
    explicit PresenceIndicator(PresenceManager* manager = nullptr) : _manager(manager) {}
    ~PresenceIndicator();
    PresenceIndicator(const PresenceIndicator&) = delete;
    PresenceIndicator& operator=(const PresenceIndicator&) = delete;

    void bindMemberVariables(GXBBindings& bindings);
    void hide();
    void setPresenceManager(PresenceManager* manager);
    void setPlayerId(int playerId);

    GXNode* getNode() const { return _node; }
    int getPlayerId() const { return _playerId; }
    // The dot picture shown for a presence.
    static const std::string& pictureFor(Presence presence);

private:
    void _watch();
    void _unwatch();
    void _show(Presence presence);

    PresenceManager* _manager;
    GXNode* _node = nullptr; // retained by its member binding
    int _playerId = 0;
    int _token = 0;
};

} // namespace extension
} // namespace gx

#pragma once
// The two presence managers of the online screens (see
// groundfloor/PresenceIndicator.h for the manager base and the indicator).
//
// OutOfGamePresenceManager follows buddies and lobby players through the
// server's presence service: the players its listeners follow are
// registered with the server in batches, every flushInterval (4 s), in
// ascending id order; a player whose last listener goes and whose first
// comes back within one period costs no request. Buddy presence updates
// give state 1 (absent), 2 (connected) or 3 (connected and one of
// setPlayersInGame's players).
//
// InGamePresenceManager learns presence from its game's presence updates
// (present 2, absent 1, in the game 3, in that order) and registers
// nobody; the game-side subclass maps seats to players.
//
// Contract:
// - start with a null session does nothing but keep the hooks filling the
//   pending changes; nothing is ever sent then.
// - stop unregisters every registered player in one request, unsubscribes,
//   drops the session and the flush; a second stop sends nothing.
// - Main thread only (the session's handlers arrive there).
#include "groundfloor/PresenceIndicator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace gx {
namespace extension {

class UISession;

class OutOfGamePresenceManager : public PresenceManager {
public:
    // Stores a new started manager into the reference (releasing the old one).
    static void create(GXObjectPtr<OutOfGamePresenceManager>& manager, const std::shared_ptr<UISession>& session,
                       float flushInterval = 4.0f);
    ~OutOfGamePresenceManager() override;

    void start(const std::shared_ptr<UISession>& session);
    void stop() override;
    void registerPlayer(int playerId) override;
    void unregisterPlayer(int playerId) override;
    void setPlayersInGame(const std::set<int>& playerIds);
    void onBuddyPresenceUpdate(const std::map<int, bool>& connected);
    void flushRegistrations(float dt = 0);

    const std::set<int>& getRegistered() const { return _registered; }
    const std::map<int, bool>& getPending() const { return _pending; }

private:
    explicit OutOfGamePresenceManager(float flushInterval) : _flushInterval(flushInterval) {}

    UISession* _session = nullptr;
    std::shared_ptr<UISession> _sessionRef;
    std::map<int, bool> _pending;
    std::set<int> _registered;
    std::set<int> _playersInGame;
    float _flushInterval;
};

class InGamePresenceManager : public PresenceManager {
public:
    void start(const std::shared_ptr<UISession>& session);
    void detach();

    virtual std::int64_t getGameId() const { return 0; }
    // The player of a seat; 0 when none.
    virtual int getPlayerId(int playerIndex) const { return playerIndex + 1; }
    virtual int getPlayerIndex(int playerId) const { return playerId - 1; }
    void onPresenceUpdate(const std::vector<unsigned>& present, const std::vector<unsigned>& absent,
                          const std::vector<unsigned>& inGame);

protected:
    UISession* _session = nullptr;
    std::shared_ptr<UISession> _sessionRef;
};

} // namespace extension
} // namespace gx

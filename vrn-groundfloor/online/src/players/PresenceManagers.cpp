/*
 * Two managers that feed player presence from the session into setPresence. The out-of-game one
 * collects registrations, sends them in batches from a timer, and combines the connected state
 * with a separately supplied set of players in game. The in-game one receives ready lists for a
 * single game id. Both hand the session a handler that holds a strong reference to the manager, so
 * stop or detach has to be called to let go of it.
 */
#include "onlineui/players/PresenceManagers.h"

#include "onlineui/session/UISession.h"

#include "common/Scheduler.h"

namespace gx {
namespace extension {

// --- out of game ---

void OutOfGamePresenceManager::create(GXObjectPtr<OutOfGamePresenceManager>& manager,
                                      const std::shared_ptr<UISession>& session, float flushInterval)
{
    manager = GXObjectPtr<OutOfGamePresenceManager>::adopt(new OutOfGamePresenceManager(flushInterval));
    manager->start(session);
}

OutOfGamePresenceManager::~OutOfGamePresenceManager()
{
    if (GXScheduler* s = onlineScheduler())
        s->unscheduleSelector(gxschedule_selector(OutOfGamePresenceManager::flushRegistrations), this);
}

void OutOfGamePresenceManager::start(const std::shared_ptr<UISession>& session)
{
    _sessionRef = session;
    _session = session.get();
    // Without a session nothing is scheduled or subscribed; registrations are then merely noted in
    // _pending.
    if (!_session)
        return;
    if (GXScheduler* s = onlineScheduler())
        s->scheduleSelector(gxschedule_selector(OutOfGamePresenceManager::flushRegistrations), this, _flushInterval,
                            false);
    GXObjectPtr<OutOfGamePresenceManager> self(this);
    // The handler is in place before the subscription, so the first updates already have a
    // receiver.
    _session->setBuddyPresencePartialUpdateHandler(
        [self](const std::map<int, bool>& connected) { self->onBuddyPresenceUpdate(connected); });
    _session->subscribePresenceService();
}

// Undoes start. A second call finds no session and only repeats the unscheduling.
void OutOfGamePresenceManager::stop()
{
    if (_session) {
        _session->setBuddyPresencePartialUpdateHandler(nullptr);
        _pending.clear();
        listeners.clear();
        presence.clear();
        // Withdraws what the session was told about while the subscription still stands. Entries
        // in _pending were never sent, so they are just dropped.
        if (!_registered.empty()) {
            _session->unregisterPresence(std::vector<std::int32_t>(_registered.begin(), _registered.end()));
            _registered.clear();
        }
        _session->unsubscribePresenceService();
        _session = nullptr;
        _sessionRef.reset();
    }
    if (GXScheduler* s = onlineScheduler())
        s->unscheduleSelector(gxschedule_selector(OutOfGamePresenceManager::flushRegistrations), this);
}

// Only notes the wish; the session hears of it at the next flush. A later call for the same player
// overwrites an earlier one within the interval.
void OutOfGamePresenceManager::registerPlayer(int playerId) { _pending[playerId] = true; }

void OutOfGamePresenceManager::unregisterPlayer(int playerId) { _pending[playerId] = false; }

void OutOfGamePresenceManager::flushRegistrations(float)
{
    if (_pending.empty() || !_session)
        return;
    std::vector<std::int32_t> added, removed;
    // _registered mirrors what the session has been told, so only real changes go out. A new
    // player registered and unregistered between two flushes ends as false, is not found in
    // _registered, and causes no call.
    for (const auto& [id, add] : _pending) {
        if (add && _registered.insert(id).second)
            added.push_back(id);
        else if (!add && _registered.erase(id))
            removed.push_back(id);
    }
    _pending.clear();
    if (!added.empty())
        _session->registerPresence(added);
    if (!removed.empty())
        _session->unregisterPresence(removed);
}

void OutOfGamePresenceManager::setPlayersInGame(const std::set<int>& playerIds)
{
    // Replaced before the update below, which reads the new set to choose between present and in
    // game.
    _playersInGame = playerIds;
    // The changes are gathered first, so presence is not being walked while setPresence runs.
    // Absent players are left alone, since being in the set does not make them connected.
    std::map<int, bool> changed;
    for (const auto& [id, state] : presence) {
        const bool inSet = _playersInGame.count(id) != 0;
        if ((state == PresenceInGame && !inSet) || (state == PresencePresent && inSet))
            changed[id] = true;
    }
    onBuddyPresenceUpdate(changed);
}

void OutOfGamePresenceManager::onBuddyPresenceUpdate(const std::map<int, bool>& connected)
{
    for (const auto& [id, isConnected] : connected) {
        // The in-game set matters only for connected players; a disconnected one is absent even if
        // listed there.
        int state = PresenceAbsent;
        if (isConnected)
            state = _playersInGame.count(id) ? PresenceInGame : PresencePresent;
        setPresence(id, state);
    }
}

// --- in game ---

void InGamePresenceManager::start(const std::shared_ptr<UISession>& session)
{
    _sessionRef = session;
    _session = session.get();
    if (!_session)
        return;
    GXObjectPtr<InGamePresenceManager> self(this);
    _session->setPlayerPresenceUpdateHandler(
        getGameId(), [self](const std::vector<unsigned>& present, const std::vector<unsigned>& absent,
                            const std::vector<unsigned>& inGame) { self->onPresenceUpdate(present, absent, inGame); });
    _session->subscribePresenceService();
}

// Game id 0 or an earlier detach makes this a no-op, so the service is not unsubscribed twice.
void InGamePresenceManager::detach()
{
    if (getGameId() == 0 || !_session)
        return;
    _session->setPlayerPresenceUpdateHandler(getGameId(), nullptr);
    _session->unsubscribePresenceService();
    _session = nullptr;
    _sessionRef.reset();
}

void InGamePresenceManager::onPresenceUpdate(const std::vector<unsigned>& present, const std::vector<unsigned>& absent,
                                             const std::vector<unsigned>& inGame)
{
    if (getGameId() == 0)
        return;
    auto announce = [this](const std::vector<unsigned>& entries, int state) {
        for (unsigned entry : entries)
            if (static_cast<int>(entry) >= 0)
                setPresence(getPlayerId(static_cast<int>(entry)), state);
    };
    // The order decides for an entry found in several lists: the last state wins, so in game
    // overrides present.
    announce(present, PresencePresent);
    announce(absent, PresenceAbsent);
    announce(inGame, PresenceInGame);
}

} // namespace extension
} // namespace gx

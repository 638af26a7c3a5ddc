/*
 * Fetches online profiles from the account service and shares each result among the listeners
 * waiting for that user. addListener queues the callback and then either answers from the finished
 * entry, joins the running request or starts one. The completion moves to the main thread, stores
 * the profile and runs the listeners. Entries stay as a cache until the app goes to the
 * background. Each entry's alive token tells callbacks whether the entry still exists.
 */
#include "gxmanagers/OnlineProfileManager.h"

#include "VRN/NotificationCenter.h"
#include "gx/GXOperationPool.h"

namespace gx {
namespace extension {

namespace {

std::unique_ptr<OnlineProfile::Statistics> statisticsOf(const UserDetails::OnlineGame& game)
{
    auto stats = std::make_unique<OnlineProfile::Statistics>();
    stats->variant = game.variant;
    stats->karma = game.karma;
    stats->rankScore = static_cast<float>(game.rankScore);
    stats->rank = game.rank;
    stats->nbGames = game.nbGames;
    return stats;
}

// On the main thread through the operation pool when there is one, else at once.
void onMainThread(std::function<void()> work)
{
    if (auto pool = GXOperationPool::instance())
        pool->executeInMainThread(std::move(work));
    else
        work();
}

} // namespace

OnlineProfileManager::Entry::~Entry()
{
    *alive = false;
    if (request)
        request->cancel();
}

GXObjectPtr<OnlineProfileManager> OnlineProfileManager::create()
{
    GXObjectPtr<OnlineProfileManager> manager(new OnlineProfileManager());
    manager->release();
    return manager;
}

OnlineProfileManager::OnlineProfileManager()
{
    VRN::NotificationCenter::getInstance().addObserver(this, "ApplicationDidEnterBackground",
                                                       &OnlineProfileManager::_onBackground);
}

OnlineProfileManager::~OnlineProfileManager()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _entries.clear();
}

// Destroying an entry cancels its request and frees its profile, so a profile pointer given to a
// listener is not to be kept.
void OnlineProfileManager::_onBackground(const VRN::Notification&) { _entries.clear(); }

const OnlineProfileManager::Entry* OnlineProfileManager::getEntry(uint32_t userId) const
{
    auto it = _entries.find(userId);
    return it == _entries.end() ? nullptr : it->second.get();
}

void OnlineProfileManager::addListener(uint32_t userId, Callback callback, Handle* handle)
{
    std::unique_ptr<Entry>& slot = _entries[userId];
    if (!slot)
        slot = std::make_unique<Entry>(userId);
    Entry& entry = *slot;
    const uint32_t id = static_cast<uint32_t>(entry.listenerIds.nextId());
    entry.listeners.emplace_back(std::move(callback), id);
    // Written before any listener can run, since a finished entry answers inside this call. The
    // handle then names a listener already removed, and cancelRequest merely resets it.
    if (handle)
        *handle = {userId, id};
    if (entry.fetched)
        _runListeners(entry);
    else if (!entry.request)
        _fetch(entry);
}

void OnlineProfileManager::cancelRequest(Handle& handle)
{
    auto it = _entries.find(handle.first);
    if (it == _entries.end()) {
        handle = {0, 0};
        return;
    }
    Entry& entry = *it->second;
    if (handle.second != 0) {
        for (auto l = entry.listeners.begin(); l != entry.listeners.end(); ++l) {
            if (l->second == handle.second) {
                entry.listeners.erase(l);
                break;
            }
        }
    }
    handle = {0, 0};
    // The request is cancelled only when nobody waits for it any more. The entry stays unfetched,
    // so the next addListener starts a new request. The request is moved out first, so the entry
    // no longer refers to it while cancel runs.
    if (entry.listeners.empty() && entry.request) {
        auto request = std::move(entry.request);
        request->cancel();
    }
}

void OnlineProfileManager::_fetch(Entry& entry)
{
    auto service = UserDetailsService::get();
    const uint32_t userId = entry.userId;
    std::weak_ptr<bool> alive = entry.alive;
    // The manager outlives its entries: a live entry means a live manager.
    auto completion = [this, alive, userId](const UserDetailsResult& result) {
        onMainThread([this, alive, userId, result] {
            // Checked on the main thread, just before use, because the entry may be dropped
            // between the answer and this call.
            if (alive.expired())
                return;
            _complete(userId, result);
        });
    };
    if (!service) {
        UserDetailsResult failure;
        failure.errorMessage = "no account service";
        completion(failure);
        return;
    }
    auto request = service->requestUser(static_cast<int32_t>(userId), {"onlinegames"}, completion);
    // The service may have answered already: the entry can then be gone, which is tested first, or
    // be fetched, when a stored request would be a stale one.
    if (!alive.expired() && !entry.fetched)
        entry.request = std::move(request);
}

std::unique_ptr<OnlineProfile> OnlineProfileManager::profileFromUser(const UserDetails& user,
                                                                     const std::string& gameCode)
{
    // The profile rests on the first record with this game's code and an empty variant. Without
    // one the result is null, even if variants of the game are listed.
    const UserDetails::OnlineGame* own = nullptr;
    for (const auto& game : user.onlineGames) {
        if (game.game == gameCode && game.variant.empty()) {
            own = &game;
            break;
        }
    }
    if (!own)
        return nullptr;
    auto profile = std::make_unique<OnlineProfile>();
    profile->name = user.loginName;
    profile->statistics = statisticsOf(*own);
    profile->statistics->variant.clear();
    for (const auto& game : user.onlineGames)
        if (!game.variant.empty())
            profile->variantStatistics.push_back(statisticsOf(game));
    return profile;
}

void OnlineProfileManager::_complete(uint32_t userId, const UserDetailsResult& result)
{
    auto it = _entries.find(userId);
    if (it == _entries.end())
        return;
    Entry& entry = *it->second;
    // A failure counts as fetched too: listeners get a null profile, and the user is not asked for
    // again until the entry is dropped.
    entry.fetched = true;
    if (result.ok) {
        if (auto profile = profileFromUser(result.user, _gameCode))
            entry.profile = std::move(profile);
    }
    // Cleared before the listeners run, so a cancelRequest made by one of them finds no request to
    // cancel.
    entry.request.reset();
    _runListeners(entry);
}

void OnlineProfileManager::_runListeners(Entry& entry)
{
    std::weak_ptr<bool> alive = entry.alive;
    // A callback may lead to the entry being destroyed, so the token is tested before the entry is
    // touched again. The listener is copied and erased before its call, which keeps it valid and
    // runs it once.
    while (!alive.expired() && !entry.listeners.empty()) {
        auto first = entry.listeners.front();
        entry.listeners.erase(entry.listeners.begin());
        if (first.first)
            first.first(entry.userId, entry.profile.get());
    }
}

} // namespace extension
} // namespace gx

#pragma once
// Online standing of players (karma, rank score, games played) for this
// game. A screen makes its own manager and hands it to its rows; each user's
// details are fetched from the account service at most once and every
// request for that user is answered from the result.
//
// Contract:
// - Main thread only; the service's completion is handed to the main thread
//   before anything here is touched.
// - Each listener is called at most once, in the order listeners were added;
//   a cancelled listener never is. Cancelling the last waiting listener
//   cancels the fetch, and a later request fetches again.
// - A failed fetch, or a user without this game's own record, answers with
//   a null profile and is not retried until the entries are emptied.
// - "ApplicationDidEnterBackground" empties the entries: waiting listeners
//   are dropped uncalled, and a completion arriving later touches nothing.
#include "gxmanagers/RemoteFetcher.h"

#include "VRN/Version.h"
#include "gx/GXObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VRN {
class Notification;
}

namespace gx {
namespace extension {

class OnlineProfile {
public:
    struct Statistics {
        std::string variant;
        int32_t karma = 0;
        float rankScore = 0;
        int32_t rank = 0;
        int32_t nbGames = 0;
    };

    int32_t getKarma() const { return statistics ? statistics->karma : 0; }
    float getRankScore() const { return statistics ? statistics->rankScore : 0.0f; }
    int32_t getNbGames() const { return statistics ? statistics->nbGames : 0; }

    std::string name;
    std::unique_ptr<Statistics> statistics;
    std::vector<std::unique_ptr<Statistics>> variantStatistics;
};

class OnlineProfileManager : public GXObject {
public:
    using Callback = std::function<void(uint32_t userId, const OnlineProfile* profile)>;
    using Handle = std::pair<uint32_t, uint32_t>; // (user id, listener id); (0, 0) is invalid

    struct Entry {
        explicit Entry(uint32_t id) : userId(id) {}
        ~Entry();
        uint32_t userId;
        std::unique_ptr<OnlineProfile> profile;
        bool fetched = false;
        std::shared_ptr<RemoteRequest> request;
        VRN::IdGenerator listenerIds;
        std::vector<std::pair<Callback, uint32_t>> listeners;
        // Lets a queued completion tell whether its entry still exists.
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };

    static GXObjectPtr<OnlineProfileManager> create();
    ~OnlineProfileManager() override;

    void addListener(uint32_t userId, Callback callback, Handle* handle = nullptr);
    void cancelRequest(Handle& handle);

    // The game whose statistics are picked ("KV" by default, the application's game code).
    void setGameCode(const std::string& code) { _gameCode = code; }
    const Entry* getEntry(uint32_t userId) const;

    // Builds a profile from a user record: null without this game's own record.
    static std::unique_ptr<OnlineProfile> profileFromUser(const UserDetails& user, const std::string& gameCode);

private:
    OnlineProfileManager();
    void _onBackground(const VRN::Notification&);
    void _fetch(Entry& entry);
    void _complete(uint32_t userId, const UserDetailsResult& result);
    void _runListeners(Entry& entry);

    std::map<uint32_t, std::unique_ptr<Entry>> _entries;
    std::string _gameCode = "KV";
};

} // namespace extension
} // namespace gx

#pragma once
// What the GUI managers need of the web layer, which sits above them: fetch
// the bytes of an address, and look a user up on the account service. The
// web layer registers its implementations at start-up; without one, every
// request fails at once.
//
// Contract:
// - Completions run on the main thread, at most once; a request that was
//   cancelled (or whose handle was dropped by its owner's cancel) never
//   completes.
// - A failed request carries a non-empty error text.
// - Each request names the largest body its caller reads: a larger answer
//   fails (the web layer stops receiving it once it passes the bound).
#include "VRN/URL.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class RemoteRequest {
public:
    virtual ~RemoteRequest() = default;
    virtual void cancel() = 0;
};

struct RemoteResponse {
    bool ok = false;
    std::shared_ptr<std::vector<char>> body;
    std::string contentType; // empty when the server did not say
    std::string error;
};

class RemoteFetcher {
public:
    using Completion = std::function<void(const RemoteResponse&)>;
    virtual ~RemoteFetcher() = default;
    virtual std::shared_ptr<RemoteRequest> fetch(const VRN::URL& url, std::size_t maxBytes, Completion completion) = 0;

    static void registerFetcher(std::shared_ptr<RemoteFetcher> fetcher);
    // Null until the web layer registered one.
    static std::shared_ptr<RemoteFetcher> get();
};

// A user record as the GUI managers read it.
struct UserDetails {
    struct OnlineGame {
        std::string game;
        std::string variant;
        int32_t nbGames = 0;
        int32_t karma = 0;
        int32_t rankScore = 0;
        int32_t rank = 0;
    };
    int32_t userId = 0;
    std::string loginName;
    VRN::URL picture;
    std::vector<OnlineGame> onlineGames;
};

struct UserDetailsResult {
    bool ok = false;
    UserDetails user;
    std::string errorMessage; // the error's message
    std::string errorText;    // the web service's own error text
};

class UserDetailsService {
public:
    using Completion = std::function<void(const UserDetailsResult&)>;
    virtual ~UserDetailsService() = default;
    // "main/v1/user/<id>" with the account credentials and the extra sections.
    virtual std::shared_ptr<RemoteRequest> requestUser(int32_t userId, const std::vector<std::string>& sections,
                                                       Completion completion) = 0;

    static void registerService(std::shared_ptr<UserDetailsService> service);
    static std::shared_ptr<UserDetailsService> get();
};

} // namespace extension
} // namespace gx

#pragma once
// The user-details service the GUI managers (avatars, online profiles) ask
// for a user record: one "user" request of the web services per call, made
// through the account gate of the authentication manager.
//
// Contract:
// - requestUser answers once, on the main thread, unless the returned
//   request was cancelled first. Without a gate (the authentication manager
//   is not installed) it answers at once with ok false and no request.
// - Sections "partners", "boardgames" and "onlinegames" ask for those parts;
//   other names are ignored.
#include "gxmanagers/RemoteFetcher.h"

#include <memory>
#include <set>

namespace VRN {
class UserDetailsEndpoint;
}

namespace kvapp {

class KV2UserDetailsService : public gx::extension::UserDetailsService {
public:
    std::shared_ptr<gx::extension::RemoteRequest> requestUser(int32_t userId, const std::vector<std::string>& sections,
                                                              Completion completion) override;

private:
    std::shared_ptr<std::set<std::shared_ptr<VRN::UserDetailsEndpoint>>> _running =
        std::make_shared<std::set<std::shared_ptr<VRN::UserDetailsEndpoint>>>();
};

} // namespace kvapp

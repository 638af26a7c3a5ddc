#pragma once
// Player search by e-mail address or login name, and the opponents the
// signed-in player met recently in one game.
//
// Contract:
// - Endpoints of the account service (Endpoint): made by their creators,
//   run once, read in the completion; lists keep answer order and are not
//   cleared by a second run.
// - A malformed avatar never fails a request: it costs the log line
//   ("Invalid Avatar URL: ...") and the avatar.
#include "webservices/Endpoint.h"
#include "webservices/VRNUser.h"

#include <memory>
#include <string>
#include <vector>

namespace VRN {

class UserSearchEndpoint : public Endpoint {
public:
    enum Extras : int32_t { ExtrasNone = 0, ExtrasAvatar = 2 };

    using Endpoint::Endpoint;
    static std::shared_ptr<UserSearchEndpoint> createForEmail(std::shared_ptr<OAuthGate> gate, const std::string& email,
                                                              int32_t extras);
    static std::shared_ptr<UserSearchEndpoint> createForLogin(std::shared_ptr<OAuthGate> gate, const std::string& login,
                                                              int32_t extras);

    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Public; }
    void onBeginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    // The account when the answer held exactly one, else empty.
    std::shared_ptr<VRNUser> getUser() const;
    const std::vector<std::shared_ptr<VRNUser>>& getUsers() const { return _users; }

private:
    static std::shared_ptr<UserSearchEndpoint> _create(std::shared_ptr<OAuthGate> gate, const std::string& name,
                                                       const std::string& value, int32_t extras);

    std::shared_ptr<VRNUser> _user;
    std::shared_ptr<VRNUser::PublicInformation> _public;
    std::vector<std::shared_ptr<VRNUser>> _users;
};

class LastOpponentsEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    // The state code 1-5 filters on a game state; any other asks for all.
    static std::shared_ptr<LastOpponentsEndpoint> create(std::shared_ptr<OAuthGate> gate,
                                                         OAuthGate::ResolutionMode mode, const std::string& suffix,
                                                         int32_t stateCode);

    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
    void onBeginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    const std::vector<std::shared_ptr<VRNIdentity>>& getOpponents() const { return _opponents; }

private:
    std::string _path;
    std::shared_ptr<VRNIdentity> _opponent;
    std::vector<std::shared_ptr<VRNIdentity>> _opponents;
};

} // namespace VRN

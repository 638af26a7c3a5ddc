#pragma once
// Requests of the account service that read and change the player's
// account: details, e-mail update, password reset, sign-up, partner links,
// and the password-strength rating.
//
// Contract:
// - Each is made by its creator (a shared pointer), run once with execute()
//   and read in the completion; results are never cleared by a second run.
// - The five account endpoints take a token of their scope from the gate
//   and report failures as Endpoint does; PasswordStrengthEndpoint is a
//   plain web service (no token, its own host and API key) that succeeds
//   exactly for an HTTP status from 200 to 299; without an API key it is
//   never sent.
// - Bodies are JSON built with every text escaped (a password holding a
//   double quote stays valid JSON); a partner code that is not all digits is
//   sent as a JSON string instead of a bare number.
#include "webservices/Endpoint.h"
#include "webservices/VRNUser.h"

#include <memory>
#include <string>
#include <vector>

namespace VRN {

enum UserExtras : int32_t {
    UserExtrasNone = 0,
    UserExtrasPartners = 1,
    UserExtrasBoardGames = 2,
    UserExtrasOnlineGames = 4,
};

class UserDetailsEndpoint : public Endpoint {
public:
    UserDetailsEndpoint(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode);
    static std::shared_ptr<UserDetailsEndpoint> createForMe(std::shared_ptr<OAuthGate> gate,
                                                            OAuthGate::ResolutionMode mode, int32_t extras);
    static std::shared_ptr<UserDetailsEndpoint>
    createForUser(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode, int32_t accountId, int32_t extras);

    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return _scope; }
    void onBeginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    void setExtras(int32_t extras);
    // The user when the answer held exactly one, else empty.
    std::shared_ptr<VRNUser> getUser() const;
    const std::vector<std::shared_ptr<VRNUser>>& getUsers() const { return _users; }

private:
    void _endUserKey(const std::string& key, const std::string& value);

    OAuthToken::Scope _scope = OAuthToken::Public;
    std::string _path;
    std::vector<std::shared_ptr<VRNUser>> _users;
    std::shared_ptr<VRNUser> _user;
    std::shared_ptr<VRNUser::PublicInformation> _public;
    std::shared_ptr<VRNUser::PrivateInformation> _private;
    std::shared_ptr<VRNUser::Partner> _partner;
    std::shared_ptr<VRNUser::BoardGame> _boardGame;
    std::shared_ptr<VRNUser::OnlineGame> _onlineGame;
};

class UserUpdateEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<UserUpdateEndpoint> create(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode);
    int getMethod() const override { return Download::PUT; }
    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
    void prepareBody() override;

    std::string email;
    bool newsletter = false;
};

class UserPasswordEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<UserPasswordEndpoint> create(std::shared_ptr<OAuthGate> gate, int32_t accountId);
    int getMethod() const override { return Download::DELETE; }
    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return OAuthToken::Public; }

private:
    std::string _path;
};

class UserSignUpEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<UserSignUpEndpoint> create(std::shared_ptr<OAuthGate> gate, const std::string& email,
                                                      const std::string& password);
    int getMethod() const override { return Download::POST; }
    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Public; }
    void prepareBody() override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    std::string email;
    std::string password;
    std::string loginName; // also filled from the answer
    bool newsletter = false;
    std::string language;
    int32_t accountId = 0;
    int32_t conflictingAccountId = 0;
    std::string conflictingLogin;
};

class UserPartnerEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<UserPartnerEndpoint>
    createAddLink(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode, const std::string& partnerCode,
                  const std::string& partnerUser, const std::string& token, const std::string& applicationId);
    static std::shared_ptr<UserPartnerEndpoint>
    createRemoveLink(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode, const std::string& partnerCode,
                     const std::string& partnerUser, const std::string& token, const std::string& applicationId);
    int getMethod() const override { return Download::PUT; }
    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    int32_t linkId = -1;
    int32_t conflictingAccountId = 0;
    std::string conflictingLogin;

private:
    static std::shared_ptr<UserPartnerEndpoint> _create(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode,
                                                        const char* action, const std::string& partnerCode,
                                                        const std::string& partnerUser, const std::string& token,
                                                        const std::string& applicationId);
};

class PasswordStrengthEndpoint : public WebService, public std::enable_shared_from_this<PasswordStrengthEndpoint> {
public:
    static std::shared_ptr<PasswordStrengthEndpoint> create(const std::string& password);
    void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;
    int getResponseFormat() const override { return JSON; }
    bool isSecure() const override { return true; }
    const std::string& getHost() const override;
    const std::string& getPath() const override;
    bool isSuccessful() const override;
    // Not asked without the service's API key.
    bool hasCredentials() const override;
    // The password travels in the query.
    bool logsAddress() const override { return false; }
    boost::system::error_code getError() const override;

    int32_t score = 0;

private:
    mutable std::string _host;
};

} // namespace VRN

#pragma once
// The account service's OAuth token request ("main/v2/oauth/token"): one
// grant sent as a form-encoded POST over TLS, its JSON answer turned into an
// OAuthToken.
//
// Contract:
// - The five creators set "grant_type", "client_id", "client_secret" and the
//   grant's own parameters; no "scope" is sent. Without a client secret no
//   grant is sent (WebService's "Missing Credentials").
// - Success needs all of: a transfer that brought an answer, an HTTP status
//   from 200 to 299, an answer "status" of 200 (or none), and an access
//   token made of visible ASCII characters only. Anything else is a failure
//   with a non-empty error and no token ("Result Error" unless the HTTP
//   status or the transfer says more); "error" and "error_description" of
//   the answer stay readable.
// - A refresh answer without "refresh_token" keeps the refresh token sent.
// - Credentials and tokens never reach the log: the request's URL is logged
//   without its body, and the body is never logged.
#include "webservices/OAuthGate.h"
#include "webservices/WebService.h"

#include <memory>
#include <string>
#include <vector>

namespace VRN {

class OAuthTokenWebService : public WebService {
public:
    OAuthTokenWebService();

    static std::shared_ptr<OAuthTokenWebService> createWithPassword(const std::string& clientId,
                                                                    const std::string& clientSecret,
                                                                    const std::string& login,
                                                                    const std::string& password);
    static std::shared_ptr<OAuthTokenWebService>
    createWithAssertion(const std::string& clientId, const std::string& clientSecret, const std::string& assertion);
    static std::shared_ptr<OAuthTokenWebService> createWithClientCredentials(const std::string& clientId,
                                                                             const std::string& clientSecret);
    static std::shared_ptr<OAuthTokenWebService>
    createWithRefreshToken(const std::string& clientId, const std::string& clientSecret, const OAuthToken& token);
    // The ticket's bytes go out as lower-case hexadecimal text.
    static std::shared_ptr<OAuthTokenWebService> createForSteamPartner(const std::string& clientId,
                                                                       const std::string& clientSecret,
                                                                       int32_t applicationId,
                                                                       const std::vector<uint8_t>& ticket);

    void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;
    int getMethod() const override { return Download::POST; }
    bool shouldEscapeParameters() const override { return true; }
    int getResponseFormat() const override { return JSON; }
    bool isSecure() const override { return true; }
    const std::string& getHost() const override;
    const std::string& getPath() const override;
    bool isSuccessful() const override;
    bool hasCredentials() const override;
    boost::system::error_code getError() const override;
    void didProcessResponse() override;

    std::shared_ptr<OAuthToken> getToken() const { return _token; }
    int getStatus() const { return _status; }
    const std::string& getErrorText() const { return _error; }
    const std::string& getErrorDescription() const { return _errorDescription; }

private:
    static std::shared_ptr<OAuthTokenWebService> _create(const std::string& grant, const std::string& clientId,
                                                         const std::string& clientSecret);

    mutable std::string _host;
    std::shared_ptr<OAuthToken> _token;
    std::vector<OAuthToken::Scope> _scopes;
    std::string _accessToken;
    OAuthToken::TokenType _tokenType = OAuthToken::Bearer;
    double _lifetime = 0;
    std::string _refreshToken;
    int _status = 200;
    std::string _error;
    std::string _errorDescription;
};

// Whether a token text may go into a request header: not empty, visible
// ASCII characters only (no spaces, no line breaks).
bool isWellFormedTokenText(const std::string& text);

} // namespace VRN

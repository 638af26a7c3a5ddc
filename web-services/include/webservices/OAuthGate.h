#pragma once
// OAuth tokens of the account service and the one gate of the process that
// hands them out.
//
// Contract:
// - OAuthToken: valid while its access token is not empty and no more
//   seconds than its lifetime have passed since its creation (the last
//   second included); refreshable with a refresh token; usable when either.
// - OAuthGate::retrieveTokenForScope calls its block exactly once, on the
//   main thread, with a valid token of the scope or with none: at once from
//   the cache, or later after a client-credentials grant (Public), a
//   refresh grant (an expired token with a refresh token) or the single
//   sign-on handler (Private). Requests made while a token is on its way
//   wait in a first-in first-out queue per scope and are served in order.
// - The refresh data of a private-scope token is kept between runs in the
//   token file, a file only the user may read (mode 0600, replaced
//   durably); tokens never go to the general settings or to the log. A
//   refresh that fails keeps the token (kept and cached) unless the service
//   answered without a new one: an unreachable service, a server fault
//   (HTTP 5xx) or missing credentials never sign the player out.
// - Every change of the held tokens posts "TokensDidChangeNotification".
// - Main thread only; no locks. Destroying the gate cancels its token
//   services; waiting blocks are then dropped without being called.
#include "VRN/NotificationCenter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

namespace VRN {

class OAuthTokenWebService;

class OAuthToken {
public:
    enum Scope : int32_t { Unknown = 0, Public = 1, Private = 2 };
    enum TokenType : int32_t { Bearer = 0 };

    // Created now, without scopes or tokens.
    OAuthToken();
    // A creation time of 0 or below means now.
    OAuthToken(std::vector<Scope> scopes, std::string accessToken, TokenType type, double lifetime,
               std::string refreshToken, int64_t creationTime);
    virtual ~OAuthToken() = default;

    bool isValid() const { return isValidAt(currentTime()); }
    bool isValidAt(int64_t now) const;
    bool isRefreshable() const { return !refreshToken.empty(); }
    bool isUsable() const { return isValid() || isRefreshable(); }
    bool hasScope(Scope scope) const;
    // Seconds of validity left (never below 0).
    double secondsLeft(int64_t now) const;

    static const char* scopeName(Scope scope);
    // The scope names joined with ", ".
    std::string scopesText() const;
    // Seconds since 1970-01-01 UTC.
    static int64_t currentTime();

    std::vector<Scope> scopes;
    std::string accessToken;
    TokenType tokenType = Bearer;
    double lifetime = 0;
    std::string refreshToken;
    int64_t creationTime;
};

class TokensDidChangeNotification : public Notification {
public:
    explicit TokensDidChangeNotification(bool changed) : Notification("TokensDidChangeNotification"), changed(changed)
    {}
    bool changed;
};

// The service refused to refresh the private-scope token: the player is
// signed out by the service, not by his own choice.
class PrivateTokenRefusedNotification : public Notification {
public:
    PrivateTokenRefusedNotification() : Notification("PrivateTokenRefusedNotification") {}
};

// The four values kept for the private-scope token, in a file of their own
// that only the user may read. A missing or damaged file holds nothing; so
// does anything at its path but a regular file of this user, readable by
// nobody else and of at most 64 KiB (a link, a FIFO, a device, a folder, a
// huge file), which is kept aside unread with a warning in the log.
// Reading the file, and every write or removal of it, takes away the
// temporaries a writer killed half-way left (each a copy of the token).
class OAuthTokenFile {
public:
    // Four short lines; anything far larger is not a token file.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    explicit OAuthTokenFile(std::string path);

    bool has(const std::string& key) const { return _values.count(key) > 0; }
    std::string get(const std::string& key) const;
    void set(const std::string& key, const std::string& value) { _values[key] = value; }
    void remove(const std::string& key) { _values.erase(key); }
    // Writes the file (mode 0600, replaced durably); with no values left the
    // file is removed. False when it could not be written.
    bool flush();
    const std::string& getPath() const { return _path; }

private:
    void _load();

    std::string _path;
    std::map<std::string, std::string> _values;
};

class OAuthGate : public std::enable_shared_from_this<OAuthGate> {
public:
    enum ResolutionMode : int32_t { Silent = 0, Interactive = 1 };
    // Called once, on the main thread; an empty pointer when no token could be had.
    using TokenBlock = std::function<void(std::shared_ptr<OAuthToken>)>;
    using TokenCompletion = std::function<void(std::shared_ptr<OAuthToken>)>;
    // With why there is no token: the request's error (none when the service gave one).
    using LoginCompletion = std::function<void(std::shared_ptr<OAuthToken>, const boost::system::error_code&)>;
    using CredentialsProvider = std::function<void(std::string& clientId, std::string& clientSecret)>;
    using SSOHandler = std::function<void(TokenCompletion completion, ResolutionMode mode)>;

    // Restores the private-scope token kept in the token file.
    explicit OAuthGate(std::shared_ptr<OAuthTokenFile> tokenFile);
    virtual ~OAuthGate();
    OAuthGate(const OAuthGate&) = delete;
    OAuthGate& operator=(const OAuthGate&) = delete;

    virtual void retrieveTokenForScope(OAuthToken::Scope scope, ResolutionMode mode, TokenBlock block);
    void addToken(const std::shared_ptr<OAuthToken>& token, bool changed);
    virtual void removeToken(const std::shared_ptr<OAuthToken>& token, bool changed);
    void removeTokensForScopes(const std::vector<OAuthToken::Scope>& scopes);
    bool hasTokenForScope(OAuthToken::Scope scope) const;
    bool isRetrievingTokenForScope(OAuthToken::Scope scope) const;
    bool getCredentials(std::string& clientId, std::string& clientSecret) const;
    void loginWithPassword(const std::string& login, const std::string& password, TokenCompletion completion);
    // Missing client credentials fail with MissingCredentials.
    void loginWithPassword(const std::string& login, const std::string& password, LoginCompletion completion);
    void loginWithAssertion(const std::string& assertion, TokenCompletion completion);

    const std::vector<std::shared_ptr<OAuthToken>>& getTokens() const { return _tokens; }
    // The provider the application installs: the client identifier and the
    // secret of WebServiceSettings, read at each grant.
    static CredentialsProvider settingsCredentials();

    CredentialsProvider credentialsProvider;
    SSOHandler ssoHandler;

protected:
    // For test doubles that serve tokens themselves.
    OAuthGate() = default;

private:
    void _runService(const std::shared_ptr<OAuthTokenWebService>& service);
    void _onServiceFinished(OAuthTokenWebService* service, bool succeeded);
    void _settleRefresh(const OAuthTokenWebService& service, bool succeeded);
    void _onSSOFinished(const std::shared_ptr<OAuthToken>& token);
    void _callTokenRetrievalBlocks(OAuthToken::Scope scope, const std::shared_ptr<OAuthToken>& token);
    void _runLogin(const std::shared_ptr<OAuthTokenWebService>& service, LoginCompletion completion);
    void _save(const OAuthToken& token);
    void _forgetKept();
    void _restore();

    std::shared_ptr<OAuthTokenFile> _tokenFile;
    std::vector<std::shared_ptr<OAuthToken>> _tokens;
    std::map<OAuthToken::Scope, std::shared_ptr<OAuthTokenWebService>> _runningServices;
    std::shared_ptr<OAuthTokenWebService> _oneOffService;
    // The expired tokens whose refresh is on its way, by their service.
    std::map<const OAuthTokenWebService*, std::shared_ptr<OAuthToken>> _refreshedTokens;
    std::map<OAuthToken::Scope, std::deque<TokenBlock>> _waitingBlocks;
};

} // namespace VRN

#include "webservices/OAuthGate.h"

#include "webservices/OAuthTokenWebService.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/DurableFiles.h"
#include "VRN/Logging.h"
#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"

#include <boost/log/keywords/channel.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace VRN {

namespace {

using severity = boost::log::trivial::severity_level;

const char* const kScopeKey = "PrivateScopeToken_Scope";
const char* const kExpiresInKey = "PrivateScopeToken_ExpiresIn";
const char* const kRefreshTokenKey = "PrivateScopeToken_RefreshToken";
const char* const kCreationTimeKey = "PrivateScopeToken_CreationTime";
const char* const kKeptKeys[] = {kScopeKey, kExpiresInKey, kRefreshTokenKey, kCreationTimeKey};

ChannelLogger& oauthGateLogger()
{
    static ChannelLogger log(boost::log::keywords::channel = std::string("OAuthGate"));
    return log;
}

#define GATE_LOG(level) BOOST_LOG_SEV(oauthGateLogger(), severity::level)

std::string describe(const std::shared_ptr<OAuthToken>& token) { return token ? token->scopesText() : "NULL"; }

bool isKeptKey(const std::string& key)
{
    for (const char* kept : kKeptKeys)
        if (key == kept)
            return true;
    return false;
}

// Numbers of the token file; false for anything but a whole number.
bool parseLongLong(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool parseDouble(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> out;
    return !in.fail() && in.eof() && out == out;
}

std::string doubleText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

} // namespace

// ---- OAuthToken

OAuthToken::OAuthToken() : creationTime(currentTime()) {}

OAuthToken::OAuthToken(std::vector<Scope> scopes, std::string accessToken, TokenType type, double lifetime,
                       std::string refreshToken, int64_t creationTime)
    : scopes(std::move(scopes)), accessToken(std::move(accessToken)), tokenType(type), lifetime(lifetime),
      refreshToken(std::move(refreshToken)), creationTime(creationTime > 0 ? creationTime : currentTime())
{}

int64_t OAuthToken::currentTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool OAuthToken::isValidAt(int64_t now) const
{
    return !accessToken.empty() && static_cast<double>(now - creationTime) <= lifetime;
}

double OAuthToken::secondsLeft(int64_t now) const
{
    return std::max(0.0, lifetime - static_cast<double>(now - creationTime));
}

bool OAuthToken::hasScope(Scope scope) const { return std::find(scopes.begin(), scopes.end(), scope) != scopes.end(); }

const char* OAuthToken::scopeName(Scope scope)
{
    switch (scope) {
    case Public:
        return "Public";
    case Private:
        return "Private";
    default:
        return "Unknown";
    }
}

std::string OAuthToken::scopesText() const
{
    std::string text;
    for (Scope scope : scopes)
        text += (text.empty() ? "" : ", ") + std::string(scopeName(scope));
    return text;
}

// ---- OAuthTokenFile

OAuthTokenFile::OAuthTokenFile(std::string path) : _path(std::move(path)) { _load(); }

void OAuthTokenFile::_load()
{
    _values.clear();
    // Copies of the refresh token a killed writer left must not outlive it.
    removeStaleTemporariesOf(_path);
    std::string text;
    if (!readOwnFileOrKeepAside(_path, kMaxFileBytes, true, text, "OAuthTokenFile::load"))
        return;
    std::istringstream in(text);
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos || !isKeptKey(line.substr(0, eq))) {
            BOOST_LOG_TRIVIAL(warning) << "OAuthTokenFile::load - damaged token file ignored";
            return;
        }
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    _values = std::move(values);
}

std::string OAuthTokenFile::get(const std::string& key) const
{
    auto it = _values.find(key);
    return it == _values.end() ? std::string() : it->second;
}

bool OAuthTokenFile::flush()
{
    if (_values.empty()) {
        removeFile(_path);
        removeStaleTemporariesOf(_path);
        return true;
    }
    std::string text;
    for (const auto& value : _values) {
        if (value.second.find_first_of("\r\n") != std::string::npos)
            return false;
        text += value.first + "=" + value.second + "\n";
    }
    std::string error;
    if (!writePrivateFileDurably(_path, text.data(), text.size(), &error)) {
        BOOST_LOG_TRIVIAL(error) << "OAuthTokenFile::flush - " << error;
        return false;
    }
    return true;
}

// ---- OAuthGate

OAuthGate::OAuthGate(std::shared_ptr<OAuthTokenFile> tokenFile) : _tokenFile(std::move(tokenFile)) { _restore(); }

OAuthGate::~OAuthGate()
{
    // Their completions must not run into a destroyed gate.
    for (auto& running : _runningServices)
        running.second->cancel();
    if (_oneOffService)
        _oneOffService->cancel();
}

void OAuthGate::retrieveTokenForScope(OAuthToken::Scope scope, ResolutionMode mode, TokenBlock block)
{
    const char* name = OAuthToken::scopeName(scope);
    GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - New request for " << name << " Scope";
    if (!credentialsProvider) {
        block(nullptr);
        return;
    }
    std::shared_ptr<OAuthToken> candidate;
    std::vector<std::shared_ptr<OAuthToken>> unusable;
    for (const auto& token : _tokens) {
        if (!token->hasScope(scope))
            continue;
        if (!token->isUsable())
            unusable.push_back(token);
        else if (!candidate || (token->isValid() && !candidate->isValid()))
            candidate = token; // a valid one is preferred over one to refresh
    }
    for (const auto& token : unusable)
        removeToken(token, true);
    auto& queue = _waitingBlocks[scope];
    if (candidate && candidate->isValid()) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - Token found, direct call to token retrieval block, "
                           "queue unchanged (size="
                        << queue.size() << ")";
        block(candidate);
        return;
    }
    queue.push_back(std::move(block));
    GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - Token retrieval block added to queue for " << name
                    << " Scope (queue size=" << queue.size() << ")";
    if (_runningServices.count(scope)) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - OAuthTokenWebService already running for " << name
                        << " Scope";
        return;
    }
    std::string clientId, clientSecret;
    credentialsProvider(clientId, clientSecret);
    if (candidate) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - Refresh expired token";
        auto scopes = candidate->scopes;
        // Out of the cache while its refresh runs, but still kept on disk:
        // only the service refusing it makes the account lose it.
        _tokens.erase(std::remove(_tokens.begin(), _tokens.end(), candidate), _tokens.end());
        NotificationCenter::getInstance().postNotification(TokensDidChangeNotification(false));
        auto service = OAuthTokenWebService::createWithRefreshToken(clientId, clientSecret, *candidate);
        _refreshedTokens[service.get()] = candidate;
        for (auto s : scopes)
            _runningServices.emplace(s, service);
        _runService(service);
    } else if (scope == OAuthToken::Private) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - Private Scope -> SSO";
        if (!ssoHandler)
            return _callTokenRetrievalBlocks(scope, nullptr);
        std::weak_ptr<OAuthGate> weak = weak_from_this();
        ssoHandler(
            [weak](std::shared_ptr<OAuthToken> token) {
                if (auto self = weak.lock())
                    self->_onSSOFinished(token);
            },
            mode);
    } else if (scope == OAuthToken::Public) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - Public Scope";
        auto service = OAuthTokenWebService::createWithClientCredentials(clientId, clientSecret);
        _runningServices[scope] = service;
        _runService(service);
    } else {
        _callTokenRetrievalBlocks(scope, nullptr);
    }
}

void OAuthGate::_runService(const std::shared_ptr<OAuthTokenWebService>& service)
{
    GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - Execute OAuthTokenWebService";
    std::weak_ptr<OAuthGate> weak = weak_from_this();
    OAuthTokenWebService* raw = service.get();
    service->execute([weak, raw](WebService*, const boost::system::error_code& error) {
        if (auto self = weak.lock())
            self->_onServiceFinished(raw, !error && raw->getToken());
    });
}

void OAuthGate::_onServiceFinished(OAuthTokenWebService* service, bool succeeded)
{
    std::shared_ptr<OAuthTokenWebService> keep;
    for (const auto& running : _runningServices)
        if (running.second.get() == service)
            keep = running.second;
    std::shared_ptr<OAuthToken> token;
    if (succeeded) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - OAuthTokenWebService [SUCCEEDED]";
        token = service->getToken();
        addToken(token, true);
    } else {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - OAuthTokenWebService [FAILED]";
    }
    _settleRefresh(*service, succeeded);
    std::vector<OAuthToken::Scope> scopes;
    for (const auto& running : _runningServices)
        if (running.second.get() == service)
            scopes.push_back(running.first);
    for (auto scope : scopes)
        _callTokenRetrievalBlocks(scope, token);
    for (auto it = _runningServices.begin(); it != _runningServices.end();)
        it = it->second.get() == service ? _runningServices.erase(it) : std::next(it);
}

void OAuthGate::_settleRefresh(const OAuthTokenWebService& service, bool succeeded)
{
    auto found = _refreshedTokens.find(&service);
    if (found == _refreshedTokens.end())
        return;
    std::shared_ptr<OAuthToken> previous = found->second;
    _refreshedTokens.erase(found);
    if (succeeded)
        return;
    // An answer without a token ends it; an unreachable service, a server
    // fault or missing credentials do not: the next try refreshes it.
    const int http = service.getHTTPStatus();
    if (http > 0 && http < 500) {
        GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - refresh refused (HTTP " << http << ")";
        if (previous->hasScope(OAuthToken::Private)) {
            _forgetKept();
            NotificationCenter::getInstance().postNotification(PrivateTokenRefusedNotification());
        }
        return;
    }
    _tokens.push_back(previous);
}

void OAuthGate::_onSSOFinished(const std::shared_ptr<OAuthToken>& token)
{
    GATE_LOG(debug) << "OAuthGate::retrieveTokenForScope - SSO " << (token ? "[SUCCEEDED]" : "[FAILED]");
    _callTokenRetrievalBlocks(OAuthToken::Private, token);
}

void OAuthGate::_callTokenRetrievalBlocks(OAuthToken::Scope scope, const std::shared_ptr<OAuthToken>& token)
{
    GATE_LOG(debug) << "OAuthGate::_callTokenRetrievalBlocks - > Scope: " << OAuthToken::scopeName(scope)
                    << " and Token: " << describe(token);
    NotificationCenter::getInstance().postNotification(TokensDidChangeNotification(true));
    // Scopes are looked up afresh each time: a block may add queues.
    std::vector<OAuthToken::Scope> queueScopes;
    for (const auto& queue : _waitingBlocks)
        queueScopes.push_back(queue.first);
    for (auto queueScope : queueScopes) {
        if (!(token && token->hasScope(queueScope)) && queueScope != scope)
            continue;
        for (;;) {
            auto it = _waitingBlocks.find(queueScope);
            if (it == _waitingBlocks.end() || it->second.empty())
                break;
            GATE_LOG(debug) << "OAuthGate::_callTokenRetrievalBlocks - Will call token retrieval block for "
                            << OAuthToken::scopeName(queueScope) << " Scope (queue size=" << it->second.size() << ")";
            TokenBlock block = std::move(it->second.front());
            it->second.pop_front();
            block(token);
        }
    }
    GATE_LOG(debug) << "OAuthGate::_callTokenRetrievalBlocks - All token retrieval blocks called for scope: "
                    << OAuthToken::scopeName(scope) << " and token: " << describe(token);
    for (const auto& queue : _waitingBlocks) {
        GATE_LOG(debug) << "OAuthGate::_callTokenRetrievalBlocks - (Status of token retrieval blocks for "
                        << OAuthToken::scopeName(queue.first) << " Scope -> queue size=" << queue.second.size() << ")";
        if (_runningServices.empty() && !queue.second.empty())
            GATE_LOG(error)
                << "OAuthGate::_callTokenRetrievalBlocks - Remaining token retrieval blocks without running services";
    }
}

void OAuthGate::addToken(const std::shared_ptr<OAuthToken>& token, bool changed)
{
    if (!token)
        return;
    _tokens.push_back(token);
    NotificationCenter::getInstance().postNotification(TokensDidChangeNotification(changed));
    if (changed && token->hasScope(OAuthToken::Private))
        _save(*token);
}

void OAuthGate::removeToken(const std::shared_ptr<OAuthToken>& token, bool changed)
{
    if (!token)
        return;
    _tokens.erase(std::remove(_tokens.begin(), _tokens.end(), token), _tokens.end());
    NotificationCenter::getInstance().postNotification(TokensDidChangeNotification(changed));
    if (token->hasScope(OAuthToken::Private))
        _forgetKept();
}

void OAuthGate::removeTokensForScopes(const std::vector<OAuthToken::Scope>& scopes)
{
    std::vector<std::shared_ptr<OAuthToken>> doomed;
    for (const auto& token : _tokens)
        for (auto scope : scopes)
            if (token->hasScope(scope) && std::find(doomed.begin(), doomed.end(), token) == doomed.end())
                doomed.push_back(token);
    for (const auto& token : doomed)
        removeToken(token, true);
}

bool OAuthGate::hasTokenForScope(OAuthToken::Scope scope) const
{
    for (const auto& token : _tokens)
        if (token->hasScope(scope))
            return true;
    return false;
}

bool OAuthGate::isRetrievingTokenForScope(OAuthToken::Scope scope) const
{
    auto it = _waitingBlocks.find(scope);
    return it != _waitingBlocks.end() && !it->second.empty();
}

OAuthGate::CredentialsProvider OAuthGate::settingsCredentials()
{
    return [](std::string& clientId, std::string& clientSecret) {
        clientId = WebServiceSettings::oauthClientId();
        clientSecret = WebServiceSettings::oauthClientSecret();
    };
}

bool OAuthGate::getCredentials(std::string& clientId, std::string& clientSecret) const
{
    if (!credentialsProvider)
        return false;
    credentialsProvider(clientId, clientSecret);
    return true;
}

namespace {
OAuthGate::LoginCompletion withoutError(OAuthGate::TokenCompletion completion)
{
    return [completion](std::shared_ptr<OAuthToken> token, const boost::system::error_code&) {
        completion(std::move(token));
    };
}
} // namespace

void OAuthGate::loginWithPassword(const std::string& login, const std::string& password, TokenCompletion completion)
{
    loginWithPassword(login, password, withoutError(std::move(completion)));
}

void OAuthGate::loginWithPassword(const std::string& login, const std::string& password, LoginCompletion completion)
{
    std::string clientId, clientSecret;
    if (!getCredentials(clientId, clientSecret)) {
        completion(nullptr, makeErrorCode(WebServiceError::MissingCredentials));
        return;
    }
    _runLogin(OAuthTokenWebService::createWithPassword(clientId, clientSecret, login, password), std::move(completion));
}

void OAuthGate::loginWithAssertion(const std::string& assertion, TokenCompletion completion)
{
    std::string clientId, clientSecret;
    if (!getCredentials(clientId, clientSecret)) {
        completion(nullptr);
        return;
    }
    _runLogin(OAuthTokenWebService::createWithAssertion(clientId, clientSecret, assertion),
              withoutError(std::move(completion)));
}

void OAuthGate::_runLogin(const std::shared_ptr<OAuthTokenWebService>& service, LoginCompletion completion)
{
    if (_oneOffService) {
        _oneOffService->cancel();
        _oneOffService.reset();
    }
    _oneOffService = service;
    std::weak_ptr<OAuthGate> weak = weak_from_this();
    auto keep = service;
    service->execute([weak, keep, completion](WebService*, const boost::system::error_code& error) {
        auto self = weak.lock();
        std::shared_ptr<OAuthToken> token = self && !error ? keep->getToken() : nullptr;
        // A success without a token, or an answer after the gate went, is no token either.
        completion(token, token || error ? error : makeErrorCode(WebServiceError::ResponseParseError));
        if (self && self->_oneOffService == keep)
            self->_oneOffService.reset();
    });
}

void OAuthGate::_save(const OAuthToken& token)
{
    if (!_tokenFile || token.refreshToken.empty())
        return;
    long bits = 0;
    for (auto scope : token.scopes)
        bits |= static_cast<long>(scope);
    _tokenFile->set(kScopeKey, std::to_string(bits));
    _tokenFile->set(kExpiresInKey, doubleText(token.secondsLeft(OAuthToken::currentTime())));
    _tokenFile->set(kRefreshTokenKey, obfuscateString(token.refreshToken));
    _tokenFile->set(kCreationTimeKey, std::to_string(token.creationTime));
    _tokenFile->flush();
}

void OAuthGate::_forgetKept()
{
    if (!_tokenFile)
        return;
    for (const char* key : kKeptKeys)
        _tokenFile->remove(key);
    _tokenFile->flush();
}

void OAuthGate::_restore()
{
    if (!_tokenFile || !_tokenFile->has(kRefreshTokenKey))
        return;
    long long bits = 0, creation = 0;
    double seconds = 0;
    if (!parseLongLong(_tokenFile->get(kScopeKey), bits))
        bits = 0;
    if (!parseDouble(_tokenFile->get(kExpiresInKey), seconds))
        seconds = 0;
    if (!parseLongLong(_tokenFile->get(kCreationTimeKey), creation))
        creation = 0;
    std::string refresh = revealObfuscatedString(_tokenFile->get(kRefreshTokenKey));
    std::vector<OAuthToken::Scope> scopes;
    if (bits & OAuthToken::Public)
        scopes.push_back(OAuthToken::Public);
    if (bits & OAuthToken::Private)
        scopes.push_back(OAuthToken::Private);
    if (!isWellFormedTokenText(refresh) || !(seconds > 0) || creation <= 0) {
        _forgetKept();
        return;
    }
    auto token = std::make_shared<OAuthToken>(scopes, std::string(), OAuthToken::Bearer, seconds, refresh, creation);
    addToken(token, false);
    for (auto scope : scopes)
        _callTokenRetrievalBlocks(scope, token);
}

} // namespace VRN

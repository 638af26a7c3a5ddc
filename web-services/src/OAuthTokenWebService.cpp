#include "webservices/OAuthTokenWebService.h"

#include "webservices/Endpoint.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace VRN {

namespace {

// "%d" reading: leading digits (with a sign) count, the rest is ignored; 0
// when there are none, and values beyond int are clamped.
int tokenLeadingInt(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (value > INT_MAX || (errno == ERANGE && value > 0))
        return INT_MAX;
    if (value < INT_MIN || (errno == ERANGE && value < 0))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

bool isWellFormedTokenText(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

OAuthTokenWebService::OAuthTokenWebService()
{
    // Numbered with the endpoints, though it takes no number of its own.
    nextEndpointInstanceNumber();
    setHeader("Content-Type", "application/x-www-form-urlencoded");
}

std::shared_ptr<OAuthTokenWebService>
OAuthTokenWebService::_create(const std::string& grant, const std::string& clientId, const std::string& clientSecret)
{
    auto service = std::make_shared<OAuthTokenWebService>();
    service->setParameter("grant_type", grant);
    service->setParameter("client_id", clientId);
    service->setParameter("client_secret", clientSecret);
    return service;
}

std::shared_ptr<OAuthTokenWebService> OAuthTokenWebService::createWithPassword(const std::string& clientId,
                                                                               const std::string& clientSecret,
                                                                               const std::string& login,
                                                                               const std::string& password)
{
    auto service = _create("password", clientId, clientSecret);
    service->setParameter("username", login);
    service->setParameter("password", password);
    return service;
}

std::shared_ptr<OAuthTokenWebService> OAuthTokenWebService::createWithAssertion(const std::string& clientId,
                                                                                const std::string& clientSecret,
                                                                                const std::string& assertion)
{
    auto service = _create("urn:vrn:params:oauth:apiv2-bearer", clientId, clientSecret);
    service->setParameter("assertion", assertion);
    return service;
}

std::shared_ptr<OAuthTokenWebService> OAuthTokenWebService::createWithClientCredentials(const std::string& clientId,
                                                                                        const std::string& clientSecret)
{
    return _create("client_credentials", clientId, clientSecret);
}

std::shared_ptr<OAuthTokenWebService> OAuthTokenWebService::createWithRefreshToken(const std::string& clientId,
                                                                                   const std::string& clientSecret,
                                                                                   const OAuthToken& token)
{
    auto service = _create("refresh_token", clientId, clientSecret);
    service->setParameter("refresh_token", token.refreshToken);
    service->_refreshToken = token.refreshToken;
    return service;
}

std::shared_ptr<OAuthTokenWebService> OAuthTokenWebService::createForSteamPartner(const std::string& clientId,
                                                                                  const std::string& clientSecret,
                                                                                  int32_t applicationId,
                                                                                  const std::vector<uint8_t>& ticket)
{
    auto service = _create("steam_partner", clientId, clientSecret);
    service->setParameter("app_id", std::to_string(applicationId));
    std::string hex;
    for (uint8_t byte : ticket) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    service->setParameter("session_ticket", hex);
    return service;
}

const std::string& OAuthTokenWebService::getHost() const
{
    _host = WebServiceSettings::apiHost();
    return _host;
}

const std::string& OAuthTokenWebService::getPath() const
{
    static const std::string path = "main/v2/oauth/token";
    return path;
}

void OAuthTokenWebService::endDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    if (key == "access_token") {
        _accessToken = value;
    } else if (key == "expires_in") {
        // A negative lifetime would make a token that never was valid.
        _lifetime = std::max(0, tokenLeadingInt(value));
    } else if (key == "token_type") {
        _tokenType = OAuthToken::Bearer;
    } else if (key == "scope") {
        _scopes.clear();
        for (const auto& part : StringUtils::split(value, " ")) {
            if (part == "public")
                _scopes.push_back(OAuthToken::Public);
            else if (part == "private")
                _scopes.push_back(OAuthToken::Private);
        }
    } else if (key == "refresh_token") {
        _refreshToken = value;
    } else if (key == "status") {
        _status = tokenLeadingInt(value);
    } else if (key == "error") {
        _error = value;
    } else if (key == "error_description") {
        _errorDescription = value;
    }
}

bool OAuthTokenWebService::isSuccessful() const
{
    int http = getHTTPStatus();
    return _status == 200 && http >= 200 && http <= 299 && isWellFormedTokenText(_accessToken) &&
           (_refreshToken.empty() || isWellFormedTokenText(_refreshToken));
}

bool OAuthTokenWebService::hasCredentials() const
{
    auto secret = getParameters().find("client_secret");
    return secret != getParameters().end() && !secret->second.empty();
}

boost::system::error_code OAuthTokenWebService::getError() const
{
    if (isSuccessful())
        return boost::system::error_code();
    if (auto error = WebService::getError())
        return error;
    return makeErrorCode(WebServiceError::ResultError);
}

void OAuthTokenWebService::didProcessResponse()
{
    if (!isSuccessful())
        return;
    _token = std::make_shared<OAuthToken>(_scopes, _accessToken, _tokenType, _lifetime, _refreshToken, 0);
}

} // namespace VRN

#include "webservices/AccountEndpoints.h"

#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace VRN {

namespace {

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

int leadingInt(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
}

} // namespace

// ---- UserDetailsEndpoint

UserDetailsEndpoint::UserDetailsEndpoint(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode)
    : Endpoint(std::move(gate), mode)
{}

std::shared_ptr<UserDetailsEndpoint> UserDetailsEndpoint::createForMe(std::shared_ptr<OAuthGate> gate,
                                                                      OAuthGate::ResolutionMode mode, int32_t extras)
{
    auto endpoint = std::make_shared<UserDetailsEndpoint>(std::move(gate), mode);
    endpoint->_scope = OAuthToken::Private;
    endpoint->_path = "main/v1/user/me";
    endpoint->setExtras(extras);
    return endpoint;
}

std::shared_ptr<UserDetailsEndpoint> UserDetailsEndpoint::createForUser(std::shared_ptr<OAuthGate> gate,
                                                                        OAuthGate::ResolutionMode mode,
                                                                        int32_t accountId, int32_t extras)
{
    auto endpoint = std::make_shared<UserDetailsEndpoint>(std::move(gate), mode);
    endpoint->_scope = OAuthToken::Public;
    endpoint->_path = StringUtils::format("main/v1/user/%d", accountId);
    endpoint->setExtras(extras);
    return endpoint;
}

void UserDetailsEndpoint::setExtras(int32_t extras)
{
    std::vector<std::string> names;
    if (extras & UserExtrasPartners)
        names.push_back("partners");
    if (extras & UserExtrasBoardGames)
        names.push_back("boardgames");
    if (extras & UserExtrasOnlineGames)
        names.push_back("onlinegames");
    if (names.empty())
        return;
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    setParameter("extras", joined);
}

std::shared_ptr<VRNUser> UserDetailsEndpoint::getUser() const { return _users.size() == 1 ? _users.front() : nullptr; }

void UserDetailsEndpoint::onBeginDecodingKey(const std::string& key, const std::string& parentKey)
{
    if (!_user && key == "user")
        _user = std::make_shared<VRNUser>(0, std::string());
    else if (!_partner && key.empty() && parentKey == "partners")
        _partner = VRNUser::createPartner();
    else if (!_boardGame && key.empty() && parentKey == "boardgames")
        _boardGame = VRNUser::createBoardGame();
    else if (!_onlineGame && key.empty() && parentKey == "onlinegames")
        _onlineGame = VRNUser::createOnlineGame();
}

void UserDetailsEndpoint::onEndDecodingKey(const std::string& key, const std::string& parentKey,
                                           const std::string& value)
{
    if (!_user)
        return;
    if (_partner) {
        if (key.empty() && parentKey == "partners")
            _user->addPartner(std::move(_partner));
        else
            VRNUser::decodePartnerKey(*_partner, key, value);
    } else if (_boardGame) {
        if (key.empty() && parentKey == "boardgames")
            _user->addBoardGame(std::move(_boardGame));
        else
            VRNUser::decodeBoardGameKey(*_boardGame, key, value);
    } else if (_onlineGame) {
        if (key.empty() && parentKey == "onlinegames")
            _user->addOnlineGame(std::move(_onlineGame));
        else
            VRNUser::decodeOnlineGameKey(*_onlineGame, key, value);
    } else {
        _endUserKey(key, value);
    }
}

void UserDetailsEndpoint::_endUserKey(const std::string& key, const std::string& value)
{
    if (key == "user") {
        _user->publicInformation = std::move(_public);
        _user->privateInformation = std::move(_private);
        _users.push_back(std::move(_user));
        _user.reset();
        _public.reset();
        _private.reset();
        return;
    }
    if (!_user->decodeUserKey(key, value))
        _user->decodeKey(key, value, _public, _private);
}

// ---- UserUpdateEndpoint

std::shared_ptr<UserUpdateEndpoint> UserUpdateEndpoint::create(std::shared_ptr<OAuthGate> gate,
                                                               OAuthGate::ResolutionMode mode)
{
    auto endpoint = std::make_shared<UserUpdateEndpoint>(std::move(gate), mode);
    endpoint->setHeader("Content-Type", "application/json");
    return endpoint;
}

const std::string& UserUpdateEndpoint::getPath() const
{
    static const std::string path = "main/v1/user/me/email";
    return path;
}

void UserUpdateEndpoint::prepareBody()
{
    if (email.empty())
        return;
    setBodyText("{\"email\":" + jsonQuote(email) + ", \"newsletter\":" + boolText(newsletter) + "}");
}

// ---- UserPasswordEndpoint

std::shared_ptr<UserPasswordEndpoint> UserPasswordEndpoint::create(std::shared_ptr<OAuthGate> gate, int32_t accountId)
{
    auto endpoint = std::make_shared<UserPasswordEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->_path = StringUtils::format("main/v1/user/%d/password", accountId);
    return endpoint;
}

// ---- UserSignUpEndpoint

std::shared_ptr<UserSignUpEndpoint> UserSignUpEndpoint::create(std::shared_ptr<OAuthGate> gate,
                                                               const std::string& email, const std::string& password)
{
    auto endpoint = std::make_shared<UserSignUpEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->setHeader("Content-Type", "application/json");
    endpoint->email = email;
    endpoint->password = password;
    return endpoint;
}

const std::string& UserSignUpEndpoint::getPath() const
{
    static const std::string path = "main/v1/user";
    return path;
}

void UserSignUpEndpoint::prepareBody()
{
    std::string body = "{\"email\":" + jsonQuote(email) + ", \"send_signup_email\":true" +
                       ", \"password\":" + jsonQuote(password) + ", \"newsletter\":" + boolText(newsletter);
    if (!loginName.empty())
        body += ", \"login_name\":" + jsonQuote(loginName);
    if (!language.empty())
        body += ", \"language\":" + jsonQuote(language);
    setBodyText(body + "}");
}

void UserSignUpEndpoint::onEndDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    if (key == "user_id")
        accountId = StringUtils::toInt(value);
    else if (key == "login_name")
        loginName = value;
    else if (key == "conflict_id")
        conflictingAccountId = StringUtils::toInt(value);
    else if (key == "conflict_login")
        conflictingLogin = value;
}

// ---- UserPartnerEndpoint

std::shared_ptr<UserPartnerEndpoint>
UserPartnerEndpoint::_create(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode, const char* action,
                             const std::string& partnerCode, const std::string& partnerUser, const std::string& token,
                             const std::string& applicationId)
{
    auto endpoint = std::make_shared<UserPartnerEndpoint>(std::move(gate), mode);
    endpoint->setHeader("Content-Type", "application/prs.vrn-online-features-patch+json");
    std::string partner = allDigits(partnerCode) ? partnerCode : jsonQuote(partnerCode);
    std::string entry = "{\"partner\":" + partner + ",\"partner_user\":" + jsonQuote(partnerUser);
    if (!token.empty() || !applicationId.empty())
        entry += ",\"partner_extra\":{\"token\":" + jsonQuote(token) + ",\"app_id\":" + jsonQuote(applicationId) + "}";
    endpoint->setBodyText(std::string("{\"") + action + "\":[" + entry + "}]}");
    return endpoint;
}

std::shared_ptr<UserPartnerEndpoint>
UserPartnerEndpoint::createAddLink(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode,
                                   const std::string& partnerCode, const std::string& partnerUser,
                                   const std::string& token, const std::string& applicationId)
{
    return _create(std::move(gate), mode, "add", partnerCode, partnerUser, token, applicationId);
}

std::shared_ptr<UserPartnerEndpoint>
UserPartnerEndpoint::createRemoveLink(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode,
                                      const std::string& partnerCode, const std::string& partnerUser,
                                      const std::string& token, const std::string& applicationId)
{
    return _create(std::move(gate), mode, "remove", partnerCode, partnerUser, token, applicationId);
}

const std::string& UserPartnerEndpoint::getPath() const
{
    static const std::string path = "main/v1/user/me/link";
    return path;
}

void UserPartnerEndpoint::onEndDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    if (key == "id")
        linkId = StringUtils::toInt(value);
    else if (key == "conflict_id")
        conflictingAccountId = StringUtils::toInt(value);
    else if (key == "conflict_login")
        conflictingLogin = value;
    else if (key == "error_code")
        _errorCode = value;
}

// ---- PasswordStrengthEndpoint

std::shared_ptr<PasswordStrengthEndpoint> PasswordStrengthEndpoint::create(const std::string& password)
{
    auto endpoint = std::make_shared<PasswordStrengthEndpoint>();
    endpoint->setHeader("x-api-key", WebServiceSettings::passwordStrengthApiKey());
    endpoint->setParameter("pw", password);
    return endpoint;
}

const std::string& PasswordStrengthEndpoint::getHost() const
{
    _host = WebServiceSettings::passwordStrengthHost();
    return _host;
}

const std::string& PasswordStrengthEndpoint::getPath() const
{
    static const std::string path = "passwords/strength";
    return path;
}

void PasswordStrengthEndpoint::endDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    if (key == "score")
        score = leadingInt(value);
}

bool PasswordStrengthEndpoint::isSuccessful() const { return getHTTPStatus() >= 200 && getHTTPStatus() <= 299; }

bool PasswordStrengthEndpoint::hasCredentials() const
{
    auto key = getHeaders().find("x-api-key");
    return key != getHeaders().end() && !key->second.empty();
}

boost::system::error_code PasswordStrengthEndpoint::getError() const
{
    if (isSuccessful())
        return boost::system::error_code();
    return boost::system::error_code(getHTTPStatus(), httpErrorCategory());
}

} // namespace VRN

#include "webservices/SearchEndpoints.h"

#include "VRN/StringUtils.h"

namespace VRN {

std::shared_ptr<UserSearchEndpoint> UserSearchEndpoint::_create(std::shared_ptr<OAuthGate> gate,
                                                                const std::string& name, const std::string& value,
                                                                int32_t extras)
{
    auto endpoint = std::make_shared<UserSearchEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->setParameter(name, value);
    std::vector<std::string> names;
    if (extras & ExtrasAvatar)
        names.push_back("avatar");
    std::string joined;
    for (const auto& extra : names)
        joined += (joined.empty() ? "" : ",") + extra;
    if (!joined.empty())
        endpoint->setParameter("extras", joined);
    return endpoint;
}

std::shared_ptr<UserSearchEndpoint> UserSearchEndpoint::createForEmail(std::shared_ptr<OAuthGate> gate,
                                                                       const std::string& email, int32_t extras)
{
    return _create(std::move(gate), "email", email, extras);
}

std::shared_ptr<UserSearchEndpoint> UserSearchEndpoint::createForLogin(std::shared_ptr<OAuthGate> gate,
                                                                       const std::string& login, int32_t extras)
{
    return _create(std::move(gate), "login", login, extras);
}

const std::string& UserSearchEndpoint::getPath() const
{
    static const std::string path = "main/v1/users";
    return path;
}

std::shared_ptr<VRNUser> UserSearchEndpoint::getUser() const { return _users.size() == 1 ? _users.front() : nullptr; }

void UserSearchEndpoint::onBeginDecodingKey(const std::string& key, const std::string& parentKey)
{
    if (!_user && key.empty() && parentKey == "users")
        _user = std::make_shared<VRNUser>(0, std::string());
}

void UserSearchEndpoint::onEndDecodingKey(const std::string& key, const std::string& parentKey,
                                          const std::string& value)
{
    if (!_user)
        return;
    if (key.empty() && parentKey == "users") {
        _user->publicInformation = std::move(_public);
        _public.reset();
        _users.push_back(std::move(_user));
        _user.reset();
    } else if (key == "avatar") {
        VRNUser::applyAvatar(value, _public);
    } else {
        _user->decodeUserKey(key, value);
    }
}

std::shared_ptr<LastOpponentsEndpoint> LastOpponentsEndpoint::create(std::shared_ptr<OAuthGate> gate,
                                                                     OAuthGate::ResolutionMode mode,
                                                                     const std::string& suffix, int32_t stateCode)
{
    static const char* const kStates[] = {"reserved", "ended", "disconnected", "proposed", "scheduled"};
    auto endpoint = std::make_shared<LastOpponentsEndpoint>(std::move(gate), mode);
    endpoint->_path = "main/v1/user/me/lastopponents";
    if (!suffix.empty())
        endpoint->_path += "/" + suffix;
    if (stateCode >= 1 && stateCode <= 5)
        endpoint->setParameter("status", kStates[stateCode - 1]);
    return endpoint;
}

void LastOpponentsEndpoint::onBeginDecodingKey(const std::string& key, const std::string& parentKey)
{
    if (!_opponent && key.empty() && parentKey == "opponents")
        _opponent = std::make_shared<VRNIdentity>(0, std::string());
}

void LastOpponentsEndpoint::onEndDecodingKey(const std::string& key, const std::string& parentKey,
                                             const std::string& value)
{
    if (!_opponent)
        return;
    if (key.empty() && parentKey == "opponents") {
        _opponents.push_back(std::move(_opponent));
        _opponent.reset();
    } else if (key == "id") {
        _opponent->id = StringUtils::toInt(value);
    } else if (key == "login_name") {
        _opponent->loginName = value;
    } else if (key == "avatar" && !value.empty()) {
        // An identity has no avatar: the value is only checked.
        std::shared_ptr<VRNUser::PublicInformation> ignored;
        VRNUser::applyAvatar(value, ignored);
    }
}

} // namespace VRN

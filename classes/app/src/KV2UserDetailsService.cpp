#include "kvapp/KV2UserDetailsService.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/Authentication.h"

#include <set>

namespace kvapp {

namespace {

int32_t extrasFor(const std::vector<std::string>& sections)
{
    int32_t extras = VRN::UserExtrasNone;
    for (const std::string& s : sections) {
        if (s == "partners")
            extras |= VRN::UserExtrasPartners;
        else if (s == "boardgames")
            extras |= VRN::UserExtrasBoardGames;
        else if (s == "onlinegames")
            extras |= VRN::UserExtrasOnlineGames;
    }
    return extras;
}

gx::extension::UserDetails toDetails(const VRN::VRNUser& user)
{
    gx::extension::UserDetails details;
    details.userId = user.id;
    details.loginName = user.loginName;
    if (user.publicInformation)
        details.picture = user.publicInformation->avatar;
    for (const auto& game : user.onlineGames)
        if (game)
            details.onlineGames.push_back(
                {game->game, game->variant, game->nbGames, game->karma, game->rankScore, game->rank});
    return details;
}

using Running = std::set<std::shared_ptr<VRN::UserDetailsEndpoint>>;

// Cancelling silences the endpoint and lets it go.
class EndpointRequest : public gx::extension::RemoteRequest {
public:
    EndpointRequest(std::weak_ptr<VRN::UserDetailsEndpoint> endpoint, std::shared_ptr<Running> running)
        : _endpoint(std::move(endpoint)), _running(std::move(running))
    {}
    void cancel() override
    {
        if (auto endpoint = _endpoint.lock()) {
            endpoint->cancel();
            _running->erase(endpoint);
        }
    }

private:
    std::weak_ptr<VRN::UserDetailsEndpoint> _endpoint;
    std::shared_ptr<Running> _running;
};

} // namespace

std::shared_ptr<gx::extension::RemoteRequest>
KV2UserDetailsService::requestUser(int32_t userId, const std::vector<std::string>& sections, Completion completion)
{
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    if (!gate) {
        gx::extension::UserDetailsResult result;
        result.errorMessage = "no account gate";
        if (completion)
            completion(result);
        return nullptr;
    }
    auto endpoint = VRN::UserDetailsEndpoint::createForUser(gate, VRN::OAuthGate::Silent, userId, extrasFor(sections));
    // The running set keeps each endpoint alive until it answers or is cancelled.
    _running->insert(endpoint);
    std::weak_ptr<VRN::UserDetailsEndpoint> weak = endpoint;
    auto running = _running;
    endpoint->execute([weak, running, completion](VRN::WebService*, const boost::system::error_code& error) {
        auto endpoint = weak.lock();
        if (!endpoint)
            return;
        running->erase(endpoint);
        gx::extension::UserDetailsResult result;
        std::shared_ptr<VRN::VRNUser> user = endpoint->getUser();
        result.ok = !error && endpoint->isSuccessful() && user;
        if (user)
            result.user = toDetails(*user);
        result.errorMessage = error ? error.message() : "";
        result.errorText = endpoint->getErrorText();
        if (completion)
            completion(result);
    });
    return std::make_shared<EndpointRequest>(weak, running);
}

} // namespace kvapp

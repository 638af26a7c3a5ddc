#include "kvapp/OnlineAuthorizationWatcher.h"

#include "groundfloor/FrameworkConstants.h"
#include "webservices/Authentication.h"
#include "webservices/OAuthGate.h"

#include "VRN/NotificationCenter.h"

namespace kvapp {

namespace {
bool holdsPrivateToken()
{
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    return gate && gate->hasTokenForScope(VRN::OAuthToken::Private);
}
} // namespace

OnlineAuthorizationWatcher::OnlineAuthorizationWatcher() : _authorized(holdsPrivateToken())
{
    VRN::NotificationCenter::getInstance().addObserver(this, "TokensDidChangeNotification",
                                                       &OnlineAuthorizationWatcher::_onTokensDidChange, nullptr,
                                                       kObserverPriority);
}

OnlineAuthorizationWatcher::~OnlineAuthorizationWatcher()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

void OnlineAuthorizationWatcher::_onTokensDidChange(const VRN::Notification& notification)
{
    const auto* change = dynamic_cast<const VRN::TokensDidChangeNotification*>(&notification);
    if (!change || !change->changed)
        return;
    const bool authorized = holdsPrivateToken();
    if (authorized == _authorized)
        return;
    _authorized = authorized;
    namespace names = gx::extension::constants;
    VRN::NotificationCenter::getInstance().postNotification(authorized ? names::ApplicationDidGainOnlineAuthorization
                                                                       : names::ApplicationDidLoseOnlineAuthorization);
}

} // namespace kvapp

#include "kvapp/KV2Authentication.h"

#include "kvapp/ApplicationBase.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "analytics/Tracker.h"

#include "webservices/OAuthGate.h"
#include "webservices/VRNWebService.h"
#include "webservices/WebService.h"

#include "VRN/Logging.h"

#include <cstdlib>
#include <system_error>

namespace kvapp {

std::string KV2AccountSettings::getVrnLogin() const { return _settings.getStringForKey("VRNlogin", ""); }
void KV2AccountSettings::setVrnLogin(const std::string& login) { _settings.setStringForKey("VRNlogin", login); }
int32_t KV2AccountSettings::getVrnId() const { return _settings.getVrnId(); }
void KV2AccountSettings::setVrnId(int32_t id) { _settings.setVrnId(id); }

int64_t KV2AccountSettings::getSessionId() const
{
    const std::string text = _settings.getStringForKey("sessionId", "");
    char* end = nullptr;
    const long long id = std::strtoll(text.c_str(), &end, 10);
    // Anything but a whole number reads as no session.
    return !text.empty() && end && *end == '\0' ? int64_t(id) : 0;
}

void KV2AccountSettings::setSessionId(int64_t id)
{
    _settings.setStringForKey("sessionId", id ? std::to_string(id) : std::string());
}

void KV2AccountSettings::setUserSkippedAskEmailPanel(int64_t date)
{
    _settings.setLongLongForKey("userSkippedAskEmailPanel_LastDialogDate", date);
}

std::string KV2AccountSettings::getVersionOverride() const { return _settings.getStringForKey("version", ""); }

void KV2AuthenticationServices::createSession(const authentication::SessionRequest& request,
                                              SessionCompletion completion)
{
    auto* app = VRN::ApplicationBase::sharedApplication();
    if (!app) {
        if (completion)
            completion(std::make_error_code(std::errc::not_supported), nullptr);
        return;
    }
    gx::extension::UISession::create(
        app->createAsyncClient(), request.login, request.accessToken, request.sessionId, request.device,
        [completion](const std::error_code& error, const std::shared_ptr<gx::extension::UISession>& session) {
            if (completion)
                completion(error, session);
        },
        {request.userAgent, request.fullUserAgent});
}

namespace {
std::shared_ptr<gx::extension::UISession> uiSession(const std::shared_ptr<authentication::OnlineSession>& session)
{
    return std::dynamic_pointer_cast<gx::extension::UISession>(session);
}
} // namespace

void KV2AuthenticationServices::installSessionHandlers(const std::shared_ptr<authentication::OnlineSession>& session)
{
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (auto ui = uiSession(session); manager && ui)
        manager->registerSessionHandlers(*ui);
}

void KV2AuthenticationServices::removeSessionHandlers(const std::shared_ptr<authentication::OnlineSession>& session)
{
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (auto ui = uiSession(session); manager && ui)
        manager->unregisterSessionHandlers(*ui);
}

void KV2AuthenticationServices::sessionDidChange(const std::shared_ptr<authentication::OnlineSession>& session)
{
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->sessionDidChange(uiSession(session));
}

std::shared_ptr<authentication::SignInFlow> KV2AuthenticationServices::createSignInFlow(const std::string&,
                                                                                        VRN::OAuthGate::ResolutionMode,
                                                                                        TokenCompletion completion)
{
    // Without sign-in panels the flow ends at once, without a token.
    BOOST_LOG_TRIVIAL(info) << "KV2AuthenticationServices - no sign-in panels in this build";
    if (completion)
        completion(nullptr);
    return nullptr;
}

std::shared_ptr<authentication::MessageBox>
KV2AuthenticationServices::showMessageBox(const authentication::MessageBoxRequest& request, std::function<void()>)
{
    BOOST_LOG_TRIVIAL(warning) << "KV2AuthenticationServices - dialog " << request.titleKey << " / "
                               << (request.error ? request.error.message() : request.textKey);
    return nullptr;
}

void KV2AuthenticationServices::setAnalyticsPlayer(const std::string& userId, int16_t karma, int16_t eloRating)
{
    auto& header = Tracking::Tracker::getInstance().header;
    header.get<Tracking::Header::user_id_field>() = userId;
    header.get<Tracking::Header::karma_field>() = karma;
    header.get<Tracking::Header::elo_rating_field>() = eloRating;
}

std::unique_ptr<VRN::GetAppLatestVersionWebService> KV2AuthenticationServices::createLatestVersionRequest()
{
    auto* app = VRN::ApplicationBase::sharedApplication();
    if (!app)
        return nullptr;
    return VRN::GetAppLatestVersionWebService::create(app->getProductIdentifier(), getApplicationVersion(), "linux",
                                                      "steam");
}

void installAuthentication(VRN::ApplicationBaseSettings& settings, const std::string& writableFolder,
                           const std::string& userAgent)
{
    authentication::AuthenticationManager::install(
        std::make_shared<KV2AuthenticationServices>(), std::make_shared<KV2AccountSettings>(settings),
        std::make_shared<VRN::OAuthTokenFile>(writableFolder + "AuthTokens"));
    authentication::AuthenticationManager::setUserAgent(userAgent, userAgent);
    if (auto gate = authentication::AuthenticationManager::getOAuthGate())
        gate->credentialsProvider = VRN::OAuthGate::settingsCredentials();
}

} // namespace kvapp

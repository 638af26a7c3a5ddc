#include "kvapp/KV2Authentication.h"

#include "kvapp/ApplicationBase.h"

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

void KV2AuthenticationServices::createSession(const authentication::SessionRequest&, SessionCompletion completion)
{
    BOOST_LOG_TRIVIAL(info) << "KV2AuthenticationServices - no online session in this build";
    if (completion)
        completion(std::make_error_code(std::errc::not_supported), nullptr);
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
    // No version service: the check goes on with what the program knows.
    return nullptr;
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

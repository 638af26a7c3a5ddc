#include "kvapp/KV2Authentication.h"

#include "kvapp/ApplicationBase.h"

#include "groundfloor/MessageBoxController.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "analytics/AnalyticsSettings.h"
#include "analytics/Tracker.h"

#include "webservices/OAuthGate.h"
#include "webservices/SSOPartner.h"
#include "webservices/WebServiceSettings.h"
#include "webservices/VRNWebService.h"
#include "webservices/WebService.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXStringPool.h"
#include "gx/GXWrittenFiles.h"

#include "VRN/ErrorMessages.h"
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

std::shared_ptr<authentication::SignInFlow>
KV2AuthenticationServices::createSignInFlow(const std::string& signupPath, VRN::OAuthGate::ResolutionMode mode,
                                            TokenCompletion completion)
{
    if (_signInFlow)
        return _signInFlow(signupPath, mode == VRN::OAuthGate::Interactive, std::move(completion));
    // Without sign-in panels the flow ends at once, without a token.
    BOOST_LOG_TRIVIAL(info) << "KV2AuthenticationServices - no sign-in panels in this build";
    if (completion)
        completion(nullptr);
    return nullptr;
}

namespace {
class ShownMessageBox : public authentication::MessageBox {
public:
    explicit ShownMessageBox(gx::GXObjectPtr<gx::extension::MessageBoxController> box) : _box(std::move(box)) {}
    void close() override
    {
        *_closedByCode = true;
        _box->_hide(gx::extension::MessageBoxController::OK);
    }
    std::shared_ptr<bool> closedByCode() const { return _closedByCode; }

private:
    gx::GXObjectPtr<gx::extension::MessageBoxController> _box;
    std::shared_ptr<bool> _closedByCode = std::make_shared<bool>(false);
};

std::string localized(const std::string& key)
{
    gx::GXStringPool* pool = gx::GXStringPool::sharedInstance();
    return pool ? pool->stdStringForKey(key, key) : key;
}

std::string messageText(const authentication::MessageBoxRequest& request)
{
    if (request.error)
        return VRN::localizedErrorMessage(request.error);
    std::string text = localized(request.textKey);
    for (std::size_t i = 0; i < request.textArguments.size(); ++i) {
        const std::string marker = "%" + std::to_string(i + 1) + "%";
        if (const std::size_t at = text.find(marker); at != std::string::npos)
            text.replace(at, marker.size(), request.textArguments[i]);
    }
    return text;
}

void answerUnshownBox(std::function<void()> onButton)
{
    if (!onButton)
        return;
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater(std::move(onButton));
    else
        onButton();
}

} // namespace

std::shared_ptr<authentication::MessageBox>
KV2AuthenticationServices::showMessageBox(const authentication::MessageBoxRequest& request,
                                          std::function<void()> onButton)
{
    const bool scene = gx::GXDirector::hasSharedInstance() && gx::GXDirector::sharedDirector()->getRunningScene();
    auto box = scene ? gx::extension::MessageBoxController::create(
                           localized(request.titleKey), messageText(request),
                           localized(request.buttonKey.empty() ? std::string("MessageBox_OK") : request.buttonKey))
                     : nullptr;
    if (!box) {
        BOOST_LOG_TRIVIAL(warning) << "KV2AuthenticationServices - dialog " << request.titleKey << " / "
                                   << (request.error ? request.error.message() : request.textKey);
        // Nobody can press the button of a box that is not shown: it is
        // answered with its one choice, as a press would be, after this call.
        answerUnshownBox(std::move(onButton));
        return nullptr;
    }
    auto shown = std::make_shared<ShownMessageBox>(box);
    box->showInRunningScene(
        [closedByCode = shown->closedByCode(), onButton](gx::extension::MessageBoxController*,
                                                         gx::extension::MessageBoxController::UserChoice) {
            if (!*closedByCode && onButton)
                onButton();
        },
        false);
    if (request.aboveEverything)
        box->bringToFront();
    return shown;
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

namespace {
// The store's client as the settings describe it: running only with an
// identity ("steamId", decimal) and a ticket ("steamTicket", hexadecimal).
class SettingsStoreClient : public VRN::StoreClient {
public:
    explicit SettingsStoreClient(VRN::ApplicationBaseSettings& settings)
    {
        _steamId = std::strtoull(settings.getStringForKey("steamId", "").c_str(), nullptr, 10);
        const std::string hex = settings.getStringForKey("steamTicket", "");
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            _ticket.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    bool isRunning() const override { return _steamId != 0 && !_ticket.empty(); }
    bool hasUserInterface() const override { return isRunning(); }
    bool hasFriendsInterface() const override { return isRunning(); }
    uint64_t getSteamId() const override { return _steamId; }
    uint32_t getAuthSessionTicket(std::vector<uint8_t>& ticket) override
    {
        ticket = _ticket;
        return isRunning() ? 1 : 0;
    }

private:
    uint64_t _steamId = 0;
    std::vector<uint8_t> _ticket;
};

const int32_t kStoreApplicationId = 1;
} // namespace

// The optional services (status page, analytics) are turned off by an empty value.
void applyWebServiceSettings(VRN::ApplicationBaseSettings& settings)
{
    struct Entry {
        const char* key;
        void (*apply)(const std::string&);
        bool optional;
    };
    const Entry entries[] = {{"accountApiHost", VRN::WebServiceSettings::setApiHost, false},
                             {"siteApiBase", VRN::WebServiceSettings::setSiteApiBase, false},
                             {"passwordStrengthHost", VRN::WebServiceSettings::setPasswordStrengthHost, false},
                             {"statusPageHost", VRN::WebServiceSettings::setStatusPageHost, true},
                             {"statusTestHost", VRN::WebServiceSettings::setStatusTestHost, true},
                             {"analyticsHost", VRN::AnalyticsSettings::setHost, true},
                             {"oauthClientId", VRN::WebServiceSettings::setOAuthClientId, false},
                             {"oauthClientSecret", VRN::WebServiceSettings::setOAuthClientSecret, false},
                             {"passwordStrengthApiKey", VRN::WebServiceSettings::setPasswordStrengthApiKey, false}};
    for (const Entry& entry : entries) {
        const std::string value = settings.getStringForKey(entry.key, "");
        if (!value.empty() || (entry.optional && settings.hasEntry(entry.key)))
            entry.apply(value);
    }
}

void installStorePartner(VRN::ApplicationBaseSettings& settings)
{
    if (VRN::SSOPartner::hasPartnerWithCode("12"))
        return;
    auto partner =
        std::make_unique<VRN::SteamSSOPartner>(kStoreApplicationId, std::make_shared<SettingsStoreClient>(settings));
    partner->authenticateSilently();
    VRN::SSOPartner::registerPartner(std::move(partner));
}

namespace {
const char* const kTokenFileName = "AuthTokens";
} // namespace

void registerAuthenticationFiles()
{
    gx::WrittenFiles::registerFiles("OAuthTokenFile", {{kTokenFileName, VRN::OAuthTokenFile::kMaxFileBytes}});
}

void installAuthentication(VRN::ApplicationBaseSettings& settings, const std::string& writableFolder,
                           const std::string& userAgent, SignInFlowFactory signInFlow)
{
    applyWebServiceSettings(settings);
    registerAuthenticationFiles();
    authentication::AuthenticationManager::install(
        std::make_shared<KV2AuthenticationServices>(std::move(signInFlow)),
        std::make_shared<KV2AccountSettings>(settings),
        std::make_shared<VRN::OAuthTokenFile>(writableFolder + kTokenFileName));
    authentication::AuthenticationManager::setUserAgent(userAgent, userAgent);
    if (auto gate = authentication::AuthenticationManager::getOAuthGate())
        gate->credentialsProvider = VRN::OAuthGate::settingsCredentials();
}

} // namespace kvapp

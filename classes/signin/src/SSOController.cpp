#include "kvsignin/SSOController.h"

#include "kvsignin/EditLoginPanel.h"
#include "kvsignin/EmailPanel.h"
#include "kvsignin/LoginPanel.h"
#include "kvsignin/PasswordPanel.h"
#include "kvsignin/PlatformUserIdChooserPanel.h"
#include "kvsignin/SSOAccountsPanel.h"
#include "kvsignin/SignInPanels.h"

#include "kvapp/ApplicationBase.h"

#include "groundfloor/MessageBoxController.h"

#include "analytics/StatsTracker.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/Download.h"
#include "webservices/OAuthTokenWebService.h"
#include "webservices/SSOPartner.h"
#include "webservices/SearchEndpoints.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXScene.h"
#include "gx/GXTransition.h"

#include "VRN/Logging.h"
#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"
#include "SignInKeys.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>

namespace gx {
namespace extension {

namespace {
const float kFadeTime = 0.25f;
const int kSkipDays = 7;
const int kControllerZOrder = 1000;

VRN::ApplicationBaseSettings* settings() { return VRN::ApplicationBaseSettings::sharedSettings(); }

// No account is named with control characters: such a name from the service is not one to keep.
bool hasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

uint64_t makeSigninSessionId()
{
    const uint64_t seconds = uint64_t(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::random_device device;
    const uint64_t high = (uint64_t(device()) | (seconds >> 32)) & 0xffffffffu;
    return (high << 32) | (seconds & 0xffffffffu);
}

int64_t localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SSOController::dayStamp(local);
}

GXScene* sceneForPanels()
{
    if (!GXDirector::hasSharedInstance())
        return nullptr;
    GXScene* scene = GXDirector::sharedDirector()->getRunningScene();
    if (auto* transition = dynamic_cast<GXTransitionScene*>(scene))
        return transition->inScene();
    return scene;
}
} // namespace

std::function<int64_t()> SSOController::today = localToday;

int64_t SSOController::dayStamp(const std::tm& localTime)
{
    return int64_t(localTime.tm_year) * 365 + localTime.tm_yday;
}

SSOController::SSOController(std::string signupPath)
    : fSigninSessionId(makeSigninSessionId()), fSignupPath(std::move(signupPath))
{}

SSOController::~SSOController()
{
    _cancelWebServices();
    removeKeypadDelegate();
    fPanel = nullptr;
    sso::releaseNodes({panelHost, titleLabel, cancelButton});
}

void SSOController::create(GXObjectPtr<SSOController>& slot, const std::string& signupPath, Completion completion,
                           bool interactive)
{
    auto controller = GXObjectPtr<SSOController>::adopt(new SSOController(signupPath));
    slot = controller;
    controller->load("SSOController");
    controller->start(std::move(completion), interactive);
}

void SSOController::createForAccounts(GXObjectPtr<SSOController>& slot, Completion completion,
                                      SignedOutCallback signedOutCallback)
{
    auto controller = GXObjectPtr<SSOController>::adopt(new SSOController("not_available"));
    slot = controller;
    controller->load("SSOController");
    controller->fCompletion = std::move(completion);
    controller->fSignedOutCallback = std::move(signedOutCallback);
    if (VRN::hasInternetConnection())
        controller->_installAccountsPanel();
    else
        controller->_installNoInternetPanel();
}

void SSOController::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("panelHost", &panelHost);
    members->addMember("titleLabel", &titleLabel);
    members->addMember("cancelButton", &cancelButton);
    bindings.getSelectorResolver()->addSelector("_onCancelClicked",
                                                gxcontrol_selector(SSOController::_onCancelClicked));
}

std::string SSOController::getPartnerLabel(const std::string& partnerName)
{
    return sso::localized("PartnerLabel" + partnerName);
}

// ------------------------------------------------------------------ start

void SSOController::start(Completion completion, bool interactive)
{
    fCompletion = std::move(completion);
    fSilent = !interactive;
    if (!VRN::hasInternetConnection()) {
        if (fSilent)
            _hideAuthenticated();
        else
            _installNoInternetPanel();
        return;
    }
    PanelObserver observer;
    if (!fSilent) {
        auto box = MessageBoxController::create(
            sso::localized("SSOController_Title"),
            VRN::StringUtils::format(sso::localized("SigninInProgressPanel_LabelFormat").c_str(), fLogin),
            sso::localized("MessageBox_Cancel"));
        if (box) {
            auto sentinel = sharedSentinel();
            box->showInRunningScene(
                [sentinel](MessageBoxController*, MessageBoxController::UserChoice choice) {
                    auto* self = static_cast<SSOController*>(sentinel->object);
                    if (choice != MessageBoxController::CANCEL || !self)
                        return;
                    self->_cancelWebServices();
                    self->fCompletion = nullptr;
                    self->_hideAuthenticated();
                },
                false);
            auto closed = std::make_shared<bool>(false);
            observer = [box, closed](SSOController*) {
                if (*closed)
                    return;
                *closed = true;
                box->_hide(MessageBoxController::OK);
            };
        }
    }
    _launchSSO(std::move(observer));
}

void SSOController::cancel()
{
    _cancelWebServices();
    fCompletion = nullptr;
    _hideAuthenticated();
}

bool SSOController::isDangling() const { return fShown && _rootNode && !_rootNode->getParent(); }

std::shared_ptr<VRN::OAuthToken> SSOController::detachIfDangling()
{
    if (!isDangling())
        return nullptr;
    GXObjectPtr<SSOController> keep(this);
    if (auto completion = fCompletion)
        completion(this, fToken);
    fSignedOutCallback = nullptr;
    fCompletion = nullptr;
    fShown = false;
    return std::move(fToken);
}

bool SSOController::keyPressed(GXKeyCode keyCode)
{
    if (keyCode != kBackKey)
        return false;
    _setPanel(nullptr);
    _hideAuthenticated();
    return true;
}

void SSOController::_onCancelClicked(GXObject*, unsigned int)
{
    _setPanel(nullptr);
    _hideAuthenticated();
}

void SSOController::_launchSSO(PanelObserver observer)
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _launchSSO";
    fPanelObserver = std::move(observer);
    const bool autolog = settings() ? settings()->getBoolForKey("shouldAutologWithPartner", true) : true;
    BOOST_LOG_TRIVIAL(debug) << "SSO - _launchSSO > shouldAutologWithPartner:" << (autolog ? 1 : 0);
    if (autolog)
        _getUserInfoSSOPartners();
    else if (fSilent)
        _hideAuthenticated();
    else
        _installAlreadyPlayPanel();
}

// ------------------------------------------------------------------ partners

void SSOController::_getUserInfoSSOPartners()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _getUserInfoSSOPartners";
    _cancelWebServices();
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    if (!fSilent)
        for (const auto& partner : partners)
            if (partner->hasPlatformUserIdChoice()) {
                _installPlatformUserIdChooserPanel(partner.get());
                return;
            }
    fPendingPartnerLogins = 0;
    fPartnerLoginStarted = false;
    fPartner = nullptr;
    for (const auto& partner : partners) {
        if (!partner->isAuthenticated())
            continue;
        BOOST_LOG_TRIVIAL(debug) << "SSO - _getUserInfoSSOPartners > searching for partner "
                                 << partner->getPartnerName();
        if (partner->getPartnerUserId().empty())
            continue;
        ++fPendingPartnerLogins;
        if (!fPartnerLoginStarted) {
            fPartnerLoginStarted = true;
            fPartner = partner.get();
            _loginWithSSOPartner();
        }
    }
    if (fPendingPartnerLogins > 0)
        return;
    BOOST_LOG_TRIVIAL(debug) << "SSO - _getUserInfoSSOPartners > not searching for partner";
    if (fSilent)
        _hideAuthenticated();
    else
        _installAlreadyPlayPanel();
}

void SSOController::_loginWithSSOPartner()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _loginWithSSOPartner";
    _cancelWebServices();
    GXObjectPtr<SSOController> self(this);
    std::string clientId, clientSecret;
    auto gate = sso::gate();
    const bool hadCredentials = gate && gate->getCredentials(clientId, clientSecret);
    fPartner->runLoginWebService(
        clientId, clientSecret, [self, hadCredentials](std::shared_ptr<VRN::WebService> service) {
            if (!service)
                return;
            self->fLoginWebService = service;
            service->execute([self, hadCredentials](VRN::WebService* answered, const boost::system::error_code& error) {
                sso::postRetained(self.get(), [self, answered, hadCredentials, error] {
                    self->_onPartnerLogin(answered, hadCredentials, error);
                });
            });
        });
}

void SSOController::_onPartnerLogin(VRN::WebService* service, bool hadCredentials,
                                    const boost::system::error_code& error)
{
    // The service may have been cancelled and dropped meanwhile.
    auto held = fLoginWebService;
    if (!held || held.get() != service)
        return;
    const bool succeeded = !error && service->isSuccessful();
    --fPendingPartnerLogins;
    auto* tokenService = dynamic_cast<VRN::OAuthTokenWebService*>(service);
    if (tokenService && hadCredentials && succeeded) {
        BOOST_LOG_TRIVIAL(debug) << "SSO - fOAuthTokenWebService response (succedded)";
        auto token = tokenService->getToken();
        if (token && token->hasScope(VRN::OAuthToken::Private)) {
            fToken = token;
            if (auto gate = sso::gate())
                gate->addToken(token, true);
            BOOST_LOG_TRIVIAL(debug) << "SSO - fOAuthTokenWebService - Private Token found - Login Succesful";
            _saveInSettings();
            _userLoggedInVRNServer();
        } else if (fPendingPartnerLogins <= 0) {
            fSilent ? _hideAuthenticated() : _installAlreadyPlayPanel();
        }
    } else if (fSilent) {
        if (fPendingPartnerLogins <= 0)
            _hideAuthenticated();
    } else {
        const std::string description = tokenService ? tokenService->getErrorDescription() : std::string();
        const std::string code = tokenService ? tokenService->getErrorText() : std::string();
        BOOST_LOG_TRIVIAL(error) << "SSO - [" << description << " - Error " << code << "]";
        if (error)
            BOOST_LOG_TRIVIAL(error) << "SSO - partner login transfer: " << error.message();
        _installLoginFailurePanel(error, description);
    }
    fLoginWebService.reset();
}

// A request that got no answer was refused by nobody: the player hears why it went unanswered.
void SSOController::_installLoginFailurePanel(const boost::system::error_code& error, const std::string& description)
{
    auto hide = [this] { _hideAuthenticated(); };
    if (error == VRN::makeErrorCode(VRN::DownloadError::SecureConnectionFailed))
        _installMessagePanel("SecureConnectionError_Title", sso::localized("SecureConnectionError_Message"), hide);
    else if (VRN::isServiceUnreachable(error))
        _installMessagePanel("AccountServiceUnreachable_Title", sso::localized("SignIn_ServiceUnreachable_Message"),
                             hide);
    else
        _installMessagePanel("LoginError_Title",
                             VRN::StringUtils::format(sso::localized("LoginError_MessageFormat").c_str(), description),
                             hide);
}

// ------------------------------------------------------------------ login and password

void SSOController::_onPasswordSignIn(const std::shared_ptr<VRN::OAuthToken>& token)
{
    fToken = token;
    if (!token) {
        BOOST_LOG_TRIVIAL(error) << "SSO - _installPasswordPanel - Failed to checkUserCredentials (login / password)";
        _installLoginPanel();
        return;
    }
    if (auto gate = sso::gate())
        gate->addToken(token, true);
    _saveInSettings();
    _userLoggedInVRNServer();
    _finishSSO();
}

void SSOController::_onFoundEmailSignIn(const std::string& login, int32_t id,
                                        const std::shared_ptr<VRN::OAuthToken>& token)
{
    fLogin = login;
    fUserId = id;
    fToken = token;
    if (!token) {
        BOOST_LOG_TRIVIAL(error) << "SSO - _installFoundEmailPanel - Failed to checkUserCredentials (login / password)";
        _installWelcomePanel();
        return;
    }
    if (auto gate = sso::gate())
        gate->addToken(token, true);
    _userLoggedInVRNServer();
    _saveInSettings();
}

// ------------------------------------------------------------------ sign-up

void SSOController::_createAccount(const std::string& email, bool newsletter, const std::string& password)
{
    fEmail = email;
    fNewsletter = newsletter;
    fPassword = password;
    _searchEmail(false, false, newsletter);
}

// One e-mail search for the three places that need one: the welcome
// panel, the e-mail conflict of a sign-up and the ask-e-mail panel.
void SSOController::_searchEmail(bool afterConflict, bool askPanel, bool newsletter)
{
    GXObjectPtr<SSOController> self(this);
    fUserSearchEndpoint = VRN::UserSearchEndpoint::createForEmail(sso::gate(), fEmail, 0);
    fUserSearchEndpoint->execute([self, afterConflict, askPanel, newsletter](VRN::WebService* service,
                                                                             const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        sso::postRetained(self.get(), [self, afterConflict, askPanel, newsletter, failed = failed, failure = failure] {
            self->_onEmailSearched(afterConflict, askPanel, newsletter, failed, failure);
        });
    });
}

void SSOController::_onEmailSearched(bool afterConflict, bool askPanel, bool newsletter, bool failed,
                                     const std::string& failure)
{
    auto search = std::move(fUserSearchEndpoint);
    if (!search)
        return;
    if (failed) {
        BOOST_LOG_TRIVIAL(error) << (askPanel ? "SSO - UserSearchEndpoint - " : "UserSearchEndpoint - ") << failure;
        askPanel ? _finishSSO() : _hideAuthenticated();
        return;
    }
    const auto& users = search->getUsers();
    if (users.size() > 1) {
        BOOST_LOG_TRIVIAL(error) << "SSO - " << users.size() << " users retrieved for email: [email]";
        askPanel ? _finishSSO() : _hideAuthenticated();
    } else if (users.size() == 1 && askPanel) {
        BOOST_LOG_TRIVIAL(warning) << "SSO - _installAskEmailPanel > email already used";
        _installAccountsShouldMergePanel();
    } else if (users.size() == 1) {
        fUserPasswordEndpoint = VRN::UserPasswordEndpoint::create(sso::gate(), users.front()->id);
        fUserPasswordEndpoint->execute(nullptr);
        _installFoundEmailPanel(users.front()->loginName, users.front()->id);
    } else if (askPanel) {
        BOOST_LOG_TRIVIAL(debug) << "SSO - _installAskEmailPanel > updating email of user";
        GXObjectPtr<SSOController> self(this);
        fUserUpdateEndpoint = VRN::UserUpdateEndpoint::create(sso::gate(), VRN::OAuthGate::Silent);
        fUserUpdateEndpoint->email = fEmail;
        fUserUpdateEndpoint->newsletter = newsletter;
        fUserUpdateEndpoint->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
            const auto [updateFailed, updateFailure] = sso::outcome(service, error);
            sso::postRetained(self.get(), [self, updateFailed = updateFailed, updateFailure = updateFailure] {
                if (updateFailed)
                    BOOST_LOG_TRIVIAL(error) << "SSO - UserUpdateEndpoint - " << updateFailure;
                self->fUserUpdateEndpoint.reset();
                self->_finishSSO();
            });
        });
    } else if (afterConflict) {
        BOOST_LOG_TRIVIAL(error)
            << "Received API_ERR_EMAIL_CONFLICT but UserSearchEndpoint doesn't retrieve user for email [email]";
        _hideAuthenticated();
    } else {
        BOOST_LOG_TRIVIAL(debug) << "SSO - _installEditLoginPanel";
        _cancelWebServices();
        _installEditLoginPanel();
    }
}

void SSOController::_signup()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _signup";
    _logCachedData();
    _cancelWebServices();
    _installSigninInProgressPanel();
    fUserSignUpEndpoint = VRN::UserSignUpEndpoint::create(sso::gate(), fEmail, fPassword);
    fUserSignUpEndpoint->loginName = fLogin;
    fUserSignUpEndpoint->newsletter = fNewsletter;
    fUserSignUpEndpoint->language = sso::localized("RulesLanguage");
    GXObjectPtr<SSOController> self(this);
    fUserSignUpEndpoint->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        const int value = sso::errorValue(service, error);
        sso::postRetained(
            self.get(), [self, failed = failed, value, failure = failure] { self->_onSignUp(failed, value, failure); });
    });
}

void SSOController::_onSignUp(bool failed, int errorValue, const std::string& failure)
{
    auto signUp = std::move(fUserSignUpEndpoint);
    if (!signUp)
        return;
    if (!failed) {
        BOOST_LOG_TRIVIAL(debug) << "SSO - _signup - fUserSignUpEndpoint response (succedded)";
        fLogin = signUp->loginName;
        fUserId = signUp->accountId;
        VRN::StatsTracker::trackEvent(VRN::StatsEvents::CreatePellucornetAccount,
                                      {{VRN::StatsEvents::SigninSessionId, int64_t(fSigninSessionId)},
                                       {VRN::StatsEvents::IsEmailOptIn, fNewsletter},
                                       {VRN::StatsEvents::SignupPath, fSignupPath}});
        _installMessagePanel("AccountCreatedPanel_Title", sso::localized("AccountCreatedPanel_Message"), [this] {
            BOOST_LOG_TRIVIAL(debug) << "SSO - _signup - checkUserCredentials";
            auto gate = sso::gate();
            if (!gate)
                return _onCredentialsAfterSignUp(nullptr);
            GXObjectPtr<SSOController> self(this);
            gate->loginWithPassword(fLogin, fPassword, [self](std::shared_ptr<VRN::OAuthToken> token) {
                sso::postRetained(self.get(), [self, token] { self->_onCredentialsAfterSignUp(token); });
            });
        });
    } else if (errorValue == 12) {
        BOOST_LOG_TRIVIAL(warning) << "SSO - fUserSignUpEndpoint response (failed: API_ERR_PARTNER_LINK_CONFLICT)";
        if (!fSilent)
            _installSigninInProgressPanel();
        _launchSSO(nullptr);
    } else if (errorValue == 11) {
        BOOST_LOG_TRIVIAL(warning) << "SSO - fUserSignUpEndpoint response (failed: API_ERR_EMAIL_CONFLICT)";
        // Without a partner the address the player typed is the one to look up.
        if (fPartner)
            fEmail = fPartner->getPartnerLinkId();
        _searchEmail(true, false, fNewsletter);
    } else {
        BOOST_LOG_TRIVIAL(error) << "SSO - UserSignUpEndpoint - " << failure;
        _hideAuthenticated();
    }
}

void SSOController::_onCredentialsAfterSignUp(const std::shared_ptr<VRN::OAuthToken>& token)
{
    fToken = token;
    if (token) {
        if (auto gate = sso::gate())
            gate->addToken(token, true);
        _saveInSettings();
    } else {
        BOOST_LOG_TRIVIAL(error) << "SSO - _signup - Failed to checkUserCredentials after account creation";
    }
    // The password has done its work: it is not kept any longer than needed.
    fPassword.clear();
    _setPanel(nullptr);
    _hideAuthenticated();
}

// ------------------------------------------------------------------ signed in

void SSOController::_saveInSettings()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _saveInSettings";
    _logCachedData();
    if (auto* store = settings()) {
        store->setStringForKey("VRNlogin", fLogin);
        store->setVrnId(fUserId);
        store->flush();
    }
    if (GXFileUtils* files = GXFileUtils::sharedFileUtils())
        files->flushVFS();
}

void SSOController::_userLoggedInVRNServer()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _userLoggedInVRNServer";
    _logCachedData();
    _cancelWebServices();
    BOOST_LOG_TRIVIAL(debug) << "SSO - _userLoggedInVRNServer - Retrieve logged user details";
    GXObjectPtr<SSOController> self(this);
    fUserDetailsEndpoint = VRN::UserDetailsEndpoint::createForMe(sso::gate(), VRN::OAuthGate::Silent, 0);
    fUserDetailsEndpoint->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        sso::postRetained(self.get(),
                          [self, failed = failed, failure = failure] { self->_onUserDetails(failed, failure); });
    });
}

void SSOController::_onUserDetails(bool failed, const std::string& failure)
{
    auto details = std::move(fUserDetailsEndpoint);
    if (!details)
        return;
    auto user = failed ? nullptr : details->getUser();
    if (user && hasControlCharacter(user->loginName)) {
        BOOST_LOG_TRIVIAL(error) << "SSO - the account service named the account with control characters: refused";
        user = nullptr;
    }
    if (!user) {
        BOOST_LOG_TRIVIAL(error) << "SSO - _getUserInfoSSOPartners - UserDetailsEndpoint - " << failure;
        _finishSSO();
        return;
    }
    fLogin = user->loginName;
    fUserId = user->id;
    _saveInSettings();
    if (auto* store = settings())
        store->setBoolForKey("coppaFlag", user->privateInformation && user->privateInformation->coppa);
    const bool validEmail = user->publicInformation && user->publicInformation->emailValid;
    const bool skipped = _skippedEmailRecently();
    BOOST_LOG_TRIVIAL(debug) << "SSO - _userLoggedInVRNServer - validEmail:" << (validEmail ? 1 : 0)
                             << " alreadySkipped:" << (skipped ? 1 : 0);
    if (validEmail || skipped || fSilent)
        _finishSSO();
    else
        _installAskEmailPanel();
}

bool SSOController::_skippedEmailRecently() const
{
    const long long stored =
        settings() ? settings()->getLongLongForKey("userSkippedAskEmailPanel_LastDialogDate", 0) : 0;
    return stored != 0 && today() < stored + kSkipDays;
}

void SSOController::_finishSSO()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _finishSSO";
    if (!fCompletion)
        return;
    _setPanel(nullptr);
    _hideAuthenticated();
}

// ------------------------------------------------------------------ hiding and signing out

void SSOController::_fadeOutThen(std::function<void()> finalPart)
{
    GXObjectPtr<SSOController> self(this);
    if (_rootNode && _rootNode->isRunning() && _rootNode->getParent()) {
        _rootNode->stopAllActions();
        _rootNode->runAction(GXSequence::createWithTwoActions(
            GXFadeOut::create(kFadeTime), GXCallLambda::create([self, finalPart] { finalPart(); })));
    } else {
        finalPart();
    }
}

void SSOController::_hideAuthenticated()
{
    removeKeypadDelegate();
    GXObjectPtr<SSOController> self(this);
    if (!_rootNode) {
        BOOST_LOG_TRIVIAL(warning) << "SSO - _hideAuthenticated even though there is no root node. Probably already "
                                      "hidden.";
        return;
    }
    if (auto observer = fPanelObserver)
        observer(this);
    _fadeOutThen([this] { _finalHide(); });
}

void SSOController::_finalHide()
{
    GXObjectPtr<SSOController> self(this);
    if (_rootNode)
        _rootNode->removeFromParentAndCleanup(true);
    if (auto completion = fCompletion) {
        fCompletion = nullptr;
        completion(this, fToken);
    }
    fSignedOutCallback = nullptr;
    fCompletion = nullptr;
    fShown = false;
    fToken.reset();
}

void SSOController::_clearSettings()
{
    removeKeypadDelegate();
    BOOST_LOG_TRIVIAL(debug) << "SSO - _clearSettings";
    if (auto* store = settings()) {
        store->setStringForKey("VRNlogin", "");
        store->setVrnId(0);
        store->setStringForKey("sessionId", "");
        store->setBoolForKey("shouldAutologWithPartner", false);
        store->setLongLongForKey("userSkippedAskEmailPanel_LastDialogDate", 0);
        store->flush();
    }
    if (auto gate = sso::gate())
        gate->removeTokensForScopes({VRN::OAuthToken::Private});
    // A root outside any scene cannot fade: the sign-out ends at once, so the callback still comes.
    _fadeOutThen([this] {
        GXObjectPtr<SSOController> self(this);
        if (_rootNode)
            _rootNode->removeFromParentAndCleanup(true);
        if (auto signedOut = fSignedOutCallback)
            signedOut(this);
        fSignedOutCallback = nullptr;
        fCompletion = nullptr;
        fShown = false;
        fToken.reset();
    });
}

// ------------------------------------------------------------------ panels

void SSOController::_setPanel(SSOPanel* panel)
{
    if (panel == fPanel.get())
        return;
    if (fPanel) {
        fPanel->removeKeypadDelegate();
        if (GXNode* root = fPanel->getRootNode())
            root->removeFromParentAndCleanup(true);
        fPanel->panelDidHide();
    }
    fPanel = GXObjectPtr<SSOPanel>(panel);
    if (!panel)
        return;
    sso::setText(titleLabel, panel->getTitle());
    sso::setVisible(cancelButton, panel->isCancellable());
    if (panelHost && panel->getRootNode())
        panelHost->addChild(panel->getRootNode());
    panel->addKeypadDelegate();
    panel->panelDidShow();
    if (auto observer = fPanelObserver)
        observer(this);
    if (fShown || !_rootNode)
        return;
    fShown = true;
    _rootNode->stopAllActions();
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(_rootNode))
        rgba->setOpacity(255);
    if (GXScene* scene = sceneForPanels())
        scene->addChild(_rootNode, kControllerZOrder);
    // Registered before the panel's own delegate would be offered the key after it: re-register the panel.
    addKeypadDelegate();
    panel->removeKeypadDelegate();
    panel->addKeypadDelegate();
}

void SSOController::_post(const std::string& step, std::function<GXObjectPtr<SSOPanel>()> makePanel)
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - " << step;
    sso::postRetained(this, [this, makePanel] {
        GXObjectPtr<SSOPanel> panel = makePanel();
        _setPanel(panel.get());
    });
}

void SSOController::_installAlreadyPlayPanel()
{
    _post("_installAlreadyPlayPanel", [this] {
        auto panel = AlreadyPlayedPanel::create();
        panel->fOnYes = [this](AlreadyPlayedPanel*) { _installLoginPanel(); };
        panel->fOnNo = [this](AlreadyPlayedPanel*) { _installWelcomePanel(); };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installLoginPanel()
{
    _post("_installLoginPanel", [this] {
        auto panel = LoginPanel::create();
        panel->fOnUserFound = [this](LoginPanel*, const std::string& login, int32_t id) {
            fLogin = login;
            fUserId = id;
            fPartner = nullptr;
            _logCachedData();
            _installPasswordPanel();
        };
        panel->fOnCancel = [this](LoginPanel*, const std::string&, int32_t) { _installAlreadyPlayPanel(); };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installPasswordPanel()
{
    _post("_installPasswordPanel", [this] {
        auto panel = PasswordPanel::create(PasswordPanelModePassword, fLogin, fUserId);
        panel->fOnSignedIn = [this](PasswordPanel*, std::shared_ptr<VRN::OAuthToken> token) {
            _onPasswordSignIn(token);
        };
        panel->fOnCancel = [this](PasswordPanel*, std::shared_ptr<VRN::OAuthToken>) { _installLoginPanel(); };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installWelcomePanel()
{
    _cancelWebServices();
    _post("_installWelcomePanel", [this] {
        auto panel = EmailPanel::create(EmailPanelModeWelcome);
        panel->fOnConfirm = [this](EmailPanel* emailPanel, const std::string& email, const std::string& password) {
            _createAccount(email, emailPanel->fNewsletter, password);
        };
        panel->fOnCancel = [this](EmailPanel*) { _installAlreadyPlayPanel(); };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installFoundEmailPanel(const std::string& login, int32_t id)
{
    _post("_installFoundEmailPanel", [this, login, id] {
        auto panel = PasswordPanel::create(PasswordPanelModeFoundEmail, login, id);
        panel->fOnSignedIn = [this, login, id](PasswordPanel*, std::shared_ptr<VRN::OAuthToken> token) {
            _onFoundEmailSignIn(login, id, token);
        };
        panel->fOnCancel = [this](PasswordPanel*, std::shared_ptr<VRN::OAuthToken>) { _installWelcomePanel(); };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installEditLoginPanel()
{
    _cancelWebServices();
    const std::size_t at = fEmail.find('@');
    const std::string proposal = at == std::string::npos ? std::string() : fEmail.substr(0, at);
    _post("_installEditLoginPanel", [this, proposal] {
        auto panel = EditLoginPanel::create(proposal);
        panel->fOnDone = [this](EditLoginPanel*, const std::string& login) {
            fLogin = login;
            _signup();
        };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installAskEmailPanel()
{
    _cancelWebServices();
    _post("_installAskEmailPanel", [this] {
        auto panel = EmailPanel::create(EmailPanelModeAsk);
        panel->fOnCancel = [this](EmailPanel*) {
            BOOST_LOG_TRIVIAL(debug) << "SSO - _installAskEmailPanel > Cancel";
            fEmail.clear();
            if (auto* store = settings())
                store->setLongLongForKey("userSkippedAskEmailPanel_LastDialogDate", today());
            _finishSSO();
        };
        panel->fOnConfirm = [this](EmailPanel* emailPanel, const std::string& email, const std::string&) {
            fEmail = email;
            BOOST_LOG_TRIVIAL(debug) << "SSO - _installAskEmailPanel > looking for account with same email";
            _searchEmail(false, true, emailPanel->fNewsletter);
        };
        panel->fOnPartner = [](EmailPanel* emailPanel, VRN::SSOPartner* partner) {
            BOOST_LOG_TRIVIAL(debug) << "SSO - _installAskEmailPanel > partner:" << partner->getPartnerName();
            GXObjectPtr<EmailPanel> kept(emailPanel);
            partner->callCompletion([kept, partner] { kept->setEmail(partner->getPartnerLinkId()); });
        };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installMessagePanel(const std::string& titleKey, const std::string& message,
                                         std::function<void()> onClose)
{
    _post("_installMessagePanel " + titleKey, [titleKey, message, onClose] {
        auto panel = SimpleMessagePanel::create(sso::localized(titleKey), message, sso::localized("MessageBox_OK"));
        panel->fOnClose = [onClose](SimpleMessagePanel*) { onClose(); };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

void SSOController::_installAccountsShouldMergePanel()
{
    _installMessagePanel("AccountsShouldMergePanel_Title", sso::localized("AccountsShouldMergePanel_Message"),
                         [this] { _installAskEmailPanel(); });
}

void SSOController::_installSigninInProgressPanel()
{
    _post("_installSigninInProgressPanel",
          [this] { return GXObjectPtr<SSOPanel>(SigninInProgressPanel::create(fLogin).get()); });
}

void SSOController::_installNoInternetPanel()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _installNoInternetPanel";
    sso::postRetained(this, [this] {
        _setPanel(nullptr);
        _hideAuthenticated();
    });
}

void SSOController::_installAccountsPanel()
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - _installAccountsPanel";
    auto gate = sso::gate();
    if (!gate)
        return _clearSettings();
    GXObjectPtr<SSOController> self(this);
    gate->retrieveTokenForScope(
        VRN::OAuthToken::Private, VRN::OAuthGate::Silent, [self](std::shared_ptr<VRN::OAuthToken> token) {
            if (!token)
                return self->_clearSettings();
            auto panel = SSOAccountsPanel::create();
            SSOController* controller = self.get();
            panel->fCloseCallback = [controller](SSOAccountsPanel*) {
                controller->_setPanel(nullptr);
                controller->_hideAuthenticated();
            };
            panel->fSignOutCallback = [controller](SSOAccountsPanel*) {
                controller->_setPanel(nullptr);
                controller->_clearSettings();
            };
            panel->fGiveEmailCallback = [controller](SSOAccountsPanel*) { controller->_installAskEmailPanel(); };
            panel->fChoosePlatformUserIdCallback = [controller](int index) {
                controller->_installLatePlatformUserIdChooserPanel(index);
            };
            self->_setPanel(panel.get());
        });
}

void SSOController::_installPlatformUserIdChooserPanel(VRN::SSOPartner* partner) { _installChooser(partner, false); }

void SSOController::_installLatePlatformUserIdChooserPanel(int index)
{
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    if (index >= 0 && std::size_t(index) < partners.size())
        _installChooser(partners[std::size_t(index)].get(), true);
}

void SSOController::_installChooser(VRN::SSOPartner* partner, bool late)
{
    const std::string step = late ? "_installLatePlatformUserIdChooserPanel " : "_installPlatformUserIdChooserPanel ";
    _post(step + partner->getPartnerName(), [this, partner, late] {
        auto panel = PlatformUserIdChooserPanel::create(partner->getPlatformUserIds());
        panel->fChosenCallback = [this, partner, late](PlatformUserIdChooserPanel*, const std::string& id) {
            partner->setPlatformUserId(id);
            late ? _installAccountsPanel() : _getUserInfoSSOPartners();
        };
        panel->fCancelCallback = [this, late](PlatformUserIdChooserPanel*) {
            late ? _installAccountsPanel() : _hideAuthenticated();
        };
        return GXObjectPtr<SSOPanel>(panel.get());
    });
}

// ------------------------------------------------------------------ requests and log

void SSOController::_cancelWebServices()
{
    auto drop = [](auto& service) {
        if (service) {
            service->cancel();
            service.reset();
        }
    };
    drop(fLoginWebService);
    drop(fUserDetailsEndpoint);
    drop(fUserUpdateEndpoint);
    drop(fUserSearchEndpoint);
    drop(fUserPasswordEndpoint);
    drop(fUserSignUpEndpoint);
}

void SSOController::_logCachedData()
{
    std::ostringstream line;
    line << "SSO - Cached data - login: " << (fLogin.empty() ? std::string("??") : fLogin) << " - id: " << fUserId;
    if (fPartner)
        line << " - [partner:" << fPartner->getPartnerName() << "]";
    if (!fEmail.empty())
        line << " - [email]";
    if (fToken)
        line << " - [token]";
    if (!fPassword.empty())
        line << " - [password]";
    BOOST_LOG_TRIVIAL(debug) << line.str();
}

} // namespace extension
} // namespace gx

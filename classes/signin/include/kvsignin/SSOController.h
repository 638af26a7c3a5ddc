#pragma once
// The sign-in controller: runs the whole sign-in and sign-up flow of the
// player's online account as a host of one panel at a time (layout
// "SSOController": "panelHost", "titleLabel", "cancelButton"), over the
// running scene, and hands the private-scope token back through its
// completion.
//
// Contract:
// - create(slot, signupPath, completion, interactive) loads the layout and
//   starts a sign-in; createForAccounts(slot, completion, signedOut) opens
//   the account settings of a signed-in player.
// - The completion runs at most once, with the token the flow got (empty
//   when none): after the fade-out of the hide, or from detachIfDangling.
//   cancel, the progress box's Cancel and a sign-out drop it uncalled; a
//   sign-out calls the signed-out callback instead.
// - Web-service answers are handed to the main thread before any field,
//   setting or node is touched; panels are built on a later turn of the
//   main loop, never inside an answer.
// - A partner sign-in the service refused shows "LoginError_Title" with the
//   service's reason; one that got no answer says why instead: the secure
//   connection failed ("SecureConnectionError_Title"), or the service cannot
//   be reached ("AccountServiceUnreachable_Title").
// - Passwords, tokens and e-mail addresses never reach the log.
// - User defaults: "VRNlogin", "vrnId", "sessionId",
//   "shouldAutologWithPartner", "userSkippedAskEmailPanel_LastDialogDate",
//   "coppaFlag". A declined e-mail question is asked again 7 day stamps
//   later (dayStamp; today() is a seam for tests).
// - Main thread only.
#include "kvsignin/SSOPanel.h"

#include <boost/system/error_code.hpp>

#include "webservices/OAuthGate.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace VRN {
class SSOPartner;
class WebService;
class UserDetailsEndpoint;
class UserUpdateEndpoint;
class UserSearchEndpoint;
class UserPasswordEndpoint;
class UserSignUpEndpoint;
} // namespace VRN

namespace gx {
namespace extension {

class MessageBoxController;

class SSOController : public NodeController, public GXKeypadDelegate {
public:
    using Completion = std::function<void(SSOController*, std::shared_ptr<VRN::OAuthToken>)>;
    using SignedOutCallback = std::function<void(SSOController*)>;
    using PanelObserver = std::function<void(SSOController*)>;

    static void create(GXObjectPtr<SSOController>& slot, const std::string& signupPath, Completion completion,
                       bool interactive);
    static void createForAccounts(GXObjectPtr<SSOController>& slot, Completion completion,
                                  SignedOutCallback signedOutCallback);
    ~SSOController() override;

    void start(Completion completion, bool interactive);
    void cancel();
    bool isDangling() const;
    std::shared_ptr<VRN::OAuthToken> detachIfDangling();
    void _clearSettings();
    static std::string getPartnerLabel(const std::string& partnerName);
    bool keyPressed(GXKeyCode keyCode) override;
    void _onCancelClicked(GXObject* sender = nullptr, unsigned int event = 0);

    // The day stamp of a local time: years since 1900 times 365 plus the day of the year.
    static int64_t dayStamp(const std::tm& localTime);
    // Today's stamp; tests replace the clock.
    static std::function<int64_t()> today;

    const GXObjectPtr<SSOPanel>& getPanel() const { return fPanel; }
    bool isShown() const { return fShown; }
    uint64_t getSigninSessionId() const { return fSigninSessionId; }

    GXObjectPtr<SSOPanel> fPanel;

protected:
    explicit SSOController(std::string signupPath);
    void _fillBindings(GXBBindings& bindings) override;

private:
    void _launchSSO(PanelObserver observer);
    void _getUserInfoSSOPartners();
    void _loginWithSSOPartner();
    void _onPartnerLogin(VRN::WebService* service, bool hadCredentials, const boost::system::error_code& error);
    void _installLoginFailurePanel(const boost::system::error_code& error, const std::string& description);
    void _onPasswordSignIn(const std::shared_ptr<VRN::OAuthToken>& token);
    void _onFoundEmailSignIn(const std::string& login, int32_t id, const std::shared_ptr<VRN::OAuthToken>& token);
    void _createAccount(const std::string& email, bool newsletter, const std::string& password);
    void _searchEmail(bool afterConflict, bool askPanel, bool newsletter);
    void _onEmailSearched(bool afterConflict, bool askPanel, bool newsletter, bool failed, const std::string& failure);
    void _onSignUp(bool failed, int errorValue, const std::string& failure);
    void _onCredentialsAfterSignUp(const std::shared_ptr<VRN::OAuthToken>& token);
    void _saveInSettings();
    void _userLoggedInVRNServer();
    void _onUserDetails(bool failed, const std::string& failure);
    void _finishSSO();
    void _hideAuthenticated();
    void _finalHide();
    void _fadeOutThen(std::function<void()> finalPart);
    void _signup();
    void _installAlreadyPlayPanel();
    void _installLoginPanel();
    void _installPasswordPanel();
    void _installWelcomePanel();
    void _installFoundEmailPanel(const std::string& login, int32_t id);
    void _installEditLoginPanel();
    void _installAskEmailPanel();
    void _installAccountsShouldMergePanel();
    void _installSigninInProgressPanel();
    void _installNoInternetPanel();
    void _installAccountsPanel();
    void _installPlatformUserIdChooserPanel(VRN::SSOPartner* partner);
    void _installLatePlatformUserIdChooserPanel(int index);
    void _installChooser(VRN::SSOPartner* partner, bool late);
    void _installMessagePanel(const std::string& titleKey, const std::string& message, std::function<void()> onClose);
    void _post(const std::string& step, std::function<GXObjectPtr<SSOPanel>()> makePanel);
    void _setPanel(SSOPanel* panel);
    void _cancelWebServices();
    void _logCachedData();
    bool _skippedEmailRecently() const;

    std::shared_ptr<VRN::WebService> fLoginWebService;
    std::shared_ptr<VRN::UserDetailsEndpoint> fUserDetailsEndpoint;
    std::shared_ptr<VRN::UserUpdateEndpoint> fUserUpdateEndpoint;
    std::shared_ptr<VRN::UserSearchEndpoint> fUserSearchEndpoint;
    std::shared_ptr<VRN::UserPasswordEndpoint> fUserPasswordEndpoint;
    std::shared_ptr<VRN::UserSignUpEndpoint> fUserSignUpEndpoint;
    int32_t fPendingPartnerLogins = 0;
    bool fPartnerLoginStarted = false;
    GXNode* panelHost = nullptr;
    GXNode* titleLabel = nullptr;
    GXNode* cancelButton = nullptr;
    bool fShown = false;
    bool fSilent = false;
    std::string fLogin;
    std::string fEmail;
    int32_t fUserId = 0;
    VRN::SSOPartner* fPartner = nullptr;
    std::shared_ptr<VRN::OAuthToken> fToken;
    bool fNewsletter = true;
    std::string fPassword;
    Completion fCompletion;
    SignedOutCallback fSignedOutCallback;
    PanelObserver fPanelObserver;
    uint64_t fSigninSessionId = 0;
    std::string fSignupPath;
};

} // namespace extension
} // namespace gx

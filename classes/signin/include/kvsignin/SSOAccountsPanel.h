#pragma once
// The linked-accounts panel: the account settings of the signed-in player
// (layout "SSOAccountsPanel"): login, "# <id>", the validated e-mail, the
// child-protection notice, sign-out, password, profile, e-mail and support
// buttons, and one row per sign-on partner (two in the layout) to link,
// unlink or log in with it.
//
// Contract:
// - Loading asks the account service for the user details with the partner
//   links; a newer request cancels the pending ones (the profile page's
//   token request excepted). Until they come, the login, number and e-mail
//   texts are empty.
// - A details request the service refuses (HTTP 401/403: the token is no
//   longer accepted) calls fSignOutCallback; a transport or server failure
//   is logged and keeps the account.
// - A partner's row shows what the account holds for it: linked to this
//   machine's identity (its user name, a check, unlink), to another one (a
//   warning), or not linked (link). Where the platform's permission 1001 is
//   not granted, or the partner first needs an identity chosen, the label
//   gives way to a message: with a rationale to give, why (and the repair or
//   the link button), else the way to the settings (and the settings
//   button). A partner not signed in offers only its login, when it can
//   have one. The first unlinked partner offered a plain link ends the
//   refresh: the rows after it stay empty.
// - A link refused because the partner identity belongs to another account
//   (API012) shows a box naming that account's login; other failures are
//   logged only.
// - Pages open in the system browser, https only; the profile address
//   carries the token and is never logged.
// - The developer text starts with the application's store id (setting
//   "storeAppId", "non apple app id" when unset), " - " and the version;
//   with the setting empty, with the version alone.
// - A touch that begins on the short developer text opens the long one
//   (with the push device token) in a text box that keeps the keyboard;
//   when the box loses it, the box hides and the short text shows again.
// - Enter closes the panel (fCloseCallback). Main thread only.
#include "kvsignin/SSOPanel.h"

#include "groundfloor/GXMultilineTextBox.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace VRN {
class UserDetailsEndpoint;
class UserPasswordEndpoint;
class UserPartnerEndpoint;
class VRNUser;
class SSOPartner;
} // namespace VRN

namespace gx {
namespace extension {

class SSOAccountsPanel : public SSOPanel, public GXMultilineTextBoxDelegate {
public:
    static constexpr int kRows = 2;
    using Row = std::array<GXNode*, kRows>;

    static GXObjectPtr<SSOAccountsPanel> create();
    ~SSOAccountsPanel() override;

    bool keyEnterClicked() override;
    void textBoxDidEndEditing(GXMultilineTextBox*) override;
    void _onOKButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onLogoutButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onGetMyPasswordButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onEditAccountButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onSetEmailButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onSupportButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onLinkPartner1Clicked(GXObject* = nullptr, unsigned int = 0) { _linkPartner(0); }
    void _onLinkPartner2Clicked(GXObject* = nullptr, unsigned int = 0) { _linkPartner(1); }
    void _onUnlinkPartner1Clicked(GXObject* = nullptr, unsigned int = 0) { _unlinkPartner(0); }
    void _onUnlinkPartner2Clicked(GXObject* = nullptr, unsigned int = 0) { _unlinkPartner(1); }
    void _onLoginPartner1Clicked(GXObject* = nullptr, unsigned int = 0) { _loginPartner(0); }
    void _onLoginPartner2Clicked(GXObject* = nullptr, unsigned int = 0) { _loginPartner(1); }
    void _doNothing(GXObject* = nullptr, unsigned int = 0) {}
    int32_t getUserId() const { return fUserId; }
    GXNode* getLoginNameLabel() const { return vrnLoginName; }
    bool isRequesting() const { return fUserDetailsEndpoint || fPasswordEndpoint || fPartnerEndpoint; }

    std::function<void(SSOAccountsPanel*)> fCloseCallback;
    std::function<void(SSOAccountsPanel*)> fSignOutCallback;
    std::function<void(SSOAccountsPanel*)> fGiveEmailCallback;
    std::function<void(int)> fChoosePlatformUserIdCallback;

protected:
    SSOAccountsPanel();
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _close();
    void _cancelWebServices();
    void _resetDisplay();
    void _requestUserDetails();
    void _onUserDetails(bool failed, bool refused, const std::string& failure);
    void _refreshPartners(const VRN::VRNUser& user);
    bool _refreshPartnerRow(VRN::SSOPartner& partner, int row, const VRN::VRNUser& user);
    void _linkPartner(int index);
    void _unlinkPartner(int index);
    void _runPartnerRequest(int index, bool link);
    void _onPartnerRequest(int index, bool link, bool failed, int errorValue, const std::string& conflictLogin,
                           const std::string& failure);
    void _loginPartner(int index);
    void _sendPassword();
    void _editAccount();
    std::string _debugText(bool withToken) const;
    void _watchDebugTextTouch();
    void _showLongDebugText();

    std::shared_ptr<VRN::UserDetailsEndpoint> fUserDetailsEndpoint;
    std::shared_ptr<VRN::UserPasswordEndpoint> fPasswordEndpoint;
    std::shared_ptr<VRN::UserPartnerEndpoint> fPartnerEndpoint;
    GXNode* vrnLoginName = nullptr;
    GXNode* vrnId = nullptr;
    GXNode* vrnEmail = nullptr;
    GXNode* debugInfosLabel = nullptr;
    GXNode* coppaLabel = nullptr;
    GXNode* debugInfosTextBoxContainer = nullptr;
    GXNode* debugInfosTextBox = nullptr;
    GXNode* logoutButton = nullptr;
    GXNode* getMyPasswordButton = nullptr;
    GXNode* editMyProfileButton = nullptr;
    GXNode* updateMyEmailButton = nullptr;
    GXNode* supportButton = nullptr;
    Row fIcons{}, fLabels{}, fRationaleMessages{}, fSettingsMessages{}, fPartnerLogins{}, fChecks{}, fWarnings{},
        fLinkButtons{}, fUnlinkButtons{}, fRepairButtons{}, fSettingsButtons{}, fLoginButtons{};
    int32_t fUserId = 0;
};

} // namespace extension
} // namespace gx

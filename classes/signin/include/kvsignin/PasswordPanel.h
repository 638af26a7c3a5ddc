#pragma once
// The password panel (mode 0, layout "PasswordPanel") and the found-e-mail
// panel (mode 1, layout "FoundEmailPanel"): asks the password of a known
// account, checks it with the OAuth gate and reports the private-scope
// token; offers a password-reset e-mail after a refusal.
//
// Contract:
// - An empty password sends nothing. One the service refused shows
//   "invalidLabel" with "PasswordPanel_PasswordInvalid_Message" and the
//   forgot button; a check that got no answer from the service (no
//   transfer, a refused redirect, a server fault, no client credentials)
//   shows "SignIn_ServiceUnreachable_Message" there instead, without it.
// - Buttons are disabled while a check or reset runs and enabled again when
//   it answers or is cancelled by a newer one.
// - Back (key 5) calls fOnCancel with an empty token, even during a check.
// - Main thread only; the password is never logged.
#include "kvsignin/SSOPanel.h"

#include "onlineui/boxes/StdEditBoxController.h"

#include <functional>
#include <memory>
#include <string>

namespace VRN {
class OAuthToken;
class UserPasswordEndpoint;
} // namespace VRN

namespace gx {
namespace extension {

enum PasswordPanelMode : int32_t { PasswordPanelModePassword = 0, PasswordPanelModeFoundEmail = 1 };

class PasswordPanel : public SSOPanel, public GXEditBoxDelegate {
public:
    using Callback = std::function<void(PasswordPanel*, std::shared_ptr<VRN::OAuthToken>)>;
    static GXObjectPtr<PasswordPanel> create(PasswordPanelMode mode, const std::string& login, int32_t accountId);
    ~PasswordPanel() override;

    void setPasswordText(const std::string& text);
    void checkUserCredentials(GXObject* sender = nullptr, unsigned int event = 0);
    void _inputCancelled(GXObject* sender = nullptr, unsigned int event = 0);
    void _resetPassword(GXObject* sender = nullptr, unsigned int event = 0);
    // Return confirms; a click elsewhere or Tab only leaves the field.
    void editBoxReturnPressed(GXEditBox* box) override
    {
        if (box && box->endedByReturnKey())
            checkUserCredentials();
    }
    bool keyPressed(GXKeyCode keyCode) override;
    PasswordPanelMode getMode() const { return fMode; }
    const std::string& getLogin() const { return fLogin; }
    int32_t getAccountId() const { return fAccountId; }

    Callback fOnSignedIn;
    Callback fOnCancel;

protected:
    PasswordPanel(PasswordPanelMode mode, const std::string& login, int32_t accountId);
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _cancelRequest();
    void _setButtonsEnabled(bool enabled);
    void _updateSpinner();
    void _onCredentialsChecked(const std::shared_ptr<VRN::OAuthToken>& token, bool unanswered);
    void _onPasswordReset(bool failed, const std::string& failure);
    std::string _password() const;

    int32_t fDisableCount = 0;
    bool fCheckingCredentials = false;
    std::shared_ptr<VRN::UserPasswordEndpoint> fRequest;
    PasswordPanelMode fMode;
    std::string fLogin;
    int32_t fAccountId;
    GXNode* passwordEditBoxHost = nullptr;
    std::unique_ptr<StdEditBoxControllerHost> fEditBoxHost;
    GXNode* invalidLabel = nullptr;
    GXNode* emailSentLabel = nullptr;
    GXNode* forgotButton = nullptr;
    GXNode* yesButton = nullptr;
    GXNode* noButton = nullptr;
    GXNode* spinner = nullptr;
};

} // namespace extension
} // namespace gx

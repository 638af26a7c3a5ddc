/*
 * Checks a password for a known login and can ask for a password reset for the same account.
 * checkUserCredentials sends the password through the gate and _onCredentialsChecked either passes
 * the token to fOnSignedIn or explains the failure; _resetPassword runs a UserPasswordEndpoint
 * that ends in _onPasswordReset. Both paths post their answers back to the panel, and share the
 * spinner and the fDisableCount that governs the buttons. The mode picks the layout and the texts.
 */
#include "kvsignin/PasswordPanel.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/OAuthGate.h"
#include "webservices/WebService.h"

#include "VRN/Logging.h"
#include "SignInKeys.h"

namespace gx {
namespace extension {

namespace {
// The layout name also prefixes the text keys: PasswordPanelModeFoundEmail gives FoundEmailPanel,
// and so FoundEmailPanel_Title and FoundEmailPanel_Placeholder. For a value outside the two cases
// the result is null; create then loads no layout and the constructor sets no title.
const char* layoutFor(PasswordPanelMode mode)
{
    switch (mode) {
    case PasswordPanelModePassword:
        return "PasswordPanel";
    case PasswordPanelModeFoundEmail:
        return "FoundEmailPanel";
    }
    return nullptr;
}
} // namespace

GXObjectPtr<PasswordPanel> PasswordPanel::create(PasswordPanelMode mode, const std::string& login, int32_t accountId)
{
    auto panel = GXObjectPtr<PasswordPanel>::adopt(new PasswordPanel(mode, login, accountId));
    if (const char* layout = layoutFor(mode))
        panel->load(layout);
    return panel;
}

PasswordPanel::PasswordPanel(PasswordPanelMode mode, const std::string& login, int32_t accountId)
    : SSOPanel("PasswordPanel"), fMode(mode), fLogin(login), fAccountId(accountId)
{
    if (const char* layout = layoutFor(mode))
        fTitle = sso::localized(std::string(layout) + "_Title");
}

PasswordPanel::~PasswordPanel()
{
    _cancelRequest();
    fOnSignedIn = nullptr;
    fOnCancel = nullptr;
    sso::releaseNodes({invalidLabel, emailSentLabel, forgotButton, yesButton, noButton, spinner});
    fEditBoxHost.reset();
    sso::releaseNodes({passwordEditBoxHost});
}

void PasswordPanel::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("passwordEditBoxHost", &passwordEditBoxHost);
    members->addMember("invalidLabel", &invalidLabel);
    members->addMember("emailSentLabel", &emailSentLabel);
    members->addMember("forgotButton", &forgotButton);
    members->addMember("yesButton", &yesButton);
    members->addMember("noButton", &noButton);
    members->addMember("spinner", &spinner);
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onOKClicked", gxcontrol_selector(PasswordPanel::checkUserCredentials));
    selectors->addSelector("_onCancelClicked", gxcontrol_selector(PasswordPanel::_inputCancelled));
    selectors->addSelector("_onForgotClicked", gxcontrol_selector(PasswordPanel::_resetPassword));
}

void PasswordPanel::_didLoad()
{
    // A std::string must not be built from null, and create calls load only for a mode that
    // layoutFor can name.
    fEditBoxHost =
        sso::makeEditBox(passwordEditBoxHost, this, sso::localized(std::string(layoutFor(fMode)) + "_Placeholder"),
                         GXEditBox::kPasswordFlag);
    _updateSpinner();
}

std::string PasswordPanel::_password() const { return sso::editBoxText(fEditBoxHost); }

void PasswordPanel::setPasswordText(const std::string& text) { sso::setEditBoxText(fEditBoxHost, text); }

// Two kinds of work share the spinner: the password check is known by a flag, the reset by
// fRequest. Change either of them before calling this, as it reads both.
void PasswordPanel::_updateSpinner() { sso::setVisible(spinner, fCheckingCredentials || fRequest != nullptr); }

// The buttons respond while the count is 0 or more. A disable takes it from 0 to -1 and the
// matching enable brings it back, so a path that disables has to pair with one enable.
void PasswordPanel::_setButtonsEnabled(bool enabled)
{
    fDisableCount += enabled ? 1 : -1;
    for (GXNode* button : {yesButton, noButton, forgotButton})
        sso::setEnabled(button, fDisableCount >= 0);
}

// A reset cancelled here never answers, so its count comes back now.
void PasswordPanel::_cancelRequest()
{
    if (fRequest) {
        fRequest->cancel();
        fRequest.reset();
        _setButtonsEnabled(true);
    }
    _updateSpinner();
}

void PasswordPanel::checkUserCredentials(GXObject*, unsigned int)
{
    _cancelRequest();
    const std::string password = _password();
    auto gate = sso::gate();
    // Returning here, before the disable, leaves the count untouched: an empty password or a
    // missing gate just keeps the panel as it was.
    if (password.empty() || !gate)
        return;
    _setButtonsEnabled(false);
    fCheckingCredentials = true;
    _updateSpinner();
    BOOST_LOG_TRIVIAL(debug) << "SSO - PasswordPanel - checkUserCredentials";
    GXObjectPtr<PasswordPanel> self(this);
    gate->loginWithPassword(
        fLogin, password, [self](std::shared_ptr<VRN::OAuthToken> token, const boost::system::error_code& error) {
            // Sorts a missing token into two cases. An unreachable service or missing credentials
            // counts as unanswered, and another error as a refusal of the password. With a token
            // this is false whatever the error says.
            const bool unanswered = !token && (VRN::isServiceUnreachable(error) ||
                                               error == VRN::makeErrorCode(VRN::WebServiceError::MissingCredentials));
            sso::postRetained(self.get(),
                              [self, token, unanswered] { self->_onCredentialsChecked(token, unanswered); });
        });
}

void PasswordPanel::_onCredentialsChecked(const std::shared_ptr<VRN::OAuthToken>& token, bool unanswered)
{
    fCheckingCredentials = false;
    _updateSpinner();
    // Success does not give the count back, so the buttons stay disabled once the token is handed
    // over; the failure path below does give it back.
    if (token) {
        BOOST_LOG_TRIVIAL(debug) << "SSO - PasswordPanel - checkUserCredentials > succeeded";
        if (auto signedIn = fOnSignedIn)
            signedIn(this, token);
        return;
    }
    BOOST_LOG_TRIVIAL(debug) << "SSO - PasswordPanel - checkUserCredentials > failed"
                             << (unanswered ? " (the service was not reached)" : "");
    _setButtonsEnabled(true);
    // Only the service's own refusal says the password is wrong; a reset would not get through either.
    sso::setText(invalidLabel, sso::localized(unanswered ? "SignIn_ServiceUnreachable_Message"
                                                         : "PasswordPanel_PasswordInvalid_Message"));
    sso::setVisible(forgotButton, !unanswered);
    // Hides the notice of an earlier reset, so that it does not stand beside the new failure
    // message.
    sso::setVisible(emailSentLabel, false);
    sso::setVisible(invalidLabel, true);
}

void PasswordPanel::_resetPassword(GXObject*, unsigned int)
{
    _cancelRequest();
    _setButtonsEnabled(false);
    fRequest = VRN::UserPasswordEndpoint::create(sso::gate(), fAccountId);
    _updateSpinner();
    BOOST_LOG_TRIVIAL(debug) << "SSO - PasswordPanel - _resetPassword";
    GXObjectPtr<PasswordPanel> self(this);
    fRequest->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        sso::postRetained(self.get(),
                          [self, failed = failed, failure = failure] { self->_onPasswordReset(failed, failure); });
    });
}

// Pairs with the disable in _resetPassword. A failure is only logged: the labels and forgotButton
// stay as they were, so the reset can be asked for again.
void PasswordPanel::_onPasswordReset(bool failed, const std::string& failure)
{
    _setButtonsEnabled(true);
    if (!failed) {
        sso::setVisible(forgotButton, false);
        sso::setVisible(emailSentLabel, true);
        sso::setVisible(invalidLabel, false);
    } else {
        BOOST_LOG_TRIVIAL(error) << "SSO - _resetPassword - UserPasswordEndpoint - " << failure;
    }
    // Must come before _updateSpinner, which keeps the spinner visible as long as fRequest is set.
    fRequest.reset();
    _updateSpinner();
}

void PasswordPanel::_inputCancelled(GXObject*, unsigned int)
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - PasswordPanel - _inputCancelled";
    // Reports the cancel with a null token. The callback is copied to a local first, so it can
    // replace fOnCancel while it runs.
    if (auto cancel = fOnCancel)
        cancel(this, nullptr);
}

bool PasswordPanel::keyPressed(GXKeyCode keyCode)
{
    if (keyCode != kBackKey)
        return false;
    _inputCancelled();
    return true;
}

} // namespace extension
} // namespace gx

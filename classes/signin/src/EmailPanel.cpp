/*
 * Runs the e-mail form in two modes: one asks for an address and offers partner icons, the other
 * also takes a password and rates it. Each change of input leads to _updateValidity, which
 * rebuilds the bits of fValidity from the boxes, the privacy choice and the password's rating;
 * fOnConfirm runs only when all three bits are set. A password change cancels the pending rating
 * and requests a new one, whose answer is posted to the main thread. A confirmation given while
 * the rating is pending is remembered in fConfirmWhenRated and repeated once the rating allows it.
 */
#include "kvsignin/EmailPanel.h"

#include "groundfloor/MessageBoxController.h"

#include "gxext/controls/GXControlButton.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/SSOPartner.h"
#include "webservices/WebServiceSettings.h"

#include "gx/GXRGBAProtocol.h"
#include "gx/GXSpriteFrame.h"

#include "VRN/Logging.h"
#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"
#include "VRN/URL.h"
#include "SignInKeys.h"

#include <utility>

namespace gx {
namespace extension {

namespace {
struct ModeTexts {
    const char* layout;
    const char* title;
    const char* placeholder;
};

// Gives the layout and text keys of a mode, or null for a mode without any; the constructor and
// create then leave the title empty and load no layout. The entries are static, so the returned
// pointers stay valid.
const ModeTexts* textsFor(EmailPanelMode mode)
{
    static const ModeTexts ask{"AskEmailPanel", "AskEmailPanel_Title", "AskEmailPanel_Placeholder"};
    static const ModeTexts welcome{"WelcomePanel", "WelcomePanel_Title", "WelcomePanel_Placeholder"};
    switch (mode) {
    case EmailPanelModeAsk:
        return &ask;
    case EmailPanelModeWelcome:
        return &welcome;
    }
    return nullptr;
}

} // namespace

GXObjectPtr<EmailPanel> EmailPanel::create(EmailPanelMode mode)
{
    auto panel = GXObjectPtr<EmailPanel>::adopt(new EmailPanel(mode));
    if (const ModeTexts* texts = textsFor(mode))
        panel->load(texts->layout);
    return panel;
}

// The panel name is "EmailPanel" in both modes, although the layouts differ; only fMode tells them
// apart.
EmailPanel::EmailPanel(EmailPanelMode mode) : SSOPanel("EmailPanel"), fMode(mode)
{
    if (const ModeTexts* texts = textsFor(mode))
        fTitle = sso::localized(texts->title);
}

EmailPanel::~EmailPanel()
{
    _cancelPasswordStrength();
    fOnCancel = nullptr;
    fOnConfirm = nullptr;
    fOnPartner = nullptr;
    // These vectors hold references of their own to the partner nodes, besides the ones the
    // bindings retained and releaseNodes gives back.
    fPartnerIcons.clear();
    fPartnerLabels.clear();
    sso::releaseNodes({invalidEmailLabel, subMessageLabel, passwordStrengthLabel, spamBoxOff, spamBoxOn, privacyBoxOff,
                       privacyBoxOn, yesButton, noButton, spinner, partner_icon1, partner_icon2, partner_label1,
                       partner_label2});
    // The edit box controllers go before the host nodes they were built on, which are released
    // last.
    fEmailHost.reset();
    fPasswordHost.reset();
    sso::releaseNodes({emailEditBoxHost, passwordEditBoxHost});
}

void EmailPanel::_fillBindings(GXBBindings& bindings)
{
    // One table serves both layouts. A node that the loaded layout does not have is tolerated by
    // the sso helpers used on these members.
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, GXNode**> nodes[] = {{"emailEditBoxHost", &emailEditBoxHost},
                                                      {"passwordEditBoxHost", &passwordEditBoxHost},
                                                      {"invalidEmailLabel", &invalidEmailLabel},
                                                      {"subMessageLabel", &subMessageLabel},
                                                      {"passwordStrengthLabel", &passwordStrengthLabel},
                                                      {"spamBoxOff", &spamBoxOff},
                                                      {"spamBoxOn", &spamBoxOn},
                                                      {"privacyBoxOff", &privacyBoxOff},
                                                      {"privacyBoxOn", &privacyBoxOn},
                                                      {"yesButton", &yesButton},
                                                      {"noButton", &noButton},
                                                      {"spinner", &spinner},
                                                      {"partner_icon1", &partner_icon1},
                                                      {"partner_icon2", &partner_icon2},
                                                      {"partner_label1", &partner_label1},
                                                      {"partner_label2", &partner_label2}};
    for (const auto& [name, target] : nodes)
        members->addMember(name, target);
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onOKClicked", gxcontrol_selector(EmailPanel::_onOKClicked));
    selectors->addSelector("_onSpamBoxClicked", gxcontrol_selector(EmailPanel::_onSpamBoxClicked));
    selectors->addSelector("_onPrivacyBoxClicked", gxcontrol_selector(EmailPanel::_onPrivacyBoxClicked));
    selectors->addSelector("_onCancelClicked", gxcontrol_selector(EmailPanel::_onCancelClicked));
    selectors->addSelector("_onPartner1Clicked", gxcontrol_selector(EmailPanel::_onPartner1Clicked));
    selectors->addSelector("_onPartner2Clicked", gxcontrol_selector(EmailPanel::_onPartner2Clicked));
    selectors->addSelector("_onPartner3Clicked", gxcontrol_selector(EmailPanel::_onPartner3Clicked));
    selectors->addSelector("_openPrivacyPolicyLink", gxcontrol_selector(EmailPanel::_openPrivacyPolicyLink));
}

void EmailPanel::_didLoad()
{
    fPartnerIcons = {GXObjectPtr<GXNode>(partner_icon1), GXObjectPtr<GXNode>(partner_icon2)};
    fPartnerLabels = {GXObjectPtr<GXNode>(partner_label1), GXObjectPtr<GXNode>(partner_label2)};
    // The boxes must exist before _updateValidity reads them below. The lookup is not null here,
    // because create loads a layout only for a mode that has texts.
    fEmailHost = sso::makeEditBox(emailEditBoxHost, this, sso::localized(textsFor(fMode)->placeholder), kPlainInput);
    if (fMode == EmailPanelModeWelcome) {
        fPasswordHost = sso::makeEditBox(passwordEditBoxHost, this, sso::localized("PasswordPanel_Placeholder"),
                                         GXEditBox::kPasswordFlag);
        // Sets the first state of the rating label, the hint and the password bit, for an empty
        // box as well.
        _checkPasswordStrength();
    }
    sso::setVisible(spinner, false);
    _showBoxes();
    _updateValidity();
    if (fMode == EmailPanelModeAsk)
        _showPartnerIcons();
}

void EmailPanel::_showPartnerIcons()
{
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    // Icon i stands for registered partner i. An unlisted partner leaves its place unused instead
    // of moving the next one up, because _onPartner uses the same index: with partner 0 unlisted
    // and partner 1 listed, only the second icon shows, and index 1 still finds its partner.
    for (std::size_t i = 0; i < partners.size() && i < fPartnerIcons.size(); ++i) {
        if (!partners[i]->isListedInEmailPanel())
            continue;
        auto* icon = dynamic_cast<GXControlButton*>(fPartnerIcons[i].get());
        GXSpriteFrame* frame = GXSpriteFrame::spriteFrameWithName(partners[i]->getListIconName());
        if (icon && frame) {
            // The same frame is set for all four states, so the icon keeps its picture when
            // pressed or disabled.
            for (GXControlState state : {GXControlState::Normal, GXControlState::Highlighted, GXControlState::Disabled,
                                         GXControlState::Selected})
                icon->setBackgroundSpriteFrameForState(frame, state);
            icon->setVisible(true);
        }
    }
}

void EmailPanel::_showBoxes()
{
    sso::setVisible(spamBoxOff, !fNewsletter);
    sso::setVisible(spamBoxOn, fNewsletter);
    sso::setVisible(privacyBoxOff, !fPrivacyAccepted);
    sso::setVisible(privacyBoxOn, fPrivacyAccepted);
}

// Empty in the ask mode, where _didLoad creates no password box.
std::string EmailPanel::_password() const { return sso::editBoxText(fPasswordHost); }
std::string EmailPanel::_emailText() const { return sso::editBoxText(fEmailHost); }

void EmailPanel::setEmail(const std::string& email)
{
    fEmail = email;
    sso::setEditBoxText(fEmailHost, email);
    sso::setVisible(spinner, false);
    // Reads the address back from the box, so fEmail ends up as the box's text, and as empty when
    // there is no box yet. Call this after the layout has loaded.
    _updateValidity();
}

void EmailPanel::setPasswordText(const std::string& password)
{
    sso::setEditBoxText(fPasswordHost, password);
    _checkPasswordStrength();
}

void EmailPanel::_updateValidity()
{
    fEmail = _emailText();
    // Starts from zero on each call, so no bit outlives the input that earned it.
    fValidity = VRN::StringUtils::isValidEmail(fEmail) ? uint32_t(EmailValid) : 0u;
    // Without a password box the password bit is granted. In the welcome mode it needs the local
    // minimum length when no service key is set, else a rating above 0: 1 passes, while 0 and the
    // -1 of a pending or failed rating do not.
    if (fMode != EmailPanelModeWelcome)
        fValidity |= PasswordValid;
    else if (VRN::WebServiceSettings::passwordStrengthApiKey().empty())
        fValidity |= _password().size() >= kLocalMinimumLength ? uint32_t(PasswordValid) : 0u;
    else
        fValidity |= fPasswordStrength > 0 ? uint32_t(PasswordValid) : 0u;
    if (fPrivacyAccepted)
        fValidity |= PrivacyAccepted;
    sso::setEnabled(yesButton, fValidity == (EmailValid | PasswordValid | PrivacyAccepted));
    for (GXNode* node : {noButton, partner_icon1, partner_icon2, partner_label1, partner_label2})
        sso::setEnabled(node, true);
}

void EmailPanel::editBoxTextChanged(GXEditBox* editBox, const std::string&)
{
    // A change in the password box goes through the rating, which itself ends in _updateValidity,
    // so the branch can return early.
    EditBoxController* password = fPasswordHost ? fPasswordHost->getEditBoxController() : nullptr;
    if (password && editBox == password->getEditBox()) {
        _checkPasswordStrength();
        return;
    }
    _updateValidity();
    // Typing can only take the invalid hint away. It appears when editing of the address ends or
    // on a confirmation, so a half-typed address is not marked as wrong.
    if (fValidity & EmailValid)
        sso::setVisible(invalidEmailLabel, false);
}

void EmailPanel::editBoxReturnPressed(GXEditBox* editBox)
{
    if (!editBox)
        return;
    // The return key submits from either box, and does so even while yesButton is disabled; this
    // is how a confirmation can arrive during a pending rating. Editing that ends in another way
    // only checks the address, and an empty one gets no hint.
    if (editBox->endedByReturnKey()) {
        _onOKClicked();
        return;
    }
    EditBoxController* email = fEmailHost ? fEmailHost->getEditBoxController() : nullptr;
    if (email && editBox == email->getEditBox()) {
        const std::string text = _emailText();
        sso::setVisible(invalidEmailLabel, !text.empty() && !VRN::StringUtils::isValidEmail(text));
    }
}

bool EmailPanel::keyPressed(GXKeyCode keyCode)
{
    if (keyCode == kBackKey) {
        _onCancelClicked();
        return true;
    }
    // Other keys are not consumed; they only bring the validity up to date.
    _updateValidity();
    return false;
}

void EmailPanel::_onOKClicked(GXObject*, unsigned int)
{
    fEmail = _emailText();
    const bool emailValid = VRN::StringUtils::isValidEmail(fEmail);
    const std::string password = fMode == EmailPanelModeWelcome ? _password() : std::string();
    const bool passwordPresent = fMode != EmailPanelModeWelcome || !password.empty();
    sso::setVisible(subMessageLabel, false);
    sso::setVisible(invalidEmailLabel, false);
    // One hint at a time, the address first. A missing privacy consent shows no hint here; it only
    // holds back the confirmation.
    if (!emailValid)
        sso::setVisible(invalidEmailLabel, true);
    else if (!passwordPresent)
        sso::setVisible(subMessageLabel, true);
    _updateValidity();
    // Confirmed before the rating of the password came back: it goes on once the rating allows it.
    fConfirmWhenRated =
        fStrengthRequest && (fValidity | PasswordValid) == (EmailValid | PasswordValid | PrivacyAccepted);
    // With a valid address, privacy accepted and the rating pending, the password bit is missing:
    // nothing is called now, but fConfirmWhenRated is true. A rating of 2 then sets the bit and
    // _onPasswordStrength calls this method again; a rating of 0 drops the request to confirm.
    if (fValidity == (EmailValid | PasswordValid | PrivacyAccepted))
        if (auto confirm = fOnConfirm)
            confirm(this, fEmail, password);
}

void EmailPanel::_onSpamBoxClicked(GXObject*, unsigned int)
{
    fNewsletter = !fNewsletter;
    _showBoxes();
}

void EmailPanel::_onPrivacyBoxClicked(GXObject*, unsigned int)
{
    fPrivacyAccepted = !fPrivacyAccepted;
    _showBoxes();
    _updateValidity();
}

void EmailPanel::_onCancelClicked(GXObject*, unsigned int)
{
    if (auto cancel = fOnCancel)
        cancel(this);
}

// Ignores an index beyond the registered partners. The callback gets a plain pointer to a partner
// that the registry's list still owns.
void EmailPanel::_onPartner(int index)
{
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    if (index < 0 || std::size_t(index) >= partners.size())
        return;
    if (auto partner = fOnPartner)
        partner(this, partners[std::size_t(index)].get());
}

void EmailPanel::_checkPasswordStrength()
{
    // A confirmation waiting for a rating was meant for the earlier text, so a changed text drops
    // it.
    fConfirmWhenRated = false;
    _cancelPasswordStrength();
    // Forgets the old score at once, so the rating of the previous text cannot validate the new
    // one.
    _setPasswordStrength(-1);
    const std::string password = _password();
    // Without the service's key the password never leaves the machine: a local length rule stands in,
    // and its hint shows while the password is too short for it.
    const bool localRule = VRN::WebServiceSettings::passwordStrengthApiKey().empty();
    sso::setVisible(subMessageLabel, localRule && !password.empty() && password.size() < kLocalMinimumLength);
    if (password.empty() || localRule)
        return;
    fStrengthRequest = VRN::PasswordStrengthEndpoint::create(password);
    // Looks like a repeat, but the spinner follows fStrengthRequest, which has only now been set.
    _setPasswordStrength(-1);
    GXObjectPtr<EmailPanel> self(this);
    // Identifies the request this answer belongs to without keeping it alive.
    std::weak_ptr<VRN::PasswordStrengthEndpoint> request = fStrengthRequest;
    fStrengthRequest->execute([self, request](VRN::WebService* service, const boost::system::error_code& error) {
        const bool failed = error || !service->isSuccessful();
        const int32_t score = failed ? -1 : static_cast<VRN::PasswordStrengthEndpoint*>(service)->score;
        // The transport error takes precedence; the service's own error is used when the exchange
        // itself went through.
        const std::string failure = (error ? error : service->getError()).message();
        sso::postRetained(self.get(), [self, request, failed, score, failure] {
            self->_onPasswordStrength(request, failed, score, failure);
        });
    });
}

void EmailPanel::_cancelPasswordStrength()
{
    if (fStrengthRequest) {
        fStrengthRequest->cancel();
        fStrengthRequest.reset();
    }
}

// Takes a rating on the main thread. The test for a null fStrengthRequest is needed besides the
// comparison: after a cancel, an expired request locks to null and would equal the null member.
void EmailPanel::_onPasswordStrength(const std::weak_ptr<VRN::PasswordStrengthEndpoint>& request, bool failed,
                                     int32_t score, const std::string& failure)
{
    // The answer for a text since changed was on its way to this thread when the change cancelled it.
    if (!fStrengthRequest || request.lock() != fStrengthRequest)
        return;
    if (failed)
        BOOST_LOG_TRIVIAL(error) << "EmailPanel - PasswordStrengthEndpoint - " << failure;
    // Reset before the score is set, since _setPasswordStrength shows the label only when no
    // request is pending.
    fStrengthRequest.reset();
    _setPasswordStrength(failed ? -1 : score);
    // fValidity is fresh here, because _setPasswordStrength ends in _updateValidity. The exchange
    // clears the flag whatever the rating, so one early confirmation is repeated at most once.
    if (std::exchange(fConfirmWhenRated, false) && fValidity == (EmailValid | PasswordValid | PrivacyAccepted))
        _onOKClicked();
}

gxColor3B EmailPanel::strengthColor(int32_t score)
{
    if (score <= 1)
        return gxColor3B{208, 57, 40};
    if (score == 2)
        return gxColor3B{241, 142, 69};
    return gxColor3B{145, 166, 47};
}

void EmailPanel::_setPasswordStrength(int32_t score)
{
    sso::setVisible(spinner, fStrengthRequest != nullptr);
    fPasswordStrength = score;
    // A score of -1 means no rating and hides the label, while 0 is a real rating and is shown. A
    // score of 2 takes its text from "PasswordStrength_2_Label".
    const bool shown = !fStrengthRequest && score >= 0;
    sso::setVisible(passwordStrengthLabel, shown);
    if (shown) {
        sso::setText(passwordStrengthLabel,
                     sso::localized(VRN::StringUtils::format("PasswordStrength_%d_Label", score)));
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(passwordStrengthLabel))
            rgba->setColor(strengthColor(score));
    }
    // Needed last, as the password bit may depend on the score just stored.
    _updateValidity();
}

void EmailPanel::_openPrivacyPolicyLink(GXObject*, unsigned int)
{
    VRN::URL url;
    // No slash is added between the two parts, so the host setting has to end with one. The
    // address is checked before the box is built, so an unusable one asks nothing.
    if (!url.parse("https://" + VRN::WebServiceSettings::apiHost() + "legal/privacy") || !url.isValid())
        return;
    auto box = MessageBoxController::createWithTwoButtons(
        sso::localized("LoginSettingsPanel_Leave_Title"), sso::localized("LoginSettingsPanel_Support_Message"),
        sso::localized("MessageBox_Yes"), sso::localized("MessageBox_No"));
    if (!box)
        return;
    // The address is captured by value, because the player answers after this method has returned.
    // Only the OK choice opens it.
    box->showInRunningScene(
        [url](MessageBoxController*, MessageBoxController::UserChoice choice) {
            if (choice == MessageBoxController::OK)
                VRN::openURL(url);
        },
        false);
}

} // namespace extension
} // namespace gx

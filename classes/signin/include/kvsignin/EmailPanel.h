#pragma once
// The welcome panel (mode 1, layout "WelcomePanel": e-mail, password with a
// live strength rating, newsletter and privacy boxes) and the ask-e-mail
// panel (mode 0, layout "AskEmailPanel": e-mail, the two boxes and buttons
// of the partners that can supply the address).
//
// Contract:
// - The confirm button is enabled exactly when the e-mail is valid, the
//   password requirement is met (ask mode: always) and the privacy box is
//   ticked; the newsletter box (ticked at first) never matters.
// - Password requirement: with a password-strength API key configured, a
//   rating above 0 from the strength service, asked at every change of the
//   password (each change cancels the rating on its way; only the answer
//   for the text in the field shows); without a key nothing is sent and the
//   password needs at least kLocalMinimumLength characters.
// - The privacy link asks first, then opens an https page with the system
//   handler.
// - Back (key 5) calls fOnCancel. Main thread only; the password is never
//   logged.
#include "kvsignin/SSOPanel.h"

#include "onlineui/boxes/StdEditBoxController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {
class PasswordStrengthEndpoint;
class SSOPartner;
} // namespace VRN

namespace gx {
namespace extension {

enum EmailPanelMode : int32_t { EmailPanelModeAsk = 0, EmailPanelModeWelcome = 1 };

class EmailPanel : public SSOPanel, public GXEditBoxDelegate {
public:
    static constexpr std::size_t kLocalMinimumLength = 8;
    enum Validity : uint32_t { EmailValid = 1, PasswordValid = 2, PrivacyAccepted = 4 };

    static GXObjectPtr<EmailPanel> create(EmailPanelMode mode);
    ~EmailPanel() override;

    bool isCancellable() const override { return fMode == EmailPanelModeWelcome; }
    void setEmail(const std::string& email);
    void setPasswordText(const std::string& password);
    void editBoxTextChanged(GXEditBox* editBox, const std::string& text) override;
    // Return confirms; a click elsewhere or Tab only leaves the field (an address left
    // unfinished is pointed out).
    void editBoxReturnPressed(GXEditBox* box) override;
    bool keyPressed(GXKeyCode keyCode) override;
    void _onOKClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onSpamBoxClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onPrivacyBoxClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onCancelClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onPartner1Clicked(GXObject* = nullptr, unsigned int = 0) { _onPartner(0); }
    void _onPartner2Clicked(GXObject* = nullptr, unsigned int = 0) { _onPartner(1); }
    void _onPartner3Clicked(GXObject* = nullptr, unsigned int = 0) { _onPartner(2); }
    void _openPrivacyPolicyLink(GXObject* sender = nullptr, unsigned int event = 0);
    uint32_t getValidity() const { return fValidity; }
    // The strength service is being asked for the password's rating.
    bool isRatingPassword() const { return fStrengthRequest != nullptr; }
    // The unticked face of the privacy box, where a player clicks to tick it.
    GXNode* getPrivacyBox() const { return privacyBoxOff; }
    int32_t getPasswordStrength() const { return fPasswordStrength; }
    // The strength label's colour for a score (0-1 red, 2 orange, 3+ green).
    static gxColor3B strengthColor(int32_t score);

    bool fNewsletter = true;
    std::function<void(EmailPanel*)> fOnCancel;
    std::function<void(EmailPanel*, const std::string&, const std::string&)> fOnConfirm;
    std::function<void(EmailPanel*, VRN::SSOPartner*)> fOnPartner;

protected:
    explicit EmailPanel(EmailPanelMode mode);
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _onPartner(int index);
    void _showPartnerIcons();
    void _updateValidity();
    void _checkPasswordStrength();
    void _cancelPasswordStrength();
    void _onPasswordStrength(const std::weak_ptr<VRN::PasswordStrengthEndpoint>& request, bool failed, int32_t score,
                             const std::string& failure);
    void _setPasswordStrength(int32_t score);
    void _showBoxes();
    std::string _password() const;
    std::string _emailText() const;

    EmailPanelMode fMode;
    uint32_t fValidity = 0;
    int32_t fPasswordStrength = -1;
    bool fPrivacyAccepted = false;
    bool fConfirmWhenRated = false; // Return came while the password's rating was on its way
    std::string fEmail;
    GXNode* emailEditBoxHost = nullptr;
    GXNode* passwordEditBoxHost = nullptr;
    std::unique_ptr<StdEditBoxControllerHost> fEmailHost;
    std::unique_ptr<StdEditBoxControllerHost> fPasswordHost;
    GXNode* invalidEmailLabel = nullptr;
    GXNode* subMessageLabel = nullptr;
    GXNode* passwordStrengthLabel = nullptr;
    GXNode* spamBoxOff = nullptr;
    GXNode* spamBoxOn = nullptr;
    GXNode* privacyBoxOff = nullptr;
    GXNode* privacyBoxOn = nullptr;
    GXNode* yesButton = nullptr;
    GXNode* noButton = nullptr;
    GXNode* spinner = nullptr;
    GXNode* partner_icon1 = nullptr;
    GXNode* partner_icon2 = nullptr;
    GXNode* partner_label1 = nullptr;
    GXNode* partner_label2 = nullptr;
    std::vector<GXObjectPtr<GXNode>> fPartnerIcons;
    std::vector<GXObjectPtr<GXNode>> fPartnerLabels;
    std::shared_ptr<VRN::PasswordStrengthEndpoint> fStrengthRequest;
};

} // namespace extension
} // namespace gx

#pragma once
// The box shown over an online screen while the signed-in account's e-mail
// address is not validated: it shows the address and offers send again
// (the same address is submitted again), try again (the account is read
// again), correct the address (a change panel inside the box) and close.
// Layout "ValidatedAccountMessageBoxController".
//
// Contract:
// - create(email) loads the layout and sets every text and the address.
// - Send again: PUT "main/v1/user/me/email" with the shown address; the
//   screen does not change. Try again: GET "main/v1/user/me"; a validated
//   account fades the box out and removes it without calling the callback.
//   Starting either again cancels the running one of its kind.
// - Validate in the change panel: an invalid address or the shown one is
//   refused locally with its text and nothing is sent; otherwise the new
//   address is sent (newsletter false); success shows it and closes the
//   panel, API011 shows the already-taken text, any other failure the
//   invalid text, and the panel stays open.
// - Close (and Escape) calls the box callback with CANCEL; the box stays
//   until its owner removes it. Requests still running when the box goes
//   are cancelled. Main thread only.
#include "groundfloor/MessageBoxController.h"
#include "gxext/controls/GXEditBox.h"

#include <memory>
#include <string>

namespace VRN {
class UserDetailsEndpoint;
class UserUpdateEndpoint;
} // namespace VRN

namespace gx {
namespace extension {

class StdEditBoxControllerHost;

class ValidatedAccountMessageBoxController : public MessageBoxController, public GXEditBoxDelegate {
public:
    static GXObjectPtr<ValidatedAccountMessageBoxController> create(const std::string& email);
    static GXObjectPtr<ValidatedAccountMessageBoxController> createWithLayout(const std::string& layoutName);
    ~ValidatedAccountMessageBoxController() override;

    void setEmail(const std::string& email);
    std::string getEmail() const;
    GXEditBox* getEmailEditBox() const;
    GXNode* getChangeEmailPanel() const { return changeEmailBackground; }
    GXNode* getChangeEmailInfoLabel() const { return changeEmailInfoLabel; }
    bool keyPressed(GXKeyCode code) override;

    void _onRightClicked(GXObject* sender = nullptr, unsigned int event = 0) override;
    void _onCenterClicked(GXObject* sender = nullptr, unsigned int event = 0) override;
    void _onLeftClicked(GXObject* sender = nullptr, unsigned int event = 0) override;
    virtual void _onCloseClicked(GXObject* sender = nullptr, unsigned int event = 0);
    virtual void _onCancelChangeEmailClicked(GXObject* sender = nullptr, unsigned int event = 0);
    virtual void _onValidateChangeEmailClicked(GXObject* sender = nullptr, unsigned int event = 0);

protected:
    ValidatedAccountMessageBoxController();
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _setButtonsEnabled(bool enabled);
    void _showChangeInfo(const std::string& key);
    void _sendEmail(const std::string& email, bool fromChangePanel);
    void _onEmailSent(const std::string& email, bool fromChangePanel, bool succeeded, int errorValue);

    GXNode* helpMessageLabel1 = nullptr;
    GXNode* helpMessageLabel2 = nullptr;
    GXNode* helpMessageLabel3 = nullptr;
    GXNode* emailLabel = nullptr;
    GXNode* helpLabel = nullptr;
    GXNode* helpButton = nullptr;
    GXNode* closeButton = nullptr;
    GXNode* changeEmailBackground = nullptr;
    GXNode* changeEmailTitleLabel = nullptr;
    GXNode* changeEmailMessageLabel = nullptr;
    GXNode* changeEmailInfoLabel = nullptr;
    GXNode* changeEmailCancelButton = nullptr;
    GXNode* changeEmailValidateButton = nullptr;
    GXNode* changeEmailEditBox = nullptr;
    std::unique_ptr<StdEditBoxControllerHost> _emailEditBoxHost;
    std::shared_ptr<VRN::UserUpdateEndpoint> _updateEndpoint;
    std::shared_ptr<VRN::UserDetailsEndpoint> _detailsEndpoint;
};

} // namespace extension
} // namespace gx

#pragma once
// The edit-login panel: proposes a login name for a new account (the
// proposal cleaned of spaces, full stops and plus signs), checks on the
// account service after every change whether the name is free, and reports
// the chosen name (empty when the player skips).
//
// Contract:
// - Layout "EditLoginPanel"; no title, no cancel button.
// - Valid name: at least one of "a"-"z", "A"-"Z", "0"-"9", "-", "_" and
//   nothing else. The yes button is enabled exactly when no check is
//   pending and the name is valid and free.
// - Back (key 5) and skip report an empty name.
// - Main thread only.
#include "kvsignin/SSOPanel.h"

#include "onlineui/boxes/StdEditBoxController.h"

#include <functional>
#include <memory>
#include <string>

namespace VRN {
class UserSearchEndpoint;
}

namespace gx {
namespace extension {

class EditLoginPanel : public SSOPanel, public GXEditBoxDelegate {
public:
    static GXObjectPtr<EditLoginPanel> create(const std::string& proposedLogin);
    ~EditLoginPanel() override;

    static std::string cleanProposal(std::string login);
    static bool isLoginValid(const std::string& login);
    bool isCancellable() const override { return false; }
    bool keyPressed(GXKeyCode keyCode) override;
    void editBoxTextChanged(GXEditBox*, const std::string&) override { _checkLogin(); }
    void editBoxReturnPressed(GXEditBox*) override { _checkLogin(); }
    void _onOKClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onSkipClicked(GXObject* sender = nullptr, unsigned int event = 0);
    const std::string& getProposal() const { return fLogin; }
    bool isChecking() const { return fSearch != nullptr; }
    std::string getText() const;

    std::function<void(EditLoginPanel*, const std::string&)> fOnDone;

protected:
    explicit EditLoginPanel(const std::string& proposedLogin);
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _updateState();
    void _cancelCheck();
    void _checkLogin();
    void _onLoginChecked(bool failed, bool taken, const std::string& failure);
    void _done(const std::string& login);

    std::shared_ptr<VRN::UserSearchEndpoint> fSearch;
    std::string fLogin;
    GXNode* loginEmailEditBoxHost = nullptr;
    std::unique_ptr<StdEditBoxControllerHost> fEditBoxHost;
    GXNode* existingLoginLabel = nullptr;
    GXNode* invalidLoginLabel = nullptr;
    GXNode* yesButton = nullptr;
    GXNode* noButton = nullptr;
    GXNode* spinner = nullptr;
    GXNode* checkMark = nullptr;
    bool fLoginTaken = false;
};

} // namespace extension
} // namespace gx

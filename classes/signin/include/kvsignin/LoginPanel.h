#pragma once
// The login panel: asks an existing player for the account's login name or
// e-mail address, looks it up on the account service and reports the one
// account found (login, id) to the flow.
//
// Contract:
// - Layout "LoginPanel"; a text in e-mail form is searched by "email",
//   anything else (empty included) by "login".
// - While a search runs the yes and no buttons are disabled and the spinner
//   shows; every answer, and a search cancelled by a newer one, enables
//   them again. No account shows "invalidLoginEmailLabel"; several accounts
//   or a failure are logged only (the e-mail itself is never logged).
// - Back (key 5) calls fOnCancel with an empty login and 0.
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

class LoginPanel : public SSOPanel, public GXEditBoxDelegate {
public:
    using Callback = std::function<void(LoginPanel*, const std::string&, int32_t)>;
    static GXObjectPtr<LoginPanel> create();
    ~LoginPanel() override;

    void setLoginText(const std::string& text);
    void _onOKClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _inputCancelled(GXObject* sender = nullptr, unsigned int event = 0);
    // Return confirms; a click elsewhere or Tab only leaves the field.
    void editBoxReturnPressed(GXEditBox* box) override
    {
        if (box && box->endedByReturnKey())
            _onOKClicked();
    }
    bool keyPressed(GXKeyCode keyCode) override;
    bool isSearching() const { return fSearch != nullptr; }

    Callback fOnUserFound;
    Callback fOnCancel;

protected:
    LoginPanel();
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _cancelSearch();
    void _setButtonsEnabled(bool enabled);
    void _onSearchDone(bool byEmail, bool failed, const std::string& failure);
    std::string _text() const;

    int32_t fDisableCount = 0;
    std::shared_ptr<VRN::UserSearchEndpoint> fSearch;
    GXNode* loginEmailEditBoxHost = nullptr;
    std::unique_ptr<StdEditBoxControllerHost> fEditBoxHost;
    GXNode* invalidLoginEmailLabel = nullptr;
    GXNode* yesButton = nullptr;
    GXNode* noButton = nullptr;
    GXNode* spinner = nullptr;
};

} // namespace extension
} // namespace gx

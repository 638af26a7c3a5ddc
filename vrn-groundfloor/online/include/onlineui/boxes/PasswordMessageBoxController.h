#pragma once
// The two-button box that asks for the password of a private online game:
// the layout "PasswordMessageBoxController" with the message box's members
// and a password field bound with the prefix "password".
//
// Contract:
// - create(title, message, right button, left button, initial password).
// - getPassword is the text as last typed; the owner reads it in the box
//   callback. The right (OK) button is enabled exactly while it is not empty.
// - When the box has faded in it takes the focus onto the field and starts
//   editing.
// - Main thread only.
#include "groundfloor/EditBoxController.h"
#include "groundfloor/MessageBoxController.h"

#include <string>

namespace gx {
namespace extension {

class PasswordMessageBoxController : public MessageBoxController, public GXEditBoxDelegate {
public:
    static GXObjectPtr<PasswordMessageBoxController> create(const std::string& title, const std::string& message,
                                                            const std::string& rightTitle, const std::string& leftTitle,
                                                            const std::string& initialPassword);
    ~PasswordMessageBoxController() override;

    const std::string& getPassword() const { return _password; }
    EditBoxController* getPasswordEditBox() const { return _passwordEditBox.get(); }
    void editBoxTextChanged(GXEditBox* editBox, const std::string& text) override;

protected:
    PasswordMessageBoxController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;
    void _takeFocus() override;
    // Showing enables every button: the right one follows the password again.
    void _willShow() override { _updateRightButton(); }

private:
    void _updateRightButton();

    std::string _password;
    GXObjectPtr<EditBoxController> _passwordEditBox;
};

} // namespace extension
} // namespace gx

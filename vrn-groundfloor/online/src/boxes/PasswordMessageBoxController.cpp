/*
 * Asks for a password in a message box whose right button is enabled only while the text is
 * non-empty. The typed text is mirrored in _password through the edit box's delegate callback, and
 * the button state is derived from that copy. The edit box belongs to an embedded controller,
 * which is made while the bindings are filled and completed once the outer layout has loaded.
 */
#include "onlineui/boxes/PasswordMessageBoxController.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/controls/GXControl.h"

namespace gx {
namespace extension {

namespace {
const int kAutocorrectionOff = 1;
} // namespace

GXObjectPtr<PasswordMessageBoxController> PasswordMessageBoxController::create(const std::string& title,
                                                                               const std::string& message,
                                                                               const std::string& rightTitle,
                                                                               const std::string& leftTitle,
                                                                               const std::string& initialPassword)
{
    auto box = GXObjectPtr<PasswordMessageBoxController>::adopt(new PasswordMessageBoxController());
    // Set before load, because _didLoad copies this value into the edit box.
    box->_password = initialPassword;
    box->load("PasswordMessageBoxController");
    box->_prepare(title, message, rightTitle, leftTitle);
    // Run again so that the button follows the password whatever _prepare did to it.
    box->_updateRightButton();
    return box;
}

PasswordMessageBoxController::~PasswordMessageBoxController()
{
    // The edit box has this object as its delegate, so the link is cut in case the edit box lives
    // longer.
    if (_passwordEditBox && _passwordEditBox->getEditBox())
        _passwordEditBox->getEditBox()->setDelegate(nullptr);
}

void PasswordMessageBoxController::_fillBindings(GXBBindings& bindings)
{
    MessageBoxController::_fillBindings(bindings);
    // The embedded controller has to exist by now, because its members are bound from the outer
    // layout, under the "password" prefix, and not from a layout of its own.
    _passwordEditBox = GXObjectPtr<EditBoxController>::adopt(new EditBoxController());
    _passwordEditBox->bindMembersWithPrefix("password", bindings);
}

void PasswordMessageBoxController::_didLoad()
{
    MessageBoxController::_didLoad();
    _passwordEditBox->completeEmbeddedLoading();
    if (GXEditBox* box = _passwordEditBox->getEditBox()) {
        box->setDelegate(this);
        box->setInputFlag(GXEditBox::kPasswordFlag);
        box->setAutocorrectionType(kAutocorrectionOff);
        box->setText(_password.c_str());
    }
    _updateRightButton();
}

void PasswordMessageBoxController::editBoxTextChanged(GXEditBox*, const std::string& text)
{
    _password = text;
    _updateRightButton();
}

void PasswordMessageBoxController::_updateRightButton()
{
    if (GXControl* right = getRightButton())
        right->setEnabled(!_password.empty());
}

void PasswordMessageBoxController::_takeFocus()
{
    MessageBoxController::_takeFocus();
    GXEditBox* box = _passwordEditBox ? _passwordEditBox->getEditBox() : nullptr;
    if (!box)
        return;
    if (FocusEngine* engine = FocusEngine::getInstance())
        if (engine->isFocusActive())
            engine->focusNode(box);
    box->touchDownAction(box, 0);
}

} // namespace extension
} // namespace gx

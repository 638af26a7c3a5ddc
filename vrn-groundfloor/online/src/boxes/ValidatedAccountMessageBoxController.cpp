/*
 * Handles an account whose email address still awaits validation: the player can have the message
 * sent again, check whether validation has happened, or correct the address in a panel inside the
 * box. The address label holds the current address, and the other steps read it from there. Two
 * web requests work in the background, one submitting an address and one fetching the user's
 * details; an answer is matched against the stored request before it may touch the box. While the
 * correction panel is open, the main buttons are disabled.
 */
#include "onlineui/boxes/ValidatedAccountMessageBoxController.h"

#include "common/Texts.h"
#include "onlineui/boxes/StdEditBoxController.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/Authentication.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXControlButton.h"

#include <VRN/StringUtils.h>

#include <boost/log/trivial.hpp>

namespace gx {
namespace extension {

namespace {

const char* const kPrefix = "ValidatedAccountMessageBoxController_";
// _onEmailSent picks the already-taken text when it is handed this value.
constexpr int kEmailConflict = 11;

// Covers labels and buttons alike. A null node fails both casts and is ignored, so callers may
// pass nodes that a layout does not have.
void setText(GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<GXLabelProtocol*>(node))
        label->setString(text.c_str());
    else if (auto* button = dynamic_cast<GXControlButton*>(node))
        button->setTitleForAllStates(text);
}

std::string boxText(const std::string& name) { return onlineText(kPrefix + name); }

// A null node, or one that is no control, is ignored.
void setEnabled(GXNode* node, bool enabled)
{
    if (auto* control = dynamic_cast<GXControl*>(node))
        control->setEnabled(enabled);
}

} // namespace

ValidatedAccountMessageBoxController::ValidatedAccountMessageBoxController() = default;

ValidatedAccountMessageBoxController::~ValidatedAccountMessageBoxController()
{
    // A late answer must find nothing of this box.
    if (_updateEndpoint)
        _updateEndpoint->cancel();
    if (_detailsEndpoint)
        _detailsEndpoint->cancel();
    // The host was built on changeEmailEditBox, so it goes before that node is released below.
    _emailEditBoxHost.reset();
    // These are the same nodes that _fillBindings registers; a node added there needs its release
    // here.
    for (GXNode* node : {helpMessageLabel1, helpMessageLabel2, helpMessageLabel3, emailLabel, helpLabel, helpButton,
                         closeButton, changeEmailBackground, changeEmailTitleLabel, changeEmailMessageLabel,
                         changeEmailInfoLabel, changeEmailCancelButton, changeEmailValidateButton, changeEmailEditBox})
        if (node)
            node->release();
}

GXObjectPtr<ValidatedAccountMessageBoxController> ValidatedAccountMessageBoxController::create(const std::string& email)
{
    auto box = createWithLayout("ValidatedAccountMessageBoxController");
    // The texts can be set only now, after loading has bound the nodes that receive them.
    box->setEmail(email);
    return box;
}

// Fills in no texts: whoever calls this directly has to call setEmail afterwards.
GXObjectPtr<ValidatedAccountMessageBoxController>
ValidatedAccountMessageBoxController::createWithLayout(const std::string& layoutName)
{
    auto box = GXObjectPtr<ValidatedAccountMessageBoxController>::adopt(new ValidatedAccountMessageBoxController());
    box->load(layoutName, false);
    return box;
}

void ValidatedAccountMessageBoxController::_fillBindings(GXBBindings& bindings)
{
    MessageBoxController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    // Each name has to match the one used in the layout, or the pointer beside it is not filled.
    const std::pair<const char*, GXNode**> nodes[] = {{"helpMessageLabel1", &helpMessageLabel1},
                                                      {"helpMessageLabel2", &helpMessageLabel2},
                                                      {"helpMessageLabel3", &helpMessageLabel3},
                                                      {"emailLabel", &emailLabel},
                                                      {"helpLabel", &helpLabel},
                                                      {"helpButton", &helpButton},
                                                      {"closeButton", &closeButton},
                                                      {"changeEmailBackground", &changeEmailBackground},
                                                      {"changeEmailTitleLabel", &changeEmailTitleLabel},
                                                      {"changeEmailMessageLabel", &changeEmailMessageLabel},
                                                      {"changeEmailInfoLabel", &changeEmailInfoLabel},
                                                      {"changeEmailCancelButton", &changeEmailCancelButton},
                                                      {"changeEmailValidateButton", &changeEmailValidateButton},
                                                      {"changeEmailEditBox", &changeEmailEditBox}};
    for (const auto& [name, target] : nodes)
        members->addMember(name, target);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onCloseClicked",
                           gxcontrol_selector(ValidatedAccountMessageBoxController::_onCloseClicked));
    selectors->addSelector("_onCancelChangeEmailClicked",
                           gxcontrol_selector(ValidatedAccountMessageBoxController::_onCancelChangeEmailClicked));
    selectors->addSelector("_onValidateChangeEmailClicked",
                           gxcontrol_selector(ValidatedAccountMessageBoxController::_onValidateChangeEmailClicked));
}

void ValidatedAccountMessageBoxController::_didLoad()
{
    MessageBoxController::_didLoad();
    if (changeEmailInfoLabel)
        changeEmailInfoLabel->setVisible(false);
    // The edit box is created at run time on a node of the layout. Without that node there is no
    // host, and getEmailEditBox returns null, which its callers check for.
    if (changeEmailEditBox) {
        _emailEditBoxHost = std::make_unique<StdEditBoxControllerHost>(changeEmailEditBox);
        _emailEditBoxHost->createEditBox(this, "", "");
    }
}

GXEditBox* ValidatedAccountMessageBoxController::getEmailEditBox() const
{
    EditBoxController* controller = _emailEditBoxHost ? _emailEditBoxHost->getEditBoxController() : nullptr;
    return controller ? controller->getEditBox() : nullptr;
}

// Writes the captions of the box as well as the address, which goes to both the label and the edit
// box. A caption's key is the prefix plus the name listed here, so "Title" is looked up as
// ValidatedAccountMessageBoxController_Title.
void ValidatedAccountMessageBoxController::setEmail(const std::string& email)
{
    const std::pair<GXNode*, const char*> texts[] = {{getTitleLabel(), "Title"},
                                                     {getMessageLabel(), "Message"},
                                                     {helpMessageLabel1, "HelpMessage1"},
                                                     {helpMessageLabel2, "HelpMessage2"},
                                                     {helpMessageLabel3, "HelpMessage3"},
                                                     {helpLabel, "Help"},
                                                     {dynamic_cast<GXNode*>(getLeftButton()), "SendAgain"},
                                                     {dynamic_cast<GXNode*>(getRightButton()), "TryAgain"},
                                                     {dynamic_cast<GXNode*>(getCenterButton()), "CorrectEmail"},
                                                     {changeEmailTitleLabel, "ChangeEmailTitle"},
                                                     {changeEmailMessageLabel, "ChangeEmailMessage"},
                                                     {changeEmailValidateButton, "Validate"},
                                                     {changeEmailCancelButton, "Cancel"}};
    for (const auto& [node, name] : texts)
        setText(node, boxText(name));
    setText(emailLabel, email);
    if (GXEditBox* box = getEmailEditBox())
        box->setText(email.c_str());
}

// The label is the only store of the current address. A missing label or a null string gives an
// empty result.
std::string ValidatedAccountMessageBoxController::getEmail() const
{
    auto* label = dynamic_cast<GXLabelProtocol*>(emailLabel);
    return label && label->getString() ? label->getString() : "";
}

// Covers the main buttons and the close button, but not the two in the correction panel, which
// must stay usable while these are off.
void ValidatedAccountMessageBoxController::_setButtonsEnabled(bool enabled)
{
    for (GXNode* node : {dynamic_cast<GXNode*>(getLeftButton()), dynamic_cast<GXNode*>(getCenterButton()),
                         dynamic_cast<GXNode*>(getRightButton()), closeButton})
        setEnabled(node, enabled);
}

void ValidatedAccountMessageBoxController::_showChangeInfo(const std::string& name)
{
    setText(changeEmailInfoLabel, boxText(name));
    if (changeEmailInfoLabel)
        changeEmailInfoLabel->setVisible(true);
}

void ValidatedAccountMessageBoxController::_onLeftClicked(GXObject*, unsigned int) { _sendEmail(getEmail(), false); }

// Submits an address in place of any request still under way. fromChangePanel travels with the
// request to _onEmailSent, which needs it to tell a correction from a plain resend.
void ValidatedAccountMessageBoxController::_sendEmail(const std::string& email, bool fromChangePanel)
{
    if (_updateEndpoint)
        _updateEndpoint->cancel();
    _updateEndpoint =
        VRN::UserUpdateEndpoint::create(authentication::AuthenticationManager::getOAuthGate(), VRN::OAuthGate::Silent);
    _updateEndpoint->email = email;
    _updateEndpoint->newsletter = false;
    std::shared_ptr<VRN::UserUpdateEndpoint> endpoint = _updateEndpoint;
    // The handler reaches the box through the sentinel and not through a captured this; a null
    // object there means the box is gone.
    WeakSentinel self = sharedSentinel();
    endpoint->execute(
        [self, endpoint, email, fromChangePanel](VRN::WebService*, const boost::system::error_code& error) {
            auto* box = static_cast<ValidatedAccountMessageBoxController*>(self->object);
            // An answer counts only while its request is the stored one. After a second click the
            // earlier request no longer matches, so its answer is ignored.
            if (!box || box->_updateEndpoint != endpoint)
                return;
            if (error)
                BOOST_LOG_TRIVIAL(error) << "ValidatedAccountMessageBoxController - UserUpdateEndpoint - "
                                         << error.message() << " [" << endpoint->logResult() << "]";
            box->_updateEndpoint = nullptr;
            const bool conflict =
                error && error.category() == VRN::endpointErrorCategory() && error.value() == kEmailConflict;
            box->_onEmailSent(email, fromChangePanel, !error, conflict ? kEmailConflict : error.value());
        });
}

void ValidatedAccountMessageBoxController::_onEmailSent(const std::string& email, bool fromChangePanel, bool succeeded,
                                                        int errorValue)
{
    // A resend changes nothing on screen, whatever its outcome.
    if (!fromChangePanel)
        return;
    // The panel stays open and the main buttons stay off, so the player can edit the address and
    // try again, or cancel.
    if (!succeeded) {
        _showChangeInfo(errorValue == kEmailConflict ? "ChangeEmailAlreadyTaken" : "ChangeEmailInvalid");
        return;
    }
    // The label takes the new address only now that the request has succeeded, so a refused
    // address does not replace the current one.
    setText(emailLabel, email);
    if (changeEmailBackground)
        changeEmailBackground->setVisible(false);
    _setButtonsEnabled(true);
}

// Asks the server for the account's present state. Once the account is validated, the box fades
// out and leaves the scene; on an error, or while validation is still missing, it stays open for
// another try. A new click cancels the check before it.
void ValidatedAccountMessageBoxController::_onRightClicked(GXObject*, unsigned int)
{
    if (_detailsEndpoint)
        _detailsEndpoint->cancel();
    _detailsEndpoint = VRN::UserDetailsEndpoint::createForMe(authentication::AuthenticationManager::getOAuthGate(),
                                                             VRN::OAuthGate::Silent, VRN::UserExtrasNone);
    std::shared_ptr<VRN::UserDetailsEndpoint> endpoint = _detailsEndpoint;
    WeakSentinel self = sharedSentinel();
    endpoint->execute([self, endpoint](VRN::WebService*, const boost::system::error_code& error) {
        auto* box = static_cast<ValidatedAccountMessageBoxController*>(self->object);
        if (!box || box->_detailsEndpoint != endpoint)
            return;
        box->_detailsEndpoint = nullptr;
        if (error) {
            BOOST_LOG_TRIVIAL(error) << "ValidatedAccountMessageBoxController: - _onRightClicked - " << error.message()
                                     << " [" << endpoint->logResult() << "]";
            return;
        }
        auto user = endpoint->getUser();
        if (!user || !user->publicInformation || !user->publicInformation->validated || !box->getRootNode())
            return;
        GXNode* root = box->getRootNode();
        // The lambda can use the plain root pointer because the action runs on that very node.
        root->runAction(GXSequence::createWithTwoActions(
            GXFadeOut::create(0.25f), GXCallLambda::create([root] { root->removeFromParentAndCleanup(true); })));
    });
}

// Opens the correction panel. The edit box is refilled from the label, so text from an abandoned
// correction is gone, and the message of an earlier try is hidden.
void ValidatedAccountMessageBoxController::_onCenterClicked(GXObject*, unsigned int)
{
    _setButtonsEnabled(false);
    if (GXEditBox* box = getEmailEditBox())
        box->setText(getEmail().c_str());
    if (changeEmailInfoLabel)
        changeEmailInfoLabel->setVisible(false);
    if (changeEmailBackground)
        changeEmailBackground->setVisible(true);
}

void ValidatedAccountMessageBoxController::_onCancelChangeEmailClicked(GXObject*, unsigned int)
{
    if (changeEmailBackground)
        changeEmailBackground->setVisible(false);
    _setButtonsEnabled(true);
}

// The checks run in order: first the form of the address, then whether it differs from the current
// one, and only then the request. Entering the address already shown in the label therefore ends
// with ChangeEmailIdentical and sends nothing. A missing edit box counts as an empty address.
void ValidatedAccountMessageBoxController::_onValidateChangeEmailClicked(GXObject*, unsigned int)
{
    GXEditBox* box = getEmailEditBox();
    const std::string address = box ? box->getText() : std::string();
    if (!VRN::StringUtils::isValidEmail(address)) {
        _showChangeInfo("ChangeEmailInvalid");
        return;
    }
    if (address == getEmail()) {
        _showChangeInfo("ChangeEmailIdentical");
        return;
    }
    // The message of a previous attempt would otherwise stay visible while the new request runs.
    if (changeEmailInfoLabel)
        changeEmailInfoLabel->setVisible(false);
    _sendEmail(address, true);
}

void ValidatedAccountMessageBoxController::_onCloseClicked(GXObject*, unsigned int) { _callUserChoice(CANCEL); }

bool ValidatedAccountMessageBoxController::keyPressed(GXKeyCode code)
{
    // Escape is the close button here: the left button sends a message.
    constexpr int kEscape = 5;
    if (code != kEscape)
        return MessageBoxController::keyPressed(code);
    // The close button is off while the correction panel is open, and Escape then counts as
    // handled without closing the box. In a layout with no close button, Escape still closes it.
    if (auto* close = dynamic_cast<GXControl*>(closeButton); close && !close->isEnabled())
        return true;
    _onCloseClicked();
    return true;
}

} // namespace extension
} // namespace gx

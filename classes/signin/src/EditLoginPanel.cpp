/*
 * Offers a login name in an edit box, asks the user search whether somebody already holds it, and
 * hands the outcome to fOnDone. A held fSearch means a check is pending; with fLoginTaken and the
 * box's text it decides in _updateState what shows and what can be pressed. The search's answer is
 * posted to the main thread before any field changes. An empty login passed to fOnDone means that
 * none was chosen.
 */
#include "kvsignin/EditLoginPanel.h"

#include "webservices/SearchEndpoints.h"

#include "VRN/Logging.h"
#include "SignInKeys.h"

#include <algorithm>

namespace gx {
namespace extension {

GXObjectPtr<EditLoginPanel> EditLoginPanel::create(const std::string& proposedLogin)
{
    auto panel = GXObjectPtr<EditLoginPanel>::adopt(new EditLoginPanel(proposedLogin));
    panel->load("EditLoginPanel");
    return panel;
}

EditLoginPanel::EditLoginPanel(const std::string& proposedLogin)
    : SSOPanel("EditLoginPanel"), fLogin(cleanProposal(proposedLogin))
{}

EditLoginPanel::~EditLoginPanel()
{
    // Has to come first: it ends in _updateState, which still reads the edit box and touches the
    // nodes released below.
    _cancelCheck();
    fOnDone = nullptr;
    sso::releaseNodes({existingLoginLabel, invalidLoginLabel, yesButton, noButton, spinner, checkMark});
    fEditBoxHost.reset();
    sso::releaseNodes({loginEmailEditBoxHost});
}

// Strips three characters that isLoginValid would refuse, so "john.doe+x" becomes "johndoex".
// Other refused characters stay in the proposal, and the invalid label then points them out.
std::string EditLoginPanel::cleanProposal(std::string login)
{
    for (char unwanted : {' ', '.', '+'})
        login.erase(std::remove(login.begin(), login.end(), unwanted), login.end());
    return login;
}

bool EditLoginPanel::isLoginValid(const std::string& login)
{
    return !login.empty() && std::all_of(login.begin(), login.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

void EditLoginPanel::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("loginEmailEditBoxHost", &loginEmailEditBoxHost);
    members->addMember("existingLoginLabel", &existingLoginLabel);
    members->addMember("invalidLoginLabel", &invalidLoginLabel);
    members->addMember("checkMark", &checkMark);
    members->addMember("yesButton", &yesButton);
    members->addMember("noButton", &noButton);
    members->addMember("spinner", &spinner);
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onOKClicked", gxcontrol_selector(EditLoginPanel::_onOKClicked));
    selectors->addSelector("_onSkipClicked", gxcontrol_selector(EditLoginPanel::_onSkipClicked));
}

void EditLoginPanel::_didLoad()
{
    fEditBoxHost =
        sso::makeEditBox(loginEmailEditBoxHost, this, sso::localized("EditLoginPanel_Placeholder"), kPlainInput);
    sso::setEditBoxText(fEditBoxHost, fLogin);
    _checkLogin();
}

std::string EditLoginPanel::getText() const { return sso::editBoxText(fEditBoxHost); }

void EditLoginPanel::_updateState()
{
    // At most one of the spinner, the check mark and the two labels shows. An empty text with no
    // search pending shows none of them and still keeps yesButton disabled.
    const bool pending = fSearch != nullptr;
    const std::string text = getText();
    const bool valid = isLoginValid(text);
    sso::setVisible(spinner, pending);
    sso::setVisible(checkMark, !pending && !fLoginTaken && valid);
    sso::setVisible(existingLoginLabel, !pending && valid && fLoginTaken);
    sso::setVisible(invalidLoginLabel, !pending && !valid && !text.empty());
    sso::setEnabled(yesButton, !pending && !fLoginTaken && valid);
    sso::setEnabled(noButton, !pending);
}

void EditLoginPanel::_cancelCheck()
{
    if (fSearch) {
        fSearch->cancel();
        fSearch.reset();
    }
    _updateState();
}

void EditLoginPanel::_checkLogin()
{
    _cancelCheck();
    fSearch = VRN::UserSearchEndpoint::createForLogin(sso::gate(), getText(), 0);
    _updateState();
    GXObjectPtr<EditLoginPanel> self(this);
    fSearch->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        auto* endpoint = static_cast<VRN::UserSearchEndpoint*>(service);
        const bool taken = !failed && endpoint->getUsers().size() == 1;
        // Structured bindings cannot be captured by name in C++17, hence the init captures. The
        // task takes plain values and does not go back to the endpoint.
        sso::postRetained(self.get(), [self, failed = failed, taken, failure = failure] {
            self->_onLoginChecked(failed, taken, failure);
        });
    });
}

void EditLoginPanel::_onLoginChecked(bool failed, bool taken, const std::string& failure)
{
    // A failed search keeps the previous fLoginTaken, so a service failure alone does not block a
    // valid login.
    if (failed)
        BOOST_LOG_TRIVIAL(error) << "SSO - EditLoginPanel - UserSearchEndpoint - " << failure;
    else
        fLoginTaken = taken;
    fSearch.reset();
    _updateState();
}

void EditLoginPanel::_done(const std::string& login)
{
    // Called through a copy, so the running function survives if the callback clears or replaces
    // fOnDone.
    if (auto done = fOnDone)
        done(this, login);
}

void EditLoginPanel::_onOKClicked(GXObject*, unsigned int)
{
    const std::string text = getText();
    // Confirming during a search, or with a taken or invalid text such as "a b", reports the empty
    // login, just as skipping does.
    _done(!fSearch && !fLoginTaken && isLoginValid(text) ? text : std::string());
}

void EditLoginPanel::_onSkipClicked(GXObject*, unsigned int) { _done(std::string()); }

bool EditLoginPanel::keyPressed(GXKeyCode keyCode)
{
    if (keyCode != kBackKey)
        return false;
    _done(std::string());
    return true;
}

} // namespace extension
} // namespace gx

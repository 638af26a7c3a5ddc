/*
 * Finds the account behind a typed e-mail address or login name and hands a single match to
 * fOnUserFound. A click on OK starts a UserSearchEndpoint kept in fSearch; its answer is posted to
 * _onSearchDone, which gives the buttons back, drops the search and reports a match, a missing
 * user or an error. fSearch also decides whether the spinner shows, and fDisableCount whether the
 * buttons respond. The cancel button and the back key both end in _inputCancelled.
 */
#include "kvsignin/LoginPanel.h"

#include "webservices/SearchEndpoints.h"

#include "VRN/Logging.h"
#include "VRN/StringUtils.h"
#include "SignInKeys.h"

namespace gx {
namespace extension {

GXObjectPtr<LoginPanel> LoginPanel::create()
{
    auto panel = GXObjectPtr<LoginPanel>::adopt(new LoginPanel());
    panel->load("LoginPanel");
    return panel;
}

LoginPanel::LoginPanel() : SSOPanel("LoginPanel") { fTitle = sso::localized("LoginPanel_Title"); }

LoginPanel::~LoginPanel()
{
    _cancelSearch();
    fOnUserFound = nullptr;
    fOnCancel = nullptr;
    sso::releaseNodes({invalidLoginEmailLabel, yesButton, noButton, spinner});
    // The edit box was built on loginEmailEditBoxHost in _didLoad, so it goes before that node is
    // released.
    fEditBoxHost.reset();
    sso::releaseNodes({loginEmailEditBoxHost});
}

void LoginPanel::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("loginEmailEditBoxHost", &loginEmailEditBoxHost);
    members->addMember("invalidLoginEmailLabel", &invalidLoginEmailLabel);
    members->addMember("yesButton", &yesButton);
    members->addMember("noButton", &noButton);
    members->addMember("spinner", &spinner);
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onOKClicked", gxcontrol_selector(LoginPanel::_onOKClicked));
    selectors->addSelector("_onCancelClicked", gxcontrol_selector(LoginPanel::_inputCancelled));
}

void LoginPanel::_didLoad()
{
    fEditBoxHost = sso::makeEditBox(loginEmailEditBoxHost, this, sso::localized("LoginPanel_Placeholder"), kPlainInput);
    sso::setVisible(spinner, fSearch != nullptr);
}

std::string LoginPanel::_text() const { return sso::editBoxText(fEditBoxHost); }

void LoginPanel::setLoginText(const std::string& text) { sso::setEditBoxText(fEditBoxHost, text); }

// A search cancelled here never answers, so its count comes back now.
void LoginPanel::_cancelSearch()
{
    if (fSearch) {
        fSearch->cancel();
        fSearch.reset();
        _setButtonsEnabled(true);
    }
    sso::setVisible(spinner, fSearch != nullptr);
}

// fDisableCount goes down for a disable and up for an enable, and the buttons respond from 0
// upwards. Starting at 0, two disables give -2 and one enable brings it to -1, still disabled, so
// a disable needs exactly one matching enable.
void LoginPanel::_setButtonsEnabled(bool enabled)
{
    fDisableCount += enabled ? 1 : -1;
    sso::setEnabled(yesButton, fDisableCount >= 0);
    sso::setEnabled(noButton, fDisableCount >= 0);
}

void LoginPanel::_onOKClicked(GXObject*, unsigned int)
{
    // Gives back the count of a search still running before the next disable; otherwise its -1
    // would stay and keep the buttons disabled after the new answer.
    _cancelSearch();
    _setButtonsEnabled(false);
    const std::string text = _text();
    const bool byEmail = VRN::StringUtils::isValidEmail(text);
    if (byEmail) {
        BOOST_LOG_TRIVIAL(debug) << "SSO - LoginPanel - searching email";
        fSearch = VRN::UserSearchEndpoint::createForEmail(sso::gate(), text, 0);
    } else {
        BOOST_LOG_TRIVIAL(debug) << "SSO - LoginPanel - searching login name";
        fSearch = VRN::UserSearchEndpoint::createForLogin(sso::gate(), text, 0);
    }
    sso::setVisible(spinner, true);
    // self keeps the panel alive until the posted task has run. The outcome is copied out of the
    // service first, because the task runs later and carries no pointer to it.
    GXObjectPtr<LoginPanel> self(this);
    fSearch->execute([self, byEmail](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        sso::postRetained(self.get(), [self, byEmail, failed = failed, failure = failure] {
            self->_onSearchDone(byEmail, failed, failure);
        });
    });
}

void LoginPanel::_onSearchDone(bool byEmail, bool failed, const std::string& failure)
{
    _setButtonsEnabled(true);
    // Moving the search out empties fSearch before fOnUserFound runs, while the local keeps the
    // user list alive for the reference below.
    auto search = std::move(fSearch);
    sso::setVisible(spinner, false);
    if (!search)
        return;
    if (failed) {
        BOOST_LOG_TRIVIAL(error) << "SSO - LoginPanel - UserSearchEndpoint - " << failure;
        return;
    }
    const auto& users = search->getUsers();
    // A login name with two matches falls to the last branch and shows the label; an address with
    // two matches is only logged and leaves the label as it is.
    if (users.size() == 1) {
        BOOST_LOG_TRIVIAL(debug) << (byEmail ? "SSO - LoginPanel - searching email > found"
                                             : "SSO - LoginPanel - searching login name > found");
        sso::setVisible(invalidLoginEmailLabel, false);
        if (auto found = fOnUserFound)
            found(this, users.front()->loginName, users.front()->id);
    } else if (byEmail && users.size() > 1) {
        // The address stays out of the log: the count says enough.
        BOOST_LOG_TRIVIAL(error) << "SSO - LoginPanel - " << users.size() << " users retrieved for email: [email]";
    } else {
        BOOST_LOG_TRIVIAL(debug) << (byEmail ? "SSO - LoginPanel - searching email > not found"
                                             : "SSO - LoginPanel - searching login name > not found");
        sso::setVisible(invalidLoginEmailLabel, true);
    }
}

void LoginPanel::_inputCancelled(GXObject*, unsigned int)
{
    BOOST_LOG_TRIVIAL(debug) << "SSO - LoginPanel - _inputCancelled";
    if (auto cancel = fOnCancel)
        cancel(this, "", 0);
}

bool LoginPanel::keyPressed(GXKeyCode keyCode)
{
    if (keyCode != kBackKey)
        return false;
    _inputCancelled();
    return true;
}

} // namespace extension
} // namespace gx

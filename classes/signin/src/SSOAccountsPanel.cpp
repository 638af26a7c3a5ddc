/*
 * Shows the signed-in account with its e-mail state and its links to registered partners, and lets
 * the player change them. After loading, the panel hides its nodes and requests the user's
 * details; _onUserDetails fills the account part and _refreshPartners turns on what fits each
 * partner row. Link, unlink and partner login end in a new request, so the display is rebuilt from
 * the service's answer. Three endpoint members hold the running requests, and _cancelWebServices
 * drops them before another starts. A touch on the debug area swaps its short text for a longer
 * one.
 */
#include "kvsignin/SSOAccountsPanel.h"

#include "kvsignin/SSOController.h"

#include "kvapp/ApplicationBase.h"

#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/MessageBoxController.h"

#include "gxext/controls/GXControlButton.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/PushNotificationManager.h"
#include "webservices/SSOPartner.h"
#include "webservices/WebServiceSettings.h"

#include "gx/GXFileUtils.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

#include "VRN/Logging.h"
#include "VRN/Permissions.h"
#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"
#include "VRN/URL.h"
#include "VRN/Version.h"

namespace gx {
namespace extension {

namespace {
const int kPartnerPermission = 1001;
// Compared with the error value of a failed link request: a match opens a message that names the
// conflicting login. A failed unlink is only logged, whatever its value.
const int kPartnerConflict = 12;

// The partner's own text of a key ("<key><partner>") when there is one, else the key's.
std::string partnerText(const std::string& key, const std::string& partnerName)
{
    // For the key LoginSettingsPanel_UnlinkButton and the partner Steam this looks up
    // LoginSettingsPanel_UnlinkButtonSteam; an empty result counts as no text of its own.
    const std::string own = sso::localized(key + partnerName);
    return own.empty() ? sso::localized(key) : own;
}

// A null node or one that is not a GXControlButton is skipped, because the cast then gives null.
void setButtonTitle(GXNode* node, const std::string& title)
{
    if (auto* button = dynamic_cast<GXControlButton*>(node))
        button->setTitleForAllStates(title);
}

// The settings are flushed first, so that flushing the file system afterwards includes what they
// have just written.
void flushSettings()
{
    if (auto* settings = VRN::ApplicationBaseSettings::sharedSettings())
        settings->flush();
    if (GXFileUtils* files = GXFileUtils::sharedFileUtils())
        files->flushVFS();
}

// Opens an https page with the system handler after the player agreed.
void askThenOpen(const std::string& address, const std::string& messageKey)
{
    VRN::URL url;
    // An address that does not parse, is not valid or has another scheme ends here without a
    // message box, so the player is asked only about a page that can be opened.
    if (!url.parse(address) || !url.isValid() || url.getScheme() != VRN::URL::SCHEME_HTTPS)
        return;
    auto box = MessageBoxController::createWithTwoButtons(sso::localized("LoginSettingsPanel_Leave_Title"),
                                                          sso::localized(messageKey), sso::localized("MessageBox_Yes"),
                                                          sso::localized("MessageBox_No"));
    if (!box)
        return;
    // The answer comes after this function has returned, so the callback holds its own copy of
    // url. A choice other than OK opens nothing.
    box->showInRunningScene(
        [url](MessageBoxController*, MessageBoxController::UserChoice choice) {
            if (choice == MessageBoxController::OK)
                VRN::openURL(url);
        },
        false);
}
} // namespace

GXObjectPtr<SSOAccountsPanel> SSOAccountsPanel::create()
{
    auto panel = GXObjectPtr<SSOAccountsPanel>::adopt(new SSOAccountsPanel());
    panel->load("SSOAccountsPanel");
    return panel;
}

SSOAccountsPanel::SSOAccountsPanel() : SSOPanel("SSOAccountsPanel")
{
    fTitle = sso::localized("LoginSettingsPanel_Title");
}

SSOAccountsPanel::~SSOAccountsPanel()
{
    // Requests and callbacks go first, so that nothing is reported from a panel whose nodes are
    // being released.
    _cancelWebServices();
    fCloseCallback = nullptr;
    fSignOutCallback = nullptr;
    fGiveEmailCallback = nullptr;
    fChoosePlatformUserIdCallback = nullptr;
    // The box points back to this panel as its delegate, so the link is cut before the box is
    // released below.
    if (auto* box = dynamic_cast<GXMultilineTextBox*>(debugInfosTextBox))
        box->delegate = nullptr;
    sso::releaseNodes({vrnLoginName, vrnId, vrnEmail, debugInfosLabel, coppaLabel, debugInfosTextBoxContainer,
                       debugInfosTextBox, logoutButton, getMyPasswordButton, editMyProfileButton, updateMyEmailButton,
                       supportButton});
    // Entries may be null where no node was bound. A new Row needs a place in this list, in
    // _fillBindings and in _resetDisplay; left out here, its nodes would keep their reference.
    for (Row* row : {&fIcons, &fLabels, &fRationaleMessages, &fSettingsMessages, &fPartnerLogins, &fChecks, &fWarnings,
                     &fLinkButtons, &fUnlinkButtons, &fRepairButtons, &fSettingsButtons, &fLoginButtons})
        for (GXNode* node : *row)
            if (node)
                node->release();
}

void SSOAccountsPanel::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, GXNode**> nodes[] = {{"vrnLoginName", &vrnLoginName},
                                                      {"vrnId", &vrnId},
                                                      {"vrnEmail", &vrnEmail},
                                                      {"debugInfosLabel", &debugInfosLabel},
                                                      {"coppaLabel", &coppaLabel},
                                                      {"debugInfosTextBoxContainer", &debugInfosTextBoxContainer},
                                                      {"debugInfosTextBox", &debugInfosTextBox},
                                                      {"logoutButton", &logoutButton},
                                                      {"getMyPasswordButton", &getMyPasswordButton},
                                                      {"editMyProfileButton", &editMyProfileButton},
                                                      {"updateMyEmailButton", &updateMyEmailButton},
                                                      {"supportButton", &supportButton}};
    for (const auto& [name, target] : nodes)
        members->addMember(name, target);
    const std::pair<const char*, Row*> rows[] = {{"partner_icon", &fIcons},
                                                 {"partner_label", &fLabels},
                                                 {"partner_rationale_message", &fRationaleMessages},
                                                 {"partner_settings_message", &fSettingsMessages},
                                                 {"partner_login", &fPartnerLogins},
                                                 {"partner_check", &fChecks},
                                                 {"partner_warning", &fWarnings},
                                                 {"partner_link_button_", &fLinkButtons},
                                                 {"partner_unlink_button_", &fUnlinkButtons},
                                                 {"partner_repair_button_", &fRepairButtons},
                                                 {"partner_settings_button_", &fSettingsButtons},
                                                 {"partner_login_button_", &fLoginButtons}};
    // Layout names count from 1 and the arrays from 0: i = 0 binds partner_icon1 to fIcons[0] and
    // partner_link_button_1 to fLinkButtons[0]. The button prefixes carry their own trailing
    // underscore.
    for (const auto& [prefix, row] : rows)
        for (int i = 0; i < kRows; ++i)
            members->addMember(std::string(prefix) + std::to_string(i + 1), &(*row)[std::size_t(i)]);
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onOKButtonClicked", gxcontrol_selector(SSOAccountsPanel::_onOKButtonClicked));
    selectors->addSelector("_onLogoutButtonClicked", gxcontrol_selector(SSOAccountsPanel::_onLogoutButtonClicked));
    selectors->addSelector("_onGetMyPasswordButtonClicked",
                           gxcontrol_selector(SSOAccountsPanel::_onGetMyPasswordButtonClicked));
    selectors->addSelector("_onEditAccountButtonClicked",
                           gxcontrol_selector(SSOAccountsPanel::_onEditAccountButtonClicked));
    selectors->addSelector("_onSetEmailButtonClicked", gxcontrol_selector(SSOAccountsPanel::_onSetEmailButtonClicked));
    selectors->addSelector("_onSupportButtonClicked", gxcontrol_selector(SSOAccountsPanel::_onSupportButtonClicked));
    // The nodes above follow kRows, but these handlers are written out for partners 1 and 2, so a
    // larger kRows also needs more handlers here.
    selectors->addSelector("_onLinkPartner1Clicked", gxcontrol_selector(SSOAccountsPanel::_onLinkPartner1Clicked));
    selectors->addSelector("_onLinkPartner2Clicked", gxcontrol_selector(SSOAccountsPanel::_onLinkPartner2Clicked));
    selectors->addSelector("_onUnlinkPartner1Clicked", gxcontrol_selector(SSOAccountsPanel::_onUnlinkPartner1Clicked));
    selectors->addSelector("_onUnlinkPartner2Clicked", gxcontrol_selector(SSOAccountsPanel::_onUnlinkPartner2Clicked));
    selectors->addSelector("_onLoginPartner1Clicked", gxcontrol_selector(SSOAccountsPanel::_onLoginPartner1Clicked));
    selectors->addSelector("_onLoginPartner2Clicked", gxcontrol_selector(SSOAccountsPanel::_onLoginPartner2Clicked));
    for (const char* name : {"_onRepairPartner1Clicked", "_onRepairPartner2Clicked", "_onSettingsPartner1Clicked",
                             "_onSettingsPartner2Clicked"})
        selectors->addSelector(name, gxcontrol_selector(SSOAccountsPanel::_doNothing));
}

void SSOAccountsPanel::_didLoad()
{
    // Clears the display before the request, so the panel shows no account data until an answer
    // arrives. The label gets the text without the device token.
    _resetDisplay();
    _requestUserDetails();
    sso::setText(debugInfosLabel, _debugText(false));
    _watchDebugTextTouch();
}

// Makes the debug area open the long text when touched. The text box starts hidden, and if either
// node is absent or of another type the label simply stays as it is.
void SSOAccountsPanel::_watchDebugTextTouch()
{
    auto* box = dynamic_cast<GXMultilineTextBox*>(debugInfosTextBox);
    auto* area = dynamic_cast<GXSmartLayer*>(debugInfosTextBoxContainer);
    if (!box || !area)
        return;
    box->delegate = this;
    box->setVisible(false);
    // The callback is stored in a node that this panel holds, so a GXObjectPtr in it would keep
    // the two alive through each other. The sentinel does not hold the panel; its object is tested
    // on each touch before use.
    auto self = sharedSentinel();
    area->setTouchCallback([self](GXSmartLayer* layer, GXSmartLayer::TouchSequence phase, GXTouch* touch, GXEvent*) {
        // Only the start of a touch inside the layer counts; false leaves the rest alone. The null
        // tests have to come before getLocation, which needs the touch.
        if (phase != GXSmartLayer::TouchSequence::Began || !touch || !self || !self->object ||
            !layer->hitTest(touch->getLocation()))
            return false;
        static_cast<SSOAccountsPanel*>(self->object)->_showLongDebugText();
        return true;
    });
}

// Swaps the label for the text box and gives it the focus. textBoxDidEndEditing swaps them back
// when editing ends. The text is built anew at each touch, this time with the device token.
void SSOAccountsPanel::_showLongDebugText()
{
    auto* box = dynamic_cast<GXMultilineTextBox*>(debugInfosTextBox);
    if (!box)
        return;
    box->setText(_debugText(true));
    box->setVisible(true);
    box->retainFocus();
    sso::setVisible(debugInfosLabel, false);
}

// Enter closes the panel just as the OK button does, and true reports the key as handled.
bool SSOAccountsPanel::keyEnterClicked()
{
    _close();
    return true;
}

void SSOAccountsPanel::textBoxDidEndEditing(GXMultilineTextBox*)
{
    sso::setVisible(debugInfosTextBox, false);
    sso::setVisible(debugInfosLabel, true);
}

void SSOAccountsPanel::_close()
{
    // The callback is copied to a local before the call, so it can replace or clear
    // fCloseCallback, or let go of this panel, without destroying the function that is running.
    // The other callbacks here are called in the same way.
    if (auto close = fCloseCallback)
        close(this);
}

void SSOAccountsPanel::_onOKButtonClicked(GXObject*, unsigned int) { _close(); }

void SSOAccountsPanel::_onLogoutButtonClicked(GXObject*, unsigned int)
{
    if (auto signOut = fSignOutCallback)
        signOut(this);
}

void SSOAccountsPanel::_onGetMyPasswordButtonClicked(GXObject*, unsigned int) { _sendPassword(); }
void SSOAccountsPanel::_onEditAccountButtonClicked(GXObject*, unsigned int) { _editAccount(); }

void SSOAccountsPanel::_onSetEmailButtonClicked(GXObject*, unsigned int)
{
    if (auto giveEmail = fGiveEmailCallback)
        giveEmail(this);
}

void SSOAccountsPanel::_onSupportButtonClicked(GXObject*, unsigned int)
{
    // The host and the path are joined with no slash between them, so apiHost has to end with one.
    // The same holds for the addresses in _editAccount.
    askThenOpen("https://" + VRN::WebServiceSettings::apiHost() + "support", "LoginSettingsPanel_Support_Message");
}

void SSOAccountsPanel::_cancelWebServices()
{
    // The three endpoints have different types, hence the generic lambda. Each is cancelled before
    // its pointer is dropped, and an empty one is skipped, so the method can be called at any
    // time.
    auto drop = [](auto& service) {
        if (service) {
            service->cancel();
            service.reset();
        }
    };
    drop(fUserDetailsEndpoint);
    drop(fPasswordEndpoint);
    drop(fPartnerEndpoint);
}

// Returns the account and partner nodes to hidden or empty. _refreshPartnerRow mostly turns nodes
// on, so without this step a link button from the last refresh would still show after the partner
// was linked. coppaLabel and the debug nodes are not touched.
void SSOAccountsPanel::_resetDisplay()
{
    for (GXNode* label : {vrnLoginName, vrnId, vrnEmail})
        sso::setText(label, "");
    for (GXNode* button : {logoutButton, getMyPasswordButton, editMyProfileButton, updateMyEmailButton, supportButton})
        sso::setVisible(button, false);
    for (const Row* row :
         {&fIcons, &fLabels, &fRationaleMessages, &fSettingsMessages, &fPartnerLogins, &fChecks, &fWarnings,
          &fLinkButtons, &fUnlinkButtons, &fRepairButtons, &fSettingsButtons, &fLoginButtons})
        for (GXNode* node : *row)
            sso::setVisible(node, false);
}

void SSOAccountsPanel::_requestUserDetails()
{
    // Drops a details request still running as well as a pending password or partner request, so
    // that an older answer does not overwrite the newer one.
    _cancelWebServices();
    // The partners are requested with the user because _refreshPartnerRow compares user.partners
    // with the partner accounts on this machine.
    fUserDetailsEndpoint =
        VRN::UserDetailsEndpoint::createForMe(sso::gate(), VRN::OAuthGate::Silent, VRN::UserExtrasPartners);
    GXObjectPtr<SSOAccountsPanel> self(this);
    fUserDetailsEndpoint->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        // Status and outcome are read while the service is at hand; the posted task gets plain
        // values only. A failure with status 401 becomes refused, while one with status 500 is
        // failed but not refused.
        const int status = static_cast<VRN::Endpoint*>(service)->getEffectiveStatus();
        // Only the service's refusal of the token means the account is gone from this machine.
        const bool refused = failed && (status == 401 || status == 403);
        sso::postRetained(self.get(), [self, failed = failed, refused, failure = failure] {
            self->_onUserDetails(failed, refused, failure);
        });
    });
}

void SSOAccountsPanel::_onUserDetails(bool failed, bool refused, const std::string& failure)
{
    // Takes the endpoint out of the member, so it stays alive for this call and is dropped at the
    // end. No endpoint, a failed request or an answer without a user all lead to the error path
    // below.
    auto details = std::move(fUserDetailsEndpoint);
    auto user = details && !failed ? details->getUser() : nullptr;
    if (!user) {
        BOOST_LOG_TRIVIAL(error) << "SSOAccountsPanel - UserDetailsEndpoint - " << failure;
        sso::setText(vrnLoginName, refused ? std::string() : sso::localized("AccountServiceUnreachable_Title"));
        // A refusal signs the player out. Other failures only put the unreachable text in place of
        // the name, so a network problem does not cost the player the account.
        if (refused)
            if (auto signOut = fSignOutCallback)
                signOut(this);
        return;
    }
    sso::setText(vrnLoginName, user->loginName);
    // Kept for _sendPassword, which needs the id later. The button that calls it stays hidden
    // until this method shows it.
    fUserId = user->id;
    sso::setText(vrnId, VRN::StringUtils::format("# %d", fUserId));
    // Either information block may be absent. Without the public one the address counts as not
    // valid; with a valid address but no private block, vrnEmail stays empty while the password
    // button still appears.
    const bool emailValid = user->publicInformation && user->publicInformation->emailValid;
    if (emailValid && user->privateInformation)
        sso::setText(vrnEmail, user->privateInformation->email);
    if (coppaLabel) {
        // An answer without private information counts as false, and false is stored too, so a
        // flag saved by an earlier account does not linger.
        const bool coppa = user->privateInformation && user->privateInformation->coppa;
        if (auto* settings = VRN::ApplicationBaseSettings::sharedSettings())
            settings->setBoolForKey("coppaFlag", coppa);
        coppaLabel->setVisible(coppa);
    }
    // Exactly one of these two buttons shows: a password can be sent only to a valid address, and
    // without one the player is offered to give it.
    sso::setVisible(updateMyEmailButton, !emailValid);
    sso::setVisible(getMyPasswordButton, emailValid);
    for (GXNode* button : {logoutButton, editMyProfileButton, supportButton})
        sso::setVisible(button, true);
    _refreshPartners(*user);
}

void SSOAccountsPanel::_refreshPartners(const VRN::VRNUser& user)
{
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    // Stops at the shorter of the partner list and the rows, so partners beyond kRows are not
    // shown. When a row returns false, the rows after it stay hidden as _resetDisplay left them:
    // with two partners, a first one offered for linking hides the second.
    for (std::size_t i = 0; i < partners.size() && i < std::size_t(kRows); ++i)
        if (!_refreshPartnerRow(*partners[i], int(i), user))
            return;
}

// False when the refresh stops at this row (an unlinked partner offered for linking).
bool SSOAccountsPanel::_refreshPartnerRow(VRN::SSOPartner& partner, int row, const VRN::VRNUser& user)
{
    // The row depends on three questions: does the user have a link to this partner, is the
    // partner signed in here, and do the two partner accounts agree. Nodes are expected to be
    // hidden already, since few branches hide anything.
    const std::size_t r = std::size_t(row);
    auto* icon = dynamic_cast<GXSprite*>(fIcons[r]);
    // Both the sprite and the frame are needed; with either absent the icon stays hidden and the
    // rest of the row is still filled.
    if (GXSpriteFrame* frame = GXSpriteFrame::spriteFrameWithName(partner.getIconName()); icon && frame) {
        icon->setDisplayFrame(frame);
        icon->setVisible(true);
    }
    sso::setText(fLabels[r], SSOController::getPartnerLabel(partner.getPartnerName()));
    sso::setVisible(fLabels[r], true);
    setButtonTitle(fUnlinkButtons[r], partnerText("LoginSettingsPanel_UnlinkButton", partner.getPartnerName()));
    const bool authenticated = partner.isAuthenticated();
    auto* permissions = VRN::PermissionManager::getInstance();
    // Without a permission manager both answers are false, which leads to the settings message
    // rather than to the rationale.
    const bool granted = permissions && permissions->isPermissionGranted(kPartnerPermission);
    const bool rationale = permissions && permissions->shouldShowPermissionRationale(kPartnerPermission);
    // Linking can start at once only with the permission granted and a partner that offers no
    // choice of platform user id. _linkPartner refuses a partner with such a choice, so its row
    // gets an explanation instead of the plain link button.
    const bool direct = granted && !partner.hasPlatformUserIdChoice();
    // In place of the label, why the permission is needed, with the row's button that asks for it,
    // or the way to the settings where it is given.
    auto explain = [&](const char* rationaleKey, GXNode* rationaleButton, const char* settingsKey) {
        // With rationale true, the row shows its rationale message and the button passed in; with
        // false, the settings message and the settings button. The lambda captures by reference
        // and so must not be kept beyond this call.
        GXNode* message = rationale ? fRationaleMessages[r] : fSettingsMessages[r];
        sso::setText(message, sso::localized(rationale ? rationaleKey : settingsKey));
        sso::setVisible(message, true);
        sso::setVisible(rationale ? rationaleButton : fSettingsButtons[r], true);
        sso::setVisible(fLabels[r], false);
    };
    bool matched = false;
    // The loop goes on after a link to a different partner account, because a later link may still
    // agree. With links to accounts A and B and B signed in here, the first raises the warning,
    // and the second shows the check mark and hides the warning again.
    for (const auto& link : user.partners) {
        if (!link || link->partnerId != partner.getPartnerCode())
            continue;
        matched = true;
        // The partner's user id is compared only when the partner is signed in. Otherwise the row
        // offers the login, provided the partner can authenticate at all.
        if (!authenticated) {
            sso::setVisible(fLoginButtons[r], partner.canAuthenticate());
        } else if (link->partnerUserId == partner.getPartnerUserId()) {
            sso::setText(fPartnerLogins[r], partner.getPartnerUserName());
            for (GXNode* node : {fPartnerLogins[r], fChecks[r], fUnlinkButtons[r]})
                sso::setVisible(node, true);
            sso::setVisible(fWarnings[r], false);
            return true;
        } else {
            // The user is linked to another partner account than the one signed in here. Unlinking
            // is hidden for this row, and the repair text appears unless the row is direct.
            sso::setVisible(fWarnings[r], true);
            sso::setVisible(fUnlinkButtons[r], false);
            if (!direct)
                explain("LoginSettingsPanel_RepairRationaleMessage", fRepairButtons[r],
                        "LoginSettingsPanel_RepairSettingsMessage");
        }
    }
    // A link was found but none agreed; the row already shows its login button or warning, so the
    // offers to link below must not be added.
    if (matched)
        return true;
    if (!authenticated) {
        sso::setVisible(fLoginButtons[r], partner.canAuthenticate());
        return true;
    }
    // With the permission granted and no id choice, the link button shows under the label and the
    // refresh stops. Without the permission but with a rationale to show, the row gets the
    // rationale message and the same button, and the refresh goes on.
    if (direct) {
        sso::setVisible(fLinkButtons[r], true);
        return false;
    }
    explain("LoginSettingsPanel_LinkRationaleMessage", fLinkButtons[r], "LoginSettingsPanel_LinkSettingsMessage");
    return true;
}

void SSOAccountsPanel::_linkPartner(int index)
{
    // Pending requests are dropped even when the index is then rejected, so a click on a row
    // without a partner still ends them.
    _cancelWebServices();
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    if (index < 0 || std::size_t(index) >= partners.size() || partners[std::size_t(index)]->hasPlatformUserIdChoice())
        return;
    _runPartnerRequest(index, true);
}

// Unlike linking, this does not ask whether the partner has a platform user id choice; a valid
// index is enough.
void SSOAccountsPanel::_unlinkPartner(int index)
{
    _cancelWebServices();
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    if (index >= 0 && std::size_t(index) < partners.size())
        _runPartnerRequest(index, false);
}

// Signs in to the partner first, because the request needs its user id and token, and then adds or
// removes the link. The index is not tested here: the callers must have checked it against the
// partner list. If the sign-in fails, nothing is sent and the display stays as it is.
void SSOAccountsPanel::_runPartnerRequest(int index, bool link)
{
    GXObjectPtr<SSOAccountsPanel> self(this);
    VRN::SSOPartner* partner = VRN::SSOPartner::getRegisteredPartners()[std::size_t(index)].get();
    partner->authenticate([self, index, link](VRN::SSOPartner* authenticated, bool success) {
        if (!success || !authenticated)
            return;
        auto create = link ? VRN::UserPartnerEndpoint::createAddLink : VRN::UserPartnerEndpoint::createRemoveLink;
        self->fPartnerEndpoint =
            create(sso::gate(), VRN::OAuthGate::Silent, authenticated->getPartnerCode(),
                   authenticated->getPartnerUserId(), authenticated->getToken(), authenticated->getExtra());
        self->fPartnerEndpoint->execute(
            [self, index, link](VRN::WebService* service, const boost::system::error_code& error) {
                const auto [failed, failure] = sso::outcome(service, error);
                const int value = sso::errorValue(service, error);
                // Copied now because the posted task runs later and _onPartnerRequest starts by
                // releasing the endpoint. The cast fits, as the service being answered is the
                // UserPartnerEndpoint that was executed above.
                const std::string conflict = static_cast<VRN::UserPartnerEndpoint*>(service)->conflictingLogin;
                sso::postRetained(self.get(), [self, index, link, failed = failed, value, conflict, failure = failure] {
                    self->_onPartnerRequest(index, link, failed, value, conflict, failure);
                });
            });
    });
}

void SSOAccountsPanel::_onPartnerRequest(int index, bool link, bool failed, int errorValue,
                                         const std::string& conflictLogin, const std::string& failure)
{
    // The request is over whatever its result, so the endpoint goes first; a new request started
    // below then finds the member empty.
    fPartnerEndpoint.reset();
    if (!failed) {
        // After a success the rows are not patched one by one: they are cleared and filled again
        // from a new details answer, which also covers the partners after this one.
        flushSettings();
        _resetDisplay();
        _requestUserDetails();
        return;
    }
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    // Only a failed link with the conflict value, for a partner still in the list, goes on to the
    // message box. An unlink failing with the same value 12 is logged and nothing is shown.
    if (!link || errorValue != kPartnerConflict || std::size_t(index) >= partners.size()) {
        BOOST_LOG_TRIVIAL(error) << (link ? "UserPartnerEndpoint::createLink - "
                                          : "UserPartnerEndpoint::createUnlink - ")
                                 << failure;
        return;
    }
    const std::string name = partners[std::size_t(index)]->getPartnerName();
    // The localized text serves as the format and receives the partner's label first and the
    // conflicting login second, so translations have to keep that order.
    const std::string format = partnerText("LoginSettingsPanel_LinkErrorMessage", name);
    const std::string message =
        VRN::StringUtils::format(format.c_str(), SSOController::getPartnerLabel(name), conflictLogin);
    auto box = MessageBoxController::create(partnerText("LoginSettingsPanel_LinkErrorTitle", name), message,
                                            sso::localized("MessageBox_OK"));
    if (box)
        box->showInRunningScene(nullptr, false);
}

void SSOAccountsPanel::_loginPartner(int index)
{
    const auto& partners = VRN::SSOPartner::getRegisteredPartners();
    if (index < 0 || std::size_t(index) >= partners.size())
        return;
    GXObjectPtr<SSOAccountsPanel> self(this);
    // The result is ignored on purpose of the refresh: whether the sign-in worked or not,
    // _refreshPartnerRow asks the partner again and shows the row to match.
    partners[std::size_t(index)]->authenticate([self](VRN::SSOPartner*, bool) {
        self->_resetDisplay();
        self->_requestUserDetails();
    });
}

void SSOAccountsPanel::_sendPassword()
{
    _cancelWebServices();
    // Relies on fUserId from the last details answer.
    fPasswordEndpoint = VRN::UserPasswordEndpoint::create(sso::gate(), fUserId);
    GXObjectPtr<SSOAccountsPanel> self(this);
    fPasswordEndpoint->execute([self](VRN::WebService* service, const boost::system::error_code& error) {
        const auto [failed, failure] = sso::outcome(service, error);
        sso::postRetained(self.get(), [self, failed = failed, failure = failure] {
            // Success shows as a check mark in front of the button's title, and a failure only in
            // the log. The endpoint is released last in either case.
            if (!failed)
                setButtonTitle(self->getMyPasswordButton,
                               "\u2713 " + sso::localized("LoginSettingsPanel_GetMyPasswordButton"));
            else
                BOOST_LOG_TRIVIAL(error) << "UserPasswordEndpoint - " << failure;
            self->fPasswordEndpoint.reset();
        });
    });
}

void SSOAccountsPanel::_editAccount()
{
    auto gate = sso::gate();
    if (!gate)
        return;
    // The callback captures nothing from the panel, so it can still run after the panel is gone.
    // Without a token it ends quietly.
    gate->retrieveTokenForScope(
        VRN::OAuthToken::Private, VRN::OAuthGate::Silent, [](std::shared_ptr<VRN::OAuthToken> token) {
            if (!token)
                return;
            // site starts the page address and appears again inside the returnto value. Both query
            // values are escaped, since a character such as & in them would otherwise split the
            // query.
            const std::string site = "https://" + VRN::WebServiceSettings::apiHost();
            // Both addresses are https: the token never travels in the clear.
            askThenOpen(site + "en/login/oauth?access_token=" + VRN::URL::escape(token->accessToken) +
                            "&returnto=" + VRN::URL::escape(site + "myaccount/"),
                        "LoginSettingsPanel_EditAccount_Message");
        });
}

namespace {

// "Steam" only while the store's client answers, as the store partner sees it.
std::string distributionName()
{
    // Both conditions must hold for the same partner; an empty partner list gives Direct.
    for (const auto& partner : VRN::SSOPartner::getRegisteredPartners())
        if (partner->getPartnerName() == "Steam" && partner->canAuthenticate())
            return "Steam";
    return "Direct";
}

} // namespace

std::string SSOAccountsPanel::_debugText(bool withToken) const
{
    // The store's id of the application is configuration: one set empty leaves the version alone.
    std::string storeId = VRN::getAppleAppId();
    // The platform's id is passed as the default, so it stays in use when the settings hold no
    // value for the key.
    if (auto* settings = VRN::ApplicationBaseSettings::sharedSettings())
        storeId = settings->getStringForKey("storeAppId", storeId);
    // A store id of 42 puts "42 - " before the version; with an empty id the separator is left out
    // as well.
    std::string text = storeId.empty() ? VRN::getVersionString() : storeId + " - " + VRN::getVersionString();
    text += "\nLinux - " + distributionName();
    if (!VRN::getPlatformDebugInfo().empty())
        text += "\n" + VRN::getPlatformDebugInfo();
    // Logged without the device token: it names the player's device.
    BOOST_LOG_TRIVIAL(debug) << text;
    // Has to stay below the log line, which would otherwise write the token too. _didLoad asks for
    // the text without it, _showLongDebugText with it, and an empty token adds no heading.
    if (withToken) {
        const std::string token = VRN::PushNotificationManager::getInstance().getDeviceToken();
        if (!token.empty())
            text += "\n\nToken: " + token;
    }
    return text;
}

} // namespace extension
} // namespace gx

/*
 * Shows the player's sign-in state as a banner that opens and folds, with a login button, a round
 * avatar and a restriction badge. refresh() is the hub: it derives a LoginStatus from the button's
 * enabled state and the OAuth gate, maps it to a BannerState, starts the matching layout
 * animation, then updates button, avatar and spinner. What a click does depends on the fold state
 * first and on the status second. Callbacks that must not keep the banner alive find it through a
 * weak sentinel; a few others hold it with a counted pointer.
 */
#include "kvoffline/LoginBannerController.h"

#include "kvapp/ApplicationBase.h"
#include "webservices/Authentication.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/layout/GXBAnimationManager.h"

#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <memory>

namespace gx {
namespace extension {

namespace {

const char* const kMaskFrame = "avatars-round-mask.png";

// Gives the first half of an animation's name, to which _runMove adds suffixOf the new state:
// leaving Hidden for Partial gives "HiddenToPartial". FullTimed falls to the default and shares
// the names of Full, as only the collapse timer sets it apart.
const char* prefixOf(LoginBannerController::BannerState state)
{
    switch (state) {
    case LoginBannerController::BannerState::Hidden:
        return "HiddenTo";
    case LoginBannerController::BannerState::Partial:
        return "PartialTo";
    default:
        return "FullTo";
    }
}

const char* suffixOf(LoginBannerController::BannerState state)
{
    switch (state) {
    case LoginBannerController::BannerState::Hidden:
        return "Hidden";
    case LoginBannerController::BannerState::Partial:
        return "Partial";
    default:
        return "Full";
    }
}

// The sprite's frame cut to the round mask: the picture covers the mask.
void maskDisplayFrame(GXNode* node)
{
    // A node that is no sprite, a missing mask or a sprite without a frame leaves the picture as
    // it is.
    auto* sprite = dynamic_cast<GXSprite*>(node);
    GXSpriteFrame* mask = GXSpriteFrame::spriteFrameWithName(kMaskFrame);
    if (!sprite || !mask || !sprite->displayFrame())
        return;
    GXObjectPtr<GXTexture2D> texture = composeMaskedTexture(sprite->displayFrame(), mask);
    if (texture)
        sprite->setDisplayFrame(GXSpriteFrame::createWithTexture(texture.get()));
}

// The badge's notes are gold for the dark screens; on the parchment they read in brown.
void darkenNotes(GXNode* node)
{
    if (!node)
        return;
    if (auto* label = dynamic_cast<GXLabelTTF*>(node))
        label->setColor(gxColor3B{110, 72, 20});
    // Labels can sit at any depth, so the walk covers the whole subtree; other nodes keep their
    // colour but their children are still visited.
    if (GXArray* children = node->getChildren())
        for (GXObject* child : *children)
            darkenNotes(static_cast<GXNode*>(child));
}

} // namespace

GXObjectPtr<LoginBannerController> LoginBannerController::create()
{
    auto banner = GXObjectPtr<LoginBannerController>::adopt(new LoginBannerController());
    banner->load("LoginBannerController", false);
    return banner;
}

// With a null container the banner is still made and still observes, but its nodes are not put
// into a scene here.
GXObjectPtr<LoginBannerController> LoginBannerController::createForScreen(GXNode* container,
                                                                          std::function<void()> signIn)
{
    GXObjectPtr<LoginBannerController> banner = create();
    // The signup path is set before signIn runs, so that the sign-in starts with it.
    banner->fLoginAction = [signIn] {
        authentication::AuthenticationManager::setSignupPath("organic");
        if (signIn)
            signIn();
    };
    if (container && banner->getRootNode())
        container->addChild(banner->getRootNode());
    // The observers capture the sentinel, not a counted pointer: that would keep the banner alive
    // as long as it is observed, and the destructor that removes the observers would not run.
    WeakSentinel self = banner->sharedSentinel();
    VRN::NotificationCenter& centre = VRN::NotificationCenter::getInstance();
    // Observed by the banner, not by its screen: a screen drops every observation of its own when it enters
    // or leaves. The player sees a token refused or a sign-in made elsewhere at once.
    void* observer = banner.get();
    centre.addObserver(observer, "ApplicationDidLoseOnlineAuthorizationNotifID",
                       [self](void*, const VRN::Notification&) {
                           auto* live = static_cast<LoginBannerController*>(self->object);
                           if (!live)
                               return;
                           // Open account settings are closed before the refresh, so they do not
                           // stay up over a banner that has lost its authorization.
                           if (live->isSSOControllerRunning())
                               live->clearSSOSettings();
                           live->refresh();
                       });
    centre.addObserver(observer, "ApplicationDidGainOnlineAuthorizationNotifID",
                       [self](void*, const VRN::Notification&) {
                           if (auto* live = static_cast<LoginBannerController*>(self->object))
                               live->refresh();
                       });
    // A sign-in the screen did not ask for (the games' count, a panel's request) ends without telling the
    // screen. The gate tells its change before it answers the requests that waited: a banner that shows a
    // sign-in under way looks again on the next frame.
    centre.addObserver(observer, "TokensDidChangeNotification", [self](void*, const VRN::Notification&) {
        auto* live = static_cast<LoginBannerController*>(self->object);
        if (live && live->getStatus() == LoginStatus::SigningIn)
            live->refreshLater();
    });
    return banner;
}

// Queues the refresh for the main thread instead of running it inside the caller. The banner is
// looked up when the operation runs: one destroyed meanwhile is skipped, yet "also" is still
// called. Without an operation pool neither happens.
void LoginBannerController::refreshLater(std::function<void()> also)
{
    WeakSentinel self = sharedSentinel();
    auto pool = GXOperationPool::instance();
    if (!pool)
        return;
    pool->executeInMainThreadLater([self, also] {
        if (auto* banner = static_cast<LoginBannerController*>(self->object))
            banner->refresh();
        if (also)
            also();
    });
}

LoginBannerController::~LoginBannerController()
{
    // The observers were registered under the banner's address, so the same pointer removes them.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _cancelCollapseTimer();
    if (fAvatarRequest.isValid())
        AvatarManager::cancelSharedRequest(fAvatarRequest);
    // The badge controller was built on loginRestrictionBadge, so it goes before that node is
    // released.
    fRestrictionBadgeController = nullptr;
    // The bound members hold counted references, given back here; one that the layout did not fill
    // is null.
    for (GXNode* node :
         {loginButton, avatarContainer, avatarPlaceholder, avatarPortrait, spinner, loginRestrictionBadge})
        if (node)
            node->release();
    // Account settings opened from the banner go with it.
    clearSSOSettings();
    fLoginAction = nullptr;
}

void LoginBannerController::_fillBindings(GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("loginButton", &loginButton);
    members->addMember("avatarContainer", &avatarContainer);
    members->addMember("avatarPlaceholder", &avatarPlaceholder);
    members->addMember("avatarPortrait", &avatarPortrait);
    members->addMember("spinner", &spinner);
    members->addMember("loginRestrictionBadge", &loginRestrictionBadge);
    bindings.getSelectorResolver()->addSelector("_onLoginBannerClicked",
                                                gxcontrol_selector(LoginBannerController::_onLoginBannerClicked));
}

void LoginBannerController::_didLoad()
{
    NodeController::_didLoad();
    // The layout's members must be bound by now, because the controller takes
    // loginRestrictionBadge as its place.
    fRestrictionBadgeController = OnlineFeatureRestrictionBadgeController::create(
        {OnlineFeatureRestriction::NoInternetConnection, OnlineFeatureRestriction::NoInfraConnection},
        loginRestrictionBadge);
    darkenNotes(fRestrictionBadgeController->getRootNode());
    WeakSentinel self = sharedSentinel();
    // None and NoInfraConnection leave the button enabled, other reasons disable it. This is more
    // than looks: refresh() reads a disabled button as LoginStatus::Unavailable.
    fRestrictionBadgeController->onRestrictionChanged = [self](OnlineFeatureRestriction reason) {
        auto* banner = static_cast<LoginBannerController*>(self->object);
        if (!banner)
            return;
        if (auto* button = dynamic_cast<GXControl*>(banner->loginButton))
            button->setEnabled(reason == OnlineFeatureRestriction::None ||
                               reason == OnlineFeatureRestriction::NoInfraConnection);
        banner->_updateLoginButton();
    };
}

void LoginBannerController::refresh()
{
    // The badge goes first, because its callback sets the enabled state that is read below.
    if (fRestrictionBadgeController)
        fRestrictionBadgeController->refresh();
    LoginStatus status = LoginStatus::SignedOut;
    auto* button = dynamic_cast<GXControl*>(loginButton);
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    // The order decides: a disabled button wins over a token, and a token already held wins over
    // one being fetched. Without a gate an enabled button gives SignedOut.
    if (button && !button->isEnabled())
        status = LoginStatus::Unavailable;
    else if (gate && gate->hasTokenForScope(VRN::OAuthToken::Private))
        status = LoginStatus::SignedIn;
    else if (gate && gate->isRetrievingTokenForScope(VRN::OAuthToken::Private))
        status = LoginStatus::SigningIn;
    _setLoginStatus(status);
    // With the same status and no redraw pending, title and avatar stay as they are and no new
    // avatar request is made.
    if (fNeedsRefresh) {
        _updateLoginButton();
        _updateAvatar();
        if (spinner)
            spinner->setVisible(fStatus == LoginStatus::SigningIn);
        GXFileUtils::sharedFileUtils()->flushVFS();
    }
    fNeedsRefresh = false;
}

void LoginBannerController::_setLoginStatus(LoginStatus status)
{
    // A pending redraw survives a call that finds the same status. Otherwise an unchanged status
    // ends here, so a signed-in banner that the timer has folded to Partial is not reopened by the
    // next refresh.
    fNeedsRefresh = fNeedsRefresh || status != fStatus;
    fStatus = status;
    if (!fNeedsRefresh)
        return;
    // SignedOut and Unavailable stay open, SigningIn folds the banner, and SignedIn opens it until
    // the collapse timer runs out.
    BannerState state = BannerState::Full;
    if (status == LoginStatus::SigningIn)
        state = BannerState::Partial;
    else if (status == LoginStatus::SignedIn)
        state = BannerState::FullTimed;
    _setBannerState(state);
}

void LoginBannerController::_setBannerState(BannerState state)
{
    if (state == fState)
        return;
    // Without this, a timer left from an earlier opening could fold a reopened banner too soon.
    if (fState == BannerState::FullTimed)
        _cancelCollapseTimer();
    _runMove(prefixOf(fState), state);
}

void LoginBannerController::_runMove(const std::string& prefix, BannerState state)
{
    // Interval 0 with no repeats makes the timer fire once, after kCollapseDelay.
    if (state == BannerState::FullTimed)
        GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
            gxschedule_selector(LoginBannerController::_onCollapseTimer), this, 0.0f, 0, kCollapseDelay, false);
    // The state changes at once, ahead of the picture; fAnimating covers the gap and makes
    // _onLoginBannerClicked ignore clicks.
    fState = state;
    fAnimating = true;
    GXObjectPtr<LoginBannerController> keep(this);
    const std::string name = prefix + suffixOf(state);
    auto* manager = _rootNode ? dynamic_cast<GXBAnimationManager*>(_rootNode->getUserObject()) : nullptr;
    // A move without a sequence still changes the state. Full to FullTimed, for example, asks for
    // "FullToFull"; if the layout has none, fAnimating is cleared here, since no end callback
    // would do it.
    if (!manager || manager->getSequenceId(name.c_str()) < 0) {
        fAnimating = false;
        return;
    }
    _animationHandler.initWithAnimationManager(manager, nullptr);
    WeakSentinel self = sharedSentinel();
    // Set before the sequence starts, so that its end is not missed; fAnimating would then stay
    // true and block clicks.
    _animationHandler.setSequenceCallback(name, [self](const std::string&) {
        if (auto* banner = static_cast<LoginBannerController*>(self->object))
            banner->fAnimating = false;
    });
    manager->runAnimationsForSequenceNamedTweenDuration(name.c_str(), kTweenDuration);
}

void LoginBannerController::_onCollapseTimer(float)
{
    if (fState == BannerState::FullTimed)
        _setBannerState(BannerState::Partial);
}

void LoginBannerController::_cancelCollapseTimer()
{
    // A banner can be destroyed after the director, and must not ask for one then.
    if (GXDirector::hasSharedInstance())
        GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            gxschedule_selector(LoginBannerController::_onCollapseTimer), this);
}

void LoginBannerController::_onLoginBannerClicked(GXObject*, unsigned int)
{
    if (fAnimating)
        return;
    // A folded banner spends the click on opening itself with a fresh timer; acting on the status
    // takes another click once the animation has ended.
    if (fState == BannerState::Partial) {
        _runMove("PartialTo", BannerState::FullTimed);
        return;
    }
    switch (fStatus) {
    case LoginStatus::Unavailable:
    case LoginStatus::SignedOut:
        if (fLoginAction)
            fLoginAction();
        break;
    case LoginStatus::SignedIn: {
        // A set fSSOController means the settings are open, so a second click does not open them
        // twice.
        if (fSSOController)
            break;
        // The open settings keep their callback until they end: it must not keep the banner, which closes
        // them when it goes.
        WeakSentinel self = sharedSentinel();
        // open() may call back before it returns. The shared flag then keeps the finished settings
        // from being recorded as open below, which would block later clicks.
        auto finished = std::make_shared<bool>(false);
        kvapp::AccountSettingsEntry::Cancel cancel =
            kvapp::AccountSettingsEntry::open([self, finished](bool signedOut) {
                *finished = true;
                if (auto* banner = static_cast<LoginBannerController*>(self->object)) {
                    GXObjectPtr<LoginBannerController> keep(banner);
                    banner->_onAccountSettingsDone(signedOut);
                }
            });
        // An empty cancel is replaced by one that does nothing, so that fSSOController still tests
        // as set while the settings are open.
        if (!*finished)
            fSSOController = cancel ? cancel : [] {};
        break;
    }
    case LoginStatus::SigningIn:
        break;
    }
}

void LoginBannerController::_onAccountSettingsDone(bool signedOut)
{
    // The settings ended by themselves, so their cancel function is dropped without a call.
    fSSOController = nullptr;
    if (!signedOut) {
        refresh();
        return;
    }
    // The callback holds the banner until the sign-out has reported back, so the refresh has an
    // object to work on.
    GXObjectPtr<LoginBannerController> keep(this);
    kvapp::AccountSettingsEntry::signOutAccount([keep] { keep->refresh(); });
}

void LoginBannerController::clearSSOSettings()
{
    // Moved out and cleared before the call: if cancelling leads back here or to
    // _onAccountSettingsDone, the member is already empty and nothing is cancelled twice.
    kvapp::AccountSettingsEntry::Cancel cancel = std::move(fSSOController);
    fSSOController = nullptr;
    if (cancel)
        cancel();
}

void LoginBannerController::_updateLoginButton()
{
    if (!loginButton)
        return;
    if (fStatus == LoginStatus::SigningIn) {
        loginButton->setVisible(false);
        return;
    }
    loginButton->setVisible(true);
    // Stays empty for a signed-in player whose identity is not at hand.
    std::string title;
    if (fStatus == LoginStatus::Unavailable || fStatus == LoginStatus::SignedOut)
        title = GXStringPool::sharedInstance()->stdStringForKey("LoginSettingsPanel_LoginButton");
    else if (auto identity = authentication::AuthenticationManager::getIdentity())
        title = identity->loginName;
    auto* button = dynamic_cast<GXControlButton*>(loginButton);
    if (!button)
        return;
    button->setTitleForState(GXString::create(title), GXControlState::Normal);
    // A long account name shrinks to 12 px on one line inside the button; what does not fit then is cut.
    if (auto* label = dynamic_cast<GXLabelTTF*>(button->getTitleLabel())) {
        const GXSize size = button->getContentSize();
        label->setAllowLineBreaks(false);
        label->setHorizontalAlignment(kGXTextAlignmentCenter);
        label->setVerticalAlignment(kGXVerticalTextAlignmentCenter);
        label->setMinimumFontSize(12);
        // The label gets the button's size less 28 in width and 12 in height: a 200 by 40 button
        // leaves 172 by 28. The lower bound of 0 keeps a tiny button from giving a negative size.
        label->setDimensions(GXSize(std::max(0.0f, size.width - 28), std::max(0.0f, size.height - 12)));
    }
}

void LoginBannerController::_updateAvatar()
{
    // An older request is cancelled first, so that its late answer does not put a previous picture
    // over the new state.
    if (fAvatarRequest.isValid())
        AvatarManager::cancelSharedRequest(fAvatarRequest);
    fAvatarRequest = AvatarRequestHandle();
    if (!avatarContainer)
        return;
    if (fStatus == LoginStatus::SigningIn) {
        avatarContainer->setVisible(false);
        return;
    }
    avatarContainer->setVisible(true);
    if (avatarPortrait)
        avatarPortrait->setVisible(false);
    // The placeholder stands in until a portrait arrives, and stays when no request is made or the
    // answer has no frame.
    if (avatarPlaceholder) {
        avatarPlaceholder->setVisible(true);
        maskDisplayFrame(avatarPlaceholder);
    }
    auto identity = authentication::AuthenticationManager::getIdentity();
    // An id of 0 or less counts as no account. SignedOut is not tested here, so an identity still
    // known gets its portrait.
    if (fStatus == LoginStatus::Unavailable || !identity || identity->id <= 0 || !AvatarManager::getInstance())
        return;
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    auto profile = AvatarProfile::create(identity->id, settings ? settings->getPlayerColor() : nullptr, true, "");
    GXObjectPtr<LoginBannerController> keep(this);
    fAvatarRequest = profile->requestAvatar(
        [keep](std::shared_ptr<const AvatarProfile>, GXSpriteFrame* frame, const std::string&) {
            // The request is over, so its handle is cleared and a later refresh does not try to
            // cancel it.
            keep->fAvatarRequest = AvatarRequestHandle();
            auto* portrait = dynamic_cast<GXSprite*>(keep->avatarPortrait);
            if (!frame || !portrait)
                return;
            portrait->setDisplayFrame(frame);
            portrait->setVisible(true);
            if (keep->avatarPlaceholder)
                keep->avatarPlaceholder->setVisible(false);
        },
        kMaskFrame, true);
}

} // namespace extension
} // namespace gx

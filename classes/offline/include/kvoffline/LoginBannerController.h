#pragma once
// The login banner of the main and play screens: the player's sign-in
// status at a glance (a login button while signed out, a spinner while
// signing in, the account's name and round avatar once signed in, the
// restriction badge when online play is cut off). It slides between its
// layout's positions hidden, partial and full.
//
// Contract:
// - create() loads "LoginBannerController" (members "loginButton",
//   "avatarContainer", "avatarPlaceholder", "avatarPortrait", "spinner",
//   "loginRestrictionBadge"; handler "_onLoginBannerClicked") and puts a
//   restriction badge watching reasons 1 and 2 in "loginRestrictionBadge":
//   only reason 1 (no internet) disables the login button.
// - refresh() reads the badge and the OAuth gate's private scope:
//   Unavailable (button disabled), SignedIn (token held), SigningIn
//   (token being fetched), else SignedOut; a change of status redraws and
//   moves the banner: Unavailable and SignedOut to Full, SigningIn to
//   Partial, SignedIn to FullTimed, which falls back to Partial 4 s later.
// - A move runs the timeline <from><to> ("HiddenTo", "PartialTo", "FullTo"
//   followed by "Hidden", "Partial", "Full") with a tween of 1.0 s; a
//   missing timeline completes at once. Clicks during a move are dropped.
// - A click: on a Partial banner shows it in full for 4 s; else signed
//   out or unavailable runs fLoginAction, signed in opens the account
//   settings (AccountSettingsEntry) unless they are open already. Closing
//   them refreshes; signing out there unlinks the device, signs the
//   account out and then refreshes.
// - The owner adds getRootNode() to its layout. Main thread only.
#include "kvoffline/AccountSettingsEntry.h"

#include "groundfloor/NodeController.h"
#include "gxmanagers/AvatarManager.h"
#include "onlineui/boxes/OnlineFeatureRestrictionBadgeController.h"

#include <functional>

namespace gx {
namespace extension {

class LoginBannerController : public NodeController {
public:
    enum class LoginStatus : int { Unavailable = 0, SignedOut = 1, SigningIn = 2, SignedIn = 3 };
    enum class BannerState : int { Hidden = 0, Partial = 1, Full = 2, FullTimed = 3 };

    static constexpr float kCollapseDelay = 4.0f;
    static constexpr float kTweenDuration = 1.0f;

    static GXObjectPtr<LoginBannerController> create();
    // The banner of a screen: in the container (when there is one), its
    // sign-in records the origin "organic" before signIn. For as long as it
    // lives the banner closes its account settings on
    // "ApplicationDidLoseOnlineAuthorizationNotifID", refreshes at once on
    // that and on "ApplicationDidGainOnlineAuthorizationNotifID", and, while
    // it shows a sign-in under way, on the next frame after
    // "TokensDidChangeNotification" (the gate posts it when a token
    // retrieval ends, whoever asked for it and however it ended: the spinner
    // of a sign-in that ended stops).
    static GXObjectPtr<LoginBannerController> createForScreen(GXNode* container, std::function<void()> signIn);
    ~LoginBannerController() override;

    // refresh() on the next frame, then also(); nothing once the banner is gone.
    void refreshLater(std::function<void()> also = nullptr);

    void refresh();
    bool isSSOControllerRunning() const { return static_cast<bool>(fSSOController); }
    // Closes the account settings opened from the banner, if any.
    void clearSSOSettings();

    LoginStatus getStatus() const { return fStatus; }
    BannerState getState() const { return fState; }
    bool isAnimating() const { return fAnimating; }
    OnlineFeatureRestrictionBadgeController* getRestrictionBadge() const { return fRestrictionBadgeController.get(); }
    GXNode* getLoginButton() const { return loginButton; }
    GXNode* getSpinner() const { return spinner; }
    GXNode* getAvatarContainer() const { return avatarContainer; }
    GXNode* getAvatarPortrait() const { return avatarPortrait; }
    GXNode* getAvatarPlaceholder() const { return avatarPlaceholder; }
    bool hasAvatarRequest() const { return fAvatarRequest.isValid(); }

    std::function<void()> fLoginAction;

    void _onLoginBannerClicked(GXObject* sender, unsigned int event);

protected:
    LoginBannerController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _setLoginStatus(LoginStatus status);
    void _setBannerState(BannerState state);
    void _runMove(const std::string& prefix, BannerState state);
    void _onCollapseTimer(float dt);
    void _cancelCollapseTimer();
    void _updateLoginButton();
    void _updateAvatar();
    void _onAccountSettingsDone(bool signedOut);

    LoginStatus fStatus = LoginStatus::SignedOut;
    BannerState fState = BannerState::Hidden;
    bool fAnimating = false;
    bool fNeedsRefresh = true;
    kvapp::AccountSettingsEntry::Cancel fSSOController;
    GXNode* loginButton = nullptr;
    AvatarRequestHandle fAvatarRequest;
    GXNode* avatarContainer = nullptr;
    GXNode* avatarPlaceholder = nullptr;
    GXNode* avatarPortrait = nullptr;
    GXNode* spinner = nullptr;
    GXNode* loginRestrictionBadge = nullptr;
    GXObjectPtr<OnlineFeatureRestrictionBadgeController> fRestrictionBadgeController;
};

} // namespace extension
} // namespace gx

#pragma once
// The settings screen: music and sound-effect volumes (the embedded
// SoundVolumeController), the player colour (banner, arrows in the
// neighbouring colours, one light per colour) and a hidden button that
// starts the debug console.
//
// Contract:
// - create() loads "SettingsScreen" (or the given layout).
// - Colour steps wrap (after Purple comes Green) and store "playerColor".
// - The console button starts the debug console (127.0.0.1 only) once,
//   at the kConsoleClicks-th click; later clicks do nothing more.
// - Login state: 0 no internet, 1 signed out, 2 signing in, 3 signed in
//   (from the OAuth gate's private scope), refreshed on the frame after each
//   sign-in check. The login button is hidden in states 0 and 2; it reads
//   "LoginButton" signed out and the account's name signed in. Clicked
//   signed out (or offline) it asks for the account token interactively;
//   signed in it opens the account settings (AccountSettingsEntry) once.
//   Signing out there unlinks the device, signs out and refreshes.
// - With a connection the portrait of the stored account in the chosen
//   colour is requested at each colour change (the previous request
//   cancelled); without one the portrait is left as it is.
// - Back (Escape) while the account settings are open closes them only.
// - Back builds a new main screen (0.5 s slide from the left).
#include "kvoffline/AccountSettingsEntry.h"
#include "kvoffline/OfflineSupport.h"
#include "gxmanagers/AvatarManager.h"
#include "kvoffline/SoundVolumeController.h"

#include <array>
#include <cstdint>

namespace gx {
class GXSpriteFrame;
}

namespace kvapp {

class SettingsScreen : public OfflineScreenBase {
public:
    static constexpr std::uint8_t kConsoleClicks = 5;
    static constexpr std::size_t kMaxColors = 5;

    static gx::GXObjectPtr<SettingsScreen> create(const std::string& layoutName = "SettingsScreen");
    ~SettingsScreen() override;

    SoundVolumeController* getSoundVolumeController() const { return _soundVolumeController.get(); }
    void updateColor();
    void updateAvatar();
    void refreshLoginState();
    void updateLoginButton();
    int getLoginState() const { return _loginState; }
    bool isAccountPanelOpen() const { return static_cast<bool>(_accountPanel); }
    bool onBack() override;

protected:
    SettingsScreen();
    int getOnlineAuthenticationMode() override { return 2; }
    void _performBack(const std::error_code& error) override;
    void _onWillLoad() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _playEnterAnimation() override;
    void _didAuthenticateOnline() override;

private:
    void _onLoginButtonClicked(gx::GXObject* sender, unsigned int event);
    void _onActivatedConsoleButtonClicked(gx::GXObject* sender, unsigned int event);
    void _onPreviousColor(gx::GXObject* sender, unsigned int event);
    void _onNextColor(gx::GXObject* sender, unsigned int event);
    void _onAccountPanelDone(bool signedOut);

    gx::GXNode* loginButton = nullptr;
    gx::GXNode* deviceTokenLabel = nullptr;
    gx::GXNode* avatarPortrait = nullptr;
    gx::GXNode* avatarBanner = nullptr;
    gx::GXNode* previousColorButton = nullptr;
    gx::GXNode* nextColorButton = nullptr;
    gx::GXNode* content = nullptr;
    gx::GXNode* activatedConsoleButton = nullptr;
    std::array<gx::GXNode*, kMaxColors> _lights{};
    std::array<gx::GXObjectPtr<gx::GXSpriteFrame>, kMaxColors> _leftArrows;
    std::array<gx::GXObjectPtr<gx::GXSpriteFrame>, kMaxColors> _rightArrows;
    std::uint8_t _consoleClickCount = 0;
    int _loginState = 1;
    AccountSettingsEntry::Cancel _accountPanel;
    gx::extension::AvatarRequestHandle _avatarRequest;
    gx::GXObjectPtr<SoundVolumeController> _soundVolumeController;
};

} // namespace kvapp

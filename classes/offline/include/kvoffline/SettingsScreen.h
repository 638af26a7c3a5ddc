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
// - Offline stand-in for the online layers: the login button stays hidden
//   and no portrait is fetched.
// - Back builds a new main screen (0.5 s slide from the left).
#include "kvoffline/OfflineSupport.h"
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

protected:
    SettingsScreen();
    int getOnlineAuthenticationMode() override { return 2; }
    void _performBack(const std::error_code& error) override;
    void _onWillLoad() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _playEnterAnimation() override;

private:
    void _onLoginButtonClicked(gx::GXObject* sender, unsigned int event);
    void _onActivatedConsoleButtonClicked(gx::GXObject* sender, unsigned int event);
    void _onPreviousColor(gx::GXObject* sender, unsigned int event);
    void _onNextColor(gx::GXObject* sender, unsigned int event);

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
    gx::GXObjectPtr<SoundVolumeController> _soundVolumeController;
};

} // namespace kvapp

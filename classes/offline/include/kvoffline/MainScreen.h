#pragma once
// The program's first scene and hub: play, tutorial video, settings and
// credits (the rules and leaderboard buttons join with their screens); menu music, a glow that wanders over
// the decorative buttons one at a time, and a hidden find-me hot spot.
//
// Contract:
// - create() loads the layout "MainScreen"; "versionLabel" is required,
//   the other nodes are optional.
// - picturesShownFirst names the pictures its first frame may show, known
//   before any window (for decoding them while the window opens).
// - Every glow overlay glows once per shuffled cycle, one every 2 s after a
//   1.5 s delay; touching a menu button stops the glow for good.
// - The tutorial video opens only with a connection, over https; without
//   one the button does nothing; without a browser a box says so and shows
//   its address.
// - The tenth and every later click on the hot spot sends "FIND_ME".
// - Back (Escape) ends the director: the program exits with code 0. An open
//   panel or box takes the Escape first (it closes); back while a box waits
//   for its answer does nothing more.
// - The login banner sits in "loginBannerContainer" (when the layout has
//   it); its sign-in records the origin "organic" and asks for the account
//   token interactively. It refreshes on the frame after each sign-in check
//   and its account settings close when the authorisation is lost.
#include "kvoffline/LoginBannerController.h"
#include "kvoffline/OfflineSupport.h"

#include <VRN/RandomGenerator.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvapp {

class NewsController;

class MainScreen : public OfflineScreenBase {
public:
    static gx::GXObjectPtr<MainScreen> create();
    static std::vector<std::string> picturesShownFirst();
    ~MainScreen() override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    float getOverallScale() override;

    // The video page the tutorial button opens, on the video service's host
    // ("tutorialVideoHost", kTutorialVideoHost when unset).
    static std::string tutorialVideoAddress(const std::string& host, const std::string& videoId);
    static std::string tutorialVideoHost();
    static constexpr const char* kTutorialVideoHost = "www.youtube-nocookie.com";
    std::uint8_t findMeClickCount() const { return _findMeClickCount; }
    gx::extension::LoginBannerController* getLoginBanner() const { return _loginBanner.get(); }

protected:
    MainScreen();
    int getOnlineAuthenticationMode() override { return 2; }
    void _performBack(const std::error_code& error) override;
    void _onEnterAnimationFinished() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _checkOnlineAuthentication() override;
    void _didAuthenticateOnline() override;

private:
    void _onPlayClicked(gx::GXObject* sender, unsigned int event);
    void _onStoryModeClicked(gx::GXObject* sender, unsigned int event);
    void _onAchievementsClicked(gx::GXObject* sender, unsigned int event);
    void _onSettingsClicked(gx::GXObject* sender, unsigned int event);
    void _onCreditsClicked(gx::GXObject* sender, unsigned int event);
    void _onLeaderboardsClicked(gx::GXObject* sender, unsigned int event);
    void _onRulesClicked(gx::GXObject* sender, unsigned int event);
    void _onFindMeTrackingButtonClicked(gx::GXObject* sender, unsigned int event);
    void _onPlayButtonDown(gx::GXObject* sender, unsigned int event);
    void _onMenuButtonDown(gx::GXObject* sender, unsigned int event);
    void _glowTick(float dt);
    void _stopGlow();
    void _watchNews();
    void _showNewsIfReady();

    bool _entered = false;
    bool _newsFeedLoaded = false;
    std::unique_ptr<NewsController> _newsController;
    gx::GXObjectPtr<gx::extension::LoginBannerController> _loginBanner;
    gx::GXNode* content = nullptr;
    gx::GXNode* versionLabel = nullptr;
    gx::GXNode* newsIndicatorHost = nullptr;
    gx::GXNode* newsBirdHost = nullptr;
    gx::GXNode* backButtonSupport = nullptr;
    gx::GXNode* loginBannerContainer = nullptr;
    gx::GXNode* trackingFindMeButton = nullptr;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _playButtons;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _menuButtons;
    std::vector<gx::GXObjectPtr<gx::GXNode>> glowButtons;
    std::unique_ptr<VRN::LCGRandomGenerator> _random;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _glowQueue;
    std::uint8_t _findMeClickCount = 0;
};

} // namespace kvapp

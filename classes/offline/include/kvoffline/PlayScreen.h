#pragma once
// The play-mode chooser: solo, face to face, pass and play (this device),
// and the local-network and online entries. An offline mode first lets the
// saved-games manager offer its saved game, then opens the mode's set-up
// screen. A badge marks each mode that has a saved game.
//
// Contract:
// - create() loads "PlayScreen"; the six mode buttons come in layout order
//   (solo, face to face, pass and play, games in progress, online arena,
//   play with buddies).
// - Badges are read once, when the screen loads.
// - Offline stand-in for the online layers: the online entries are disabled
//   with restriction reason 1, their counts stay hidden, no login banner.
// - "Local network" offers the saved local game, then opens the local set-up
//   screen (in resume mode when the saved game was restored).
// - Back: a new main screen sliding in from the left (0.25 s).
#include "kvoffline/BadgeController.h"
#include "kvoffline/OfflineSupport.h"

#include <vector>

namespace kvapp {

class PlayScreen : public OfflineScreenBase {
public:
    static gx::GXObjectPtr<PlayScreen> create();
    ~PlayScreen() override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    float getOverallScale() override;

    // The set-up screen of an offline mode (0 solo, 1 face to face, 2 pass and play).
    static gx::GXObjectPtr<gx::GXScene> createSetupScreen(int gameType);

protected:
    PlayScreen();
    int getOnlineAuthenticationMode() override { return 2; }
    void _performBack(const std::error_code& error) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;

private:
    void onPlaySoloClicked(gx::GXObject* sender, unsigned int event);
    void onPlayFaceToFaceClicked(gx::GXObject* sender, unsigned int event);
    void onPassAndPlayClicked(gx::GXObject* sender, unsigned int event);
    void onPlayLocalClicked(gx::GXObject* sender, unsigned int event);
    void _onModeButtonDown(gx::GXObject* sender, unsigned int event);
    void _onModeButtonUp(gx::GXObject* sender, unsigned int event);
    void _playOffline(int gameType);
    void _loadBadges();
    void _disableOnlineEntries();

    gx::GXNode* content = nullptr;
    gx::GXNode* soloBadgeHost = nullptr;
    gx::GXNode* faceToFaceBadgeHost = nullptr;
    gx::GXNode* passAndPlayBadgeHost = nullptr;
    gx::GXNode* onlineBadgeHost = nullptr;
    gx::GXNode* localBadgeHost = nullptr;
    gx::GXNode* faceToFaceBoard = nullptr;
    gx::GXNode* localPlayBanner = nullptr;
    gx::GXNode* nbActiveOnlineGames = nullptr;
    gx::GXNode* nbActiveOnlineGamesValue = nullptr;
    gx::GXNode* onlineGamesSpinner = nullptr;
    gx::GXNode* loginBannerContainer = nullptr;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _modeButtons;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _restrictionBadgeHosts;
    gx::extension::BadgeHolder _soloBadge;
    gx::extension::BadgeHolder _faceToFaceBadge;
    gx::extension::BadgeHolder _passAndPlayBadge;
    gx::extension::BadgeHolder _localBadge;
    gx::extension::BadgeHolder _onlineBadge;
};

} // namespace kvapp

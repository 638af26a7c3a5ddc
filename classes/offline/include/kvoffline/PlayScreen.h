#pragma once
// The play-mode chooser: solo, face to face, pass and play (this device),
// and the local-network and online entries. An offline mode first lets the
// saved-games manager offer its saved game, then opens the mode's set-up
// screen. A badge marks each mode that has a saved game.
//
// Contract:
// - create() loads "PlayScreen"; the seven mode buttons come in layout order
//   (solo, face to face, pass and play, games in progress, online arena,
//   quick game, play with buddies).
// - Badges are read once, when the screen loads.
// - Each online entry with a button and a host gets a restriction badge
//   (reasons 1, 2, 3); its button is enabled exactly when the reason is
//   not 1 and a later library registered the entry's screen
//   (registerOnlineScreen): entries without a screen stay disabled.
// - On entering and on coming back to the foreground the online games are
//   counted: a spinner until the answer, then the count of active games on
//   the online badge and of games waiting for the player beside it (each
//   hidden at 0 or without an answer).
// - The login banner as on the main screen; it and the restriction badges
//   refresh on the frame after each sign-in check.
// - "Local network" offers the saved local game, then opens the local set-up
//   screen (in resume mode when the saved game was restored).
// - A saved game that could not be resumed ends its match for analytics
//   (resigned, lost), is removed (a damaged one was kept aside) and the
//   player is told before the mode's set-up screen opens.
// - The local-play banner is transparent until the enter animation ends,
//   then fades in (0.3 s) while it swings in (0.6 s).
// - Back: a new main screen sliding in from the left (0.25 s).
#include "kvoffline/BadgeController.h"
#include "kvoffline/LoginBannerController.h"
#include "kvoffline/OfflineSupport.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "onlineui/boxes/OnlineFeatureRestrictionBadgeController.h"

#include <functional>

#include <vector>

namespace kvapp {

class PlayScreen : public OfflineScreenBase {
public:
    enum class OnlineEntry { GamesInProgress, OnlineArena, QuickOnlineGame, PlayWithBuddies };
    using OnlineScreenFactory = std::function<gx::GXObjectPtr<gx::GXScene>()>;

    static gx::GXObjectPtr<PlayScreen> create();
    ~PlayScreen() override;

    // The screen an online entry opens; registered at start-up by the
    // library that has it.
    static void registerOnlineScreen(OnlineEntry entry, OnlineScreenFactory factory);
    static bool hasOnlineScreen(OnlineEntry entry);

    gx::extension::LoginBannerController* getLoginBanner() const { return _loginBanner.get(); }
    const std::vector<gx::GXObjectPtr<gx::extension::OnlineFeatureRestrictionBadgeController>>&
    getRestrictionBadges() const
    {
        return _restrictionBadges;
    }

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    float getOverallScale() override;

    // The set-up screen of an offline mode (0 solo, 1 face to face, 2 pass and play).
    static gx::GXObjectPtr<gx::GXScene> createSetupScreen(int gameType);
    // What the offer of a mode's saved game goes on with, given the saved-games
    // manager's answer: the mode's set-up screen (the local one in resume mode
    // when the service was restored), after telling the player when the save
    // could not be resumed; nothing for a resumed single-device game.
    static void answerResumeOffer(SavedGamesManager* manager, SavedGamesManager::EGameType type, bool resumed,
                                  bool failed);

protected:
    PlayScreen();
    int getOnlineAuthenticationMode() override { return 2; }
    void _performBack(const std::error_code& error) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _onApplicationWillEnterForeground() override;
    // The local-play banner swings and fades in once the screen is in.
    void _onEnterAnimationFinished() override;
    void _checkOnlineAuthentication() override;
    void _didAuthenticateOnline() override;

private:
    void onPlaySoloClicked(gx::GXObject* sender, unsigned int event);
    void onPlayFaceToFaceClicked(gx::GXObject* sender, unsigned int event);
    void onPassAndPlayClicked(gx::GXObject* sender, unsigned int event);
    void onLocalPlayClicked(gx::GXObject* sender, unsigned int event);
    void onResumeOnlineGamesClicked(gx::GXObject* sender, unsigned int event);
    void onOnlineArenaClicked(gx::GXObject* sender, unsigned int event);
    void onOnlineQuickPlayClicked(gx::GXObject* sender, unsigned int event);
    void onPlayOnlineWithBuddiesClicked(gx::GXObject* sender, unsigned int event);
    void _openOnline(OnlineEntry entry);
    void _createRestrictionBadges();
    void _refreshOnlineState();
    void _refreshOnlineGames();
    void _showOnlineGames(int activeGames, int yourTurnGames);
    void _onModeButtonDown(gx::GXObject* sender, unsigned int event);
    void _onModeButtonUp(gx::GXObject* sender, unsigned int event);
    void _playOffline(int gameType);
    void _loadBadges();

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
    std::vector<gx::GXObjectPtr<gx::extension::OnlineFeatureRestrictionBadgeController>> _restrictionBadges;
    gx::GXObjectPtr<gx::extension::LoginBannerController> _loginBanner;
    gx::extension::BadgeHolder _soloBadge;
    gx::extension::BadgeHolder _faceToFaceBadge;
    gx::extension::BadgeHolder _passAndPlayBadge;
    gx::extension::BadgeHolder _localBadge;
    gx::extension::BadgeHolder _onlineBadge;
};

} // namespace kvapp

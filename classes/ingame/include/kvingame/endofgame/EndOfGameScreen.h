#pragma once
// The screen shown once a game has an outcome: the final scoring (a coin
// column and a falling banner per player, in ranking order), then the final
// title, the high-score question for a local winner and, once the score is
// stored, the way to the leaderboards. Going back leads to the play screen;
// a button leads to the main screen.
//
// Contract:
// - create loads the layout "EndOfGameScreen"; the scoring starts once, the
//   first time the screen has finished entering.
// - Everything comes from the game's outcome; results are read with their
//   count checked (a one-result outcome offers no high score).
// - The high-score box shows only for a local, untied winner whose score
//   the leaderboard would take; "Yes" stores the name in the box, any other
//   choice stores nothing. The leaderboards button shows only once "Yes"
//   has stored a score. Solo wins are told to the rate-app manager.
// - The statistics button (touch-down) opens the statistics panel with the
//   game's statistics, which may arrive on the engine's thread: they are
//   used on the main thread, and not at all once the screen has exited.
//   The button hides until the panel has opened or closed.
// - An online game's screen (play mode 2) has its chat; any other removes
//   its chat button.
// - Leaving (onExit) resets the local-network service after a local-network
//   game (its host's server goes down, its seats go), stops the chat, has
//   the game's engine retry what its server has not taken, clears the
//   online games manager's current game id and starts the menu music.
// - Until the play and leaderboard screens exist, the scenes it goes to
//   come from factories; without one the screen stays.
// - Main thread only.
#include "kvapp/Screen.h"

#include <functional>
#include <memory>
#include <vector>

namespace VRN {
class Leaderboard;
}

namespace kvdm {
class EndOfGameOutcome;
class Game;
class GameStatistics;
class Player;
} // namespace kvdm

namespace gx {
namespace extension {
class AvatarProfile;
class MessageBoxController;
class RateAppManager;
} // namespace extension
} // namespace gx

namespace kvapp {

class ChatSystemController_EndOfGame;
class EndOfGameScreenLayout;
class GameStatsPanelController;

class EndOfGameScreen : public gx::extension::Screen {
public:
    // Avatar profiles by seat; an empty list makes one profile per player.
    using AvatarList = std::vector<std::shared_ptr<gx::extension::AvatarProfile>>;
    using SceneFactory = std::function<gx::GXObjectPtr<gx::GXScene>()>;
    // The leaderboard screen for (mode, player count, online); mode -1: no particular table.
    using LeaderboardSceneFactory = std::function<gx::GXObjectPtr<gx::GXScene>(int, int, bool)>;

    static gx::GXObjectPtr<EndOfGameScreen> create(std::shared_ptr<kvdm::Game> game, int onlineAuthenticationMode,
                                                   int gameMode, const AvatarList& avatars,
                                                   std::shared_ptr<VRN::Leaderboard> leaderboard);
    ~EndOfGameScreen() override;

    static void setPlaySceneFactory(SceneFactory factory);
    static void setMainSceneFactory(SceneFactory factory);
    static void setLeaderboardSceneFactory(LeaderboardSceneFactory factory);

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    float getOverallScale() override;

    const std::shared_ptr<kvdm::Game>& getGame() const { return _game; }
    EndOfGameScreenLayout* getLayout() const { return _layout.get(); }
    std::shared_ptr<gx::extension::AvatarProfile> getAvatar(int seat) const;
    // Where the chat panels of an online game go, in their layers' space.
    gx::GXNode* getChatSupportLayer() const { return _chatSupportLayer; }
    gx::GXPoint getChatSupportClosedPosition() const;
    gx::GXPoint getChatSupportOpenedPosition() const;
    gx::GXPoint getChatClosedPosition() const;
    gx::GXPoint getChatOpenedPosition() const;
    gx::GXNode* getChatButton() const { return _chatButton; }
    ChatSystemController_EndOfGame* getChatSystem() const { return _chatSystem.get(); }
    // The message on the falling banner of that player (none shows it: nothing).
    void showChatMessageForPlayer(const kvdm::Player* player, const std::string& text, int emoticon);
    void dismissChatBubbles();
    // Whether the scores are final (the scoring has ended).
    bool areScoresShown() const { return _scoresShown; }

    void _onSkipPressed(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onLeaderboardPressed(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onMainMenuPressed(gx::GXObject* sender = nullptr, unsigned int event = 0);
    // Opens the statistics panel, or closes the open one.
    void _onStatsPressed(gx::GXObject* sender = nullptr, unsigned int event = 0);
    GameStatsPanelController* getStatsPanel() const { return _statsPanel.get(); }
    void onEnter() override;

protected:
    EndOfGameScreen(std::shared_ptr<kvdm::Game> game, int onlineAuthenticationMode, int gameMode,
                    const AvatarList& avatars, std::shared_ptr<VRN::Leaderboard> leaderboard);

    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    int getOnlineAuthenticationMode() override { return _onlineAuthenticationMode; }
    void _performBack(const std::error_code& error) override;

private:
    void _makeOwnAvatars();
    void _logOutcome(const kvdm::EndOfGameOutcome& outcome);
    void _onScoresShown();
    void _offerHighscore(const std::shared_ptr<const kvdm::EndOfGameOutcome>& outcome);
    void _onHighscoreAnswer(gx::extension::MessageBoxController* box, int choice, int score, bool solo);
    void _submitScoreOnline(int score);
    void _onScoreSubmittedOnline(int rank, const std::string& playerName, int score);
    void _showLeaderboards(bool online);
    void _makeChat();
    void _releaseLayout();
    int _playMode() const;
    void _onStatisticsArrived(const std::shared_ptr<kvdm::GameStatistics>& statistics);
    void _showStatsButton(bool panelOpen);

    int _onlineAuthenticationMode;
    int _gameMode;
    std::shared_ptr<kvdm::Game> _game;
    AvatarList _avatars;
    std::shared_ptr<VRN::Leaderboard> _leaderboard;
    bool _started = false;
    bool _scoresShown = false;

    gx::GXNode* _layoutContainer = nullptr;
    gx::GXNode* _scoreInProgressTitle = nullptr;
    gx::GXNode* _finalTitle = nullptr;
    gx::GXNode* _skipButton = nullptr;
    gx::GXNode* _leaderboardButton = nullptr;
    // "Play again", named for the automation's "back" presses.
    gx::GXNode* _backButton = nullptr;
    gx::GXNode* _mainMenuButton = nullptr;
    gx::GXNode* _achievementsButton = nullptr;
    gx::GXNode* _chatButton = nullptr;
    gx::GXNode* _chatSupportLayer = nullptr;
    gx::GXNode* _chatLayer = nullptr;
    gx::GXNode* _chatSupportClosedAnchor = nullptr;
    gx::GXNode* _chatSupportOpenedAnchor = nullptr;
    gx::GXNode* _chatClosedAnchor = nullptr;
    gx::GXNode* _chatOpenedAnchor = nullptr;
    gx::GXNode* _statsButton = nullptr;
    gx::GXNode* _openStatsIndicator = nullptr;
    gx::GXNode* _closeStatsIndicator = nullptr;
    gx::GXNode* _statsPanelContainer = nullptr;
    gx::GXNode* _particulesContainer = nullptr;

    gx::GXObjectPtr<EndOfGameScreenLayout> _layout;
    gx::GXObjectPtr<GameStatsPanelController> _statsPanel;
    bool _exited = false;
    std::unique_ptr<gx::extension::RateAppManager> _rateAppManager;
    std::shared_ptr<ChatSystemController_EndOfGame> _chatSystem;
};

} // namespace kvapp

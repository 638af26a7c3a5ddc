// The end-of-game screen: final scoring, result, high score and leaving.
#include "kvingame/endofgame/EndOfGameScreen.h"

#include "kvingame/endofgame/EndOfGameChat.h"
#include "kvingame/endofgame/EndOfGameScreenFallingBanner.h"
#include "kvingame/endofgame/EndOfGameScreenLayout.h"
#include "kvingame/endofgame/GameStatsPanelController.h"
#include "kvingame/endofgame/HighscoreMessageBoxController.h"

#include "kvapp/KV2Application.h"
#include "kvapp/KV2PersistentLeaderboard.h"
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Game.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXThread.h"
#include "gx/GXStringPool.h"
#include "gx/GXTransitionFade.h"
#include "gx/GXTransitionMoveZoom.h"
#include "gxmanagers/AvatarManager.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlButton.h"
#include "gxmanagers/RateAppManager.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "vrnlocal/LocalService.h"
#include "webservices/Leaderboard.h"

#include <VRN/Logging.h>
#include <VRN/PlayerColor.h>
#include <VRN/StringUtils.h>
#include <sound/SoundManager.h>

#include <sstream>

namespace kvapp {

namespace {

// The scene factories are shared by all end-of-game screens. A static inside a function is built
// on first use, so a setter may run during start-up whatever the order of other statics. A factory
// is empty until set, and callers test it before the call.
EndOfGameScreen::SceneFactory& playFactory()
{
    static EndOfGameScreen::SceneFactory factory;
    return factory;
}

EndOfGameScreen::SceneFactory& mainFactory()
{
    static EndOfGameScreen::SceneFactory factory;
    return factory;
}

EndOfGameScreen::LeaderboardSceneFactory& leaderboardFactory()
{
    static EndOfGameScreen::LeaderboardSceneFactory factory;
    return factory;
}

std::string endOfGameText(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }

void showNode(gx::GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// Fading in makes the node visible at opacity 0 first, so it does not flash at full strength
// before the action starts. Fading out leaves the node's visible flag set and only takes its
// opacity down.
void fade(gx::GXNode* node, bool in)
{
    if (!node)
        return;
    if (in) {
        node->setVisible(true);
        if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node))
            rgba->setOpacity(0);
        node->runAction(gx::GXFadeIn::create(0.25f));
    } else {
        node->runAction(gx::GXFadeOut::create(0.25f));
    }
}

void addTarget(gx::GXNode* node, EndOfGameScreen* screen, gx::extension::SEL_GXControlHandler handler,
               gx::extension::GXControlEvent event)
{
    // A null node, or one that is not a control, fails the cast and is left without a handler, so
    // a layout may omit a button.
    if (auto* control = dynamic_cast<gx::extension::GXControl*>(node))
        control->addTarget(screen, handler, event);
}

} // namespace

gx::GXObjectPtr<EndOfGameScreen> EndOfGameScreen::create(std::shared_ptr<kvdm::Game> game, int onlineAuthenticationMode,
                                                         int gameMode, const AvatarList& avatars,
                                                         std::shared_ptr<VRN::Leaderboard> leaderboard)
{
    auto screen = gx::GXObjectPtr<EndOfGameScreen>::adopt(
        new EndOfGameScreen(std::move(game), onlineAuthenticationMode, gameMode, avatars, std::move(leaderboard)));
    screen->load("EndOfGameScreen");
    return screen;
}

EndOfGameScreen::EndOfGameScreen(std::shared_ptr<kvdm::Game> game, int onlineAuthenticationMode, int gameMode,
                                 const AvatarList& avatars, std::shared_ptr<VRN::Leaderboard> leaderboard)
    : gx::extension::Screen("EndOfGameScreen"), _onlineAuthenticationMode(onlineAuthenticationMode),
      _gameMode(gameMode), _game(std::move(game)), _avatars(avatars), _leaderboard(std::move(leaderboard)),
      _rateAppManager(std::make_unique<gx::extension::RateAppManagerGeneric>())
{
    // An empty list means that the caller had no avatars to pass on. _game is already initialised
    // here, which _makeOwnAvatars depends on.
    if (_avatars.empty())
        _makeOwnAvatars();
}

EndOfGameScreen::~EndOfGameScreen()
{
    // The chat was made with a pointer to this screen, so it is disconnected before the nodes it
    // asks for are released.
    if (_chatSystem)
        _chatSystem->disconnectFromChatEngine();
    _releaseLayout();
    // This list must match _fillBindings: a member added there needs its release here, and one
    // released earlier must be set to null, as _makeChat does with the chat button.
    for (gx::GXNode* node : {_layoutContainer,
                             _scoreInProgressTitle,
                             _finalTitle,
                             _skipButton,
                             _leaderboardButton,
                             _backButton,
                             _mainMenuButton,
                             _achievementsButton,
                             _chatButton,
                             _chatSupportLayer,
                             _chatLayer,
                             _chatSupportClosedAnchor,
                             _chatSupportOpenedAnchor,
                             _chatClosedAnchor,
                             _chatOpenedAnchor,
                             _statsButton,
                             _openStatsIndicator,
                             _closeStatsIndicator,
                             _statsPanelContainer,
                             _particulesContainer})
        if (node)
            node->release();
}

void EndOfGameScreen::setPlaySceneFactory(SceneFactory factory) { playFactory() = std::move(factory); }

void EndOfGameScreen::setMainSceneFactory(SceneFactory factory) { mainFactory() = std::move(factory); }

void EndOfGameScreen::setLeaderboardSceneFactory(LeaderboardSceneFactory factory)
{
    leaderboardFactory() = std::move(factory);
}

// Players of a resumed finished game get the set's colours in state order.
void EndOfGameScreen::_makeOwnAvatars()
{
    if (!_game)
        return;
    // Without a colour set or a default in it, colorOrDefault gets null and makes the choice
    // itself.
    VRN::PlayerColors* colours = VRN::PlayerColors::getInstance();
    const VRN::PlayerColor* colour = VRN::PlayerColors::colorOrDefault(colours ? colours->getDefaultColor() : nullptr);
    for (const auto& player : _game->getGameState().players()) {
        if (!player)
            continue;
        const int seat = player->seat();
        if (seat < 0)
            continue;
        // The list is indexed by seat and grows as needed. Seats 2 and then 0 give a list of
        // three, with slot 1 left null; the first colour goes to seat 2, as colours follow the
        // order of the players.
        if (_avatars.size() <= size_t(seat))
            _avatars.resize(size_t(seat) + 1);
        _avatars[size_t(seat)] = gx::extension::AvatarProfile::create(0, colour, true, "");
        if (colour)
            colour = VRN::PlayerColor::getNextColorOrFirst(colour, true);
    }
}

std::shared_ptr<gx::extension::AvatarProfile> EndOfGameScreen::getAvatar(int seat) const
{
    // Returns null for a negative seat, for one beyond the list and for an unfilled slot, so
    // callers must expect it.
    return seat >= 0 && size_t(seat) < _avatars.size() ? _avatars[size_t(seat)] : nullptr;
}

void EndOfGameScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    gx::extension::Screen::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("layoutContainer", &_layoutContainer);
    members->addMember("scoreInProgressTitle", &_scoreInProgressTitle);
    members->addMember("finalTitle", &_finalTitle);
    members->addMember("skipButton", &_skipButton);
    members->addMember("leaderboardButton", &_leaderboardButton);
    members->addMember("backButton", &_backButton);
    members->addMember("mainMenuButton", &_mainMenuButton);
    members->addMember("achievementsButton", &_achievementsButton);
    members->addMember("chatButton", &_chatButton);
    members->addMember("chatSupportLayer", &_chatSupportLayer);
    members->addMember("chatLayer", &_chatLayer);
    members->addMember("chatSupportClosedAnchor", &_chatSupportClosedAnchor);
    members->addMember("chatSupportOpenedAnchor", &_chatSupportOpenedAnchor);
    members->addMember("chatClosedAnchor", &_chatClosedAnchor);
    members->addMember("chatOpenedAnchor", &_chatOpenedAnchor);
    members->addMember("statsButton", &_statsButton);
    members->addMember("openStatsIndicator", &_openStatsIndicator);
    members->addMember("closeStatsIndicator", &_closeStatsIndicator);
    members->addMember("statsPanelContainer", &_statsPanelContainer);
    members->addMember("particulesContainer", &_particulesContainer);
}

void EndOfGameScreen::_didLoad()
{
    gx::extension::Screen::_didLoad();
    // The screen starts in its scoring state, with the skip button in place of the result buttons;
    // _onScoresShown switches it over.
    showNode(_scoreInProgressTitle, true);
    showNode(_finalTitle, false);
    showNode(_skipButton, true);
    showNode(_leaderboardButton, false);
    showNode(_achievementsButton, false);
    showNode(_statsButton, false);
    showNode(_closeStatsIndicator, false);
    showNode(_openStatsIndicator, true);
    using gx::extension::GXControlEvent;
    addTarget(_skipButton, this, gxcontrol_selector(EndOfGameScreen::_onSkipPressed), GXControlEvent::TouchUpInside);
    addTarget(_leaderboardButton, this, gxcontrol_selector(EndOfGameScreen::_onLeaderboardPressed),
              GXControlEvent::TouchUpInside);
    // The statistics button reacts to the touch itself, while the others wait for the finger to be
    // lifted inside them.
    addTarget(_statsButton, this, gxcontrol_selector(EndOfGameScreen::_onStatsPressed), GXControlEvent::TouchDown);
    addTarget(_mainMenuButton, this, gxcontrol_selector(EndOfGameScreen::_onMainMenuPressed),
              GXControlEvent::TouchUpInside);
    if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(_mainMenuButton))
        button->setTitleForAllStates(endOfGameText("EndOfGame_MainMenu"));
}

void EndOfGameScreen::onEnter()
{
    gx::extension::Screen::onEnter();
    // The same screen can be entered again, since the leaderboard's back button returns to it.
    // Without this reset, statistics arriving after the return would be dropped.
    _exited = false;
}

// The indicators are set while the button is still hidden, so it reappears with the right one:
// close for an open panel, open for a closed one.
void EndOfGameScreen::_showStatsButton(bool panelOpen)
{
    showNode(_closeStatsIndicator, panelOpen);
    showNode(_openStatsIndicator, !panelOpen);
    showNode(_statsButton, true);
}

// Toggles the statistics panel. The button is hidden at once and comes back only when the panel
// has finished opening or closing, or when there is nothing to open, which keeps a second press
// from starting a second panel.
void EndOfGameScreen::_onStatsPressed(gx::GXObject*, unsigned int)
{
    showNode(_statsButton, false);
    // The captured pointer keeps the screen alive until the panel or the engine has answered.
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    if (_statsPanel) {
        _statsPanel->close([keep](const gx::GXObjectPtr<GameStatsPanelController>&) {
            // The panel is forgotten only after it has closed; this is what makes the next press
            // open a new one.
            keep->_statsPanel = nullptr;
            keep->_showStatsButton(false);
        });
        return;
    }
    if (!_game) {
        showNode(_statsButton, true);
        return;
    }
    // The statistics may come from the engine's thread.
    _game->requestStatistics([keep](const std::shared_ptr<kvdm::GameStatistics>& statistics) {
        // The panel builds nodes, so the answer is carried over to the main thread before the
        // screen is touched.
        gx::runInMainThread([keep, statistics] { keep->_onStatisticsArrived(statistics); });
    });
}

void EndOfGameScreen::_onStatisticsArrived(const std::shared_ptr<kvdm::GameStatistics>& statistics)
{
    // The player may have left while the statistics were being gathered; a panel opened now would
    // belong to a screen that is no longer shown.
    if (_exited)
        return;
    _statsPanel = GameStatsPanelController::create(_game, statistics, _avatars, nullptr);
    // Without a panel or a place for it, the pointer is cleared again. Otherwise the next press
    // would try to close a panel that was not opened.
    if (!_statsPanel || !_statsPanelContainer) {
        _statsPanel = nullptr;
        showNode(_statsButton, true);
        return;
    }
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    _statsPanel->open(_statsPanelContainer,
                      [keep](const gx::GXObjectPtr<GameStatsPanelController>&) { keep->_showStatsButton(true); });
}

namespace {
// An anchor's position in the space of a layer.
gx::GXPoint endOfGameAnchorIn(gx::GXNode* layer, gx::GXNode* anchor)
{
    // An anchor has a position only relative to its parent, so without one, or without the layer,
    // the origin is returned.
    if (!layer || !anchor || !anchor->getParent())
        return gx::GXPoint(0, 0);
    return gx::GXNode::convertToNodeSpace(layer, anchor->getParent(), anchor->getPosition());
}
} // namespace

gx::GXPoint EndOfGameScreen::getChatSupportClosedPosition() const
{
    return endOfGameAnchorIn(_chatSupportLayer, _chatSupportClosedAnchor);
}
gx::GXPoint EndOfGameScreen::getChatSupportOpenedPosition() const
{
    return endOfGameAnchorIn(_chatSupportLayer, _chatSupportOpenedAnchor);
}
gx::GXPoint EndOfGameScreen::getChatClosedPosition() const { return endOfGameAnchorIn(_chatLayer, _chatClosedAnchor); }
gx::GXPoint EndOfGameScreen::getChatOpenedPosition() const { return endOfGameAnchorIn(_chatLayer, _chatOpenedAnchor); }

// Finds the banner by comparing player pointers, so the player must come from the same game that
// the layout was given. Columns without a banner are passed over, and without a match the message
// is dropped.
void EndOfGameScreen::showChatMessageForPlayer(const kvdm::Player* player, const std::string& text, int emoticon)
{
    if (!_layout || !player)
        return;
    for (const auto& column : _layout->getColumns())
        if (EndOfGameScreenFallingBanner* banner = column ? column->getBanner() : nullptr)
            if (banner->getPlayer() == player) {
                banner->showChatMessage(text, emoticon);
                return;
            }
}

void EndOfGameScreen::dismissChatBubbles()
{
    if (!_layout)
        return;
    // The banners are gathered first, so the walk over the columns is finished before a dismissal
    // can change anything.
    std::vector<EndOfGameScreenFallingBanner*> banners;
    for (const auto& column : _layout->getColumns())
        if (EndOfGameScreenFallingBanner* banner = column ? column->getBanner() : nullptr)
            banners.push_back(banner);
    for (EndOfGameScreenFallingBanner* banner : banners)
        banner->dismissChatBubble();
}

float EndOfGameScreen::getOverallScale()
{
    return _layoutContainer ? _layoutContainer->getScale() : gx::GXScreen::getOverallScale();
}

// ---------------------------------------------------------------- scoring

void EndOfGameScreen::onEnterTransitionDidFinish()
{
    gx::extension::Screen::onEnterTransitionDidFinish();
    // Scoring is played once per screen. Coming back from the leaderboard ends a transition too,
    // and without this flag would start the scoring and the chat again.
    if (_started)
        return;
    _started = true;
    std::shared_ptr<const kvdm::EndOfGameOutcome> outcome = _game ? _game->getGameState().endOfGameOutcome() : nullptr;
    if (!outcome || outcome->results().empty() || !_layoutContainer) {
        BOOST_LOG_TRIVIAL(error) << "EndOfGameScreen - no outcome to show";
        // With nothing to animate, the screen goes straight to its final state, so that the player
        // is not left with a skip button that does nothing.
        _onScoresShown();
        _makeChat();
        return;
    }
    _logOutcome(*outcome);
    _layout = EndOfGameScreenLayout::create(int(outcome->results().size()));
    if (gx::GXNode* root = _layout->getRootNode()) {
        // With the anchor point ignored, position (0, 0) puts the root's lower left corner, not
        // its anchor, at the container's origin.
        root->ignoreAnchorPointForPosition(true);
        root->setPosition(gx::GXPoint(0, 0));
        _layoutContainer->addChild(root);
    }
    // The callbacks own the screen while the screen owns the layout, a cycle that would keep both
    // alive. _releaseLayout, called on exit, clears the completions to break it.
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    _layout->play(
        _game.get(), outcome, [keep](const kvdm::Player& player) { return keep->getAvatar(player.seat()); },
        [keep, outcome](EndOfGameScreenLayout*, bool) { keep->_onScoresShown(); });
    _makeChat();
}

int EndOfGameScreen::_playMode() const
{
    kvdm::GameOptions* options = _game ? _game->getGameOptions() : nullptr;
    // A game without options counts as mode 0.
    return options ? options->playMode : 0;
}

// Only online games have a chat.
void EndOfGameScreen::_makeChat()
{
    if (_playMode() == static_cast<int>(kvdm::PlayMode::Online)) {
        // Creation and loading are separate steps because screenDidLoad takes a weak pointer to
        // the chat, which works only once a shared_ptr owns it.
        _chatSystem = makeChatSystem<ChatSystemController_EndOfGame>(this);
        _chatSystem->screenDidLoad();
        return;
    }
    if (_chatButton) {
        _chatButton->removeFromParentAndCleanup(true);
        // Removal from the parent drops the parent's reference and release drops the screen's own.
        // The pointer is then cleared so that the destructor does not release the button a second
        // time.
        _chatButton->release();
        _chatButton = nullptr;
    }
}

// One line per game, so that machines of one game can be compared by their logs.
void EndOfGameScreen::_logOutcome(const kvdm::EndOfGameOutcome& outcome)
{
    std::ostringstream line;
    line << "EndOfGameScreen: outcome";
    for (const auto& result : outcome.results())
        if (result)
            line << " seat " << (result->player ? result->player->seat() : -1) << " score " << result->score << " rank "
                 << result->ranking << ";";
    gx::GXLog("%s", line.str().c_str());
}

// Switches from scoring to the final state. It runs when the layout has finished playing, or
// directly when there is no outcome; in the second case _offerHighscore gets null and returns.
void EndOfGameScreen::_onScoresShown()
{
    _scoresShown = true;
    showNode(_skipButton, false);
    showNode(_statsButton, true);
    fade(_finalTitle, true);
    fade(_scoreInProgressTitle, false);
    if (!_leaderboard || !_game)
        return;
    _offerHighscore(_game->getGameState().endOfGameOutcome());
}

void EndOfGameScreen::_offerHighscore(const std::shared_ptr<const kvdm::EndOfGameOutcome>& outcome)
{
    // A lone result cannot be told from a tie: no high score is offered for it.
    if (!outcome || outcome->results().size() < 2)
        return;
    // The first two results are taken as the best two, so the list has to be in ranking order.
    // Ranks 1 and 2 give a winner; ranks 1 and 1 are a tie and offer nothing, as does a winner who
    // is not a local player.
    const kvdm::PlayerOutcome& winner = *outcome->results()[0];
    const kvdm::PlayerOutcome& second = *outcome->results()[1];
    if (!winner.player || !_game->isLocalPlayer(*winner.player) || second.ranking == winner.ranking)
        return;
    const VRN::Highscore entry(winner.player->name(), winner.score, "");
    const bool solo = _gameMode == 0;
    // A score that misses the local list is still published online, since the two lists are
    // independent. No name is asked for in this case.
    if (!_leaderboard->isHighscore(entry)) {
        _submitScoreOnline(winner.score);
        if (solo)
            _rateAppManager->gameWon();
        return;
    }
    auto box = HighscoreMessageBoxController::create();
    box->setup(winner);
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    // The score is copied because the box is answered after this method has returned, when the
    // references to the outcome may no longer hold.
    const int score = winner.score;
    box->showInRunningScene(
        [keep, score, solo](gx::extension::MessageBoxController* answered,
                            gx::extension::MessageBoxController::UserChoice choice) {
            keep->_onHighscoreAnswer(answered, int(choice), score, solo);
        },
        false);
}

// Stores and publishes the score only on OK. Any other answer leaves both lists as they were, but
// a won solo game is reported to the rating manager either way.
void EndOfGameScreen::_onHighscoreAnswer(gx::extension::MessageBoxController* box, int choice, int score, bool solo)
{
    auto* highscoreBox = dynamic_cast<HighscoreMessageBoxController*>(box);
    if (choice == gx::extension::MessageBoxController::OK && highscoreBox && _leaderboard) {
        _leaderboard->addHighscore(VRN::Highscore(highscoreBox->getPlayerName(), score, ""));
        // A failed save is logged and nothing more: the entry has been added to the list in
        // memory, and the screen goes on as usual.
        if (auto* persistent = dynamic_cast<gx::PersistentLeaderboard*>(_leaderboard.get()))
            if (!persistent->getSaveError().empty())
                BOOST_LOG_TRIVIAL(error) << "EndOfGameScreen - the high score could not be saved: "
                                         << persistent->getSaveError();
        if (_leaderboardButton) {
            _leaderboardButton->setVisible(true);
            // ScaleBy is relative, so the button grows to twice its present size and its reverse
            // brings it back, in half a second altogether.
            gx::GXFiniteTimeAction* grow = gx::GXScaleBy::create(0.25f, 2.0f);
            _leaderboardButton->runAction(gx::GXSequence::createWithTwoActions(grow, grow->reverse()));
        }
        _submitScoreOnline(score);
    }
    if (solo)
        _rateAppManager->gameWon();
}

void EndOfGameScreen::_submitScoreOnline(int score)
{
    // Only a persistent leaderboard can publish; with another kind, or none, the score stays
    // local.
    auto* persistent = dynamic_cast<gx::PersistentLeaderboard*>(_leaderboard.get());
    if (!persistent)
        return;
    // The request may outlast the visit to this screen. The captured pointer keeps the object
    // valid, and _onScoreSubmittedOnline checks whether it is still being shown.
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    persistent->publishScore(score, [keep](int rank, const std::string& name, int published) {
        keep->_onScoreSubmittedOnline(rank, name, published);
    });
}

void EndOfGameScreen::_onScoreSubmittedOnline(int rank, const std::string& playerName, int score)
{
    // A rank of 0 or less has no place to announce. After the player has left, the box would open
    // over another scene.
    if (rank <= 0 || hasExited())
        return;
    auto box = gx::extension::MessageBoxController::createWithTwoButtons(
        endOfGameText("ScoreSubmittedOnline_Title"),
        VRN::StringUtils::format(endOfGameText("ScoreSubmittedOnline_MessageFormat").c_str(), playerName.c_str(), rank,
                                 score),
        endOfGameText("ScoreSubmittedOnline_SeeButton"), endOfGameText("MessageBox_Cancel"));
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    box->showInRunningScene(
        [keep](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice choice) {
            if (choice == gx::extension::MessageBoxController::OK)
                keep->_showLeaderboards(true);
        },
        false);
}

// ---------------------------------------------------------------- buttons

void EndOfGameScreen::_onLeaderboardPressed(gx::GXObject*, unsigned int) { _showLeaderboards(false); }

void EndOfGameScreen::_showLeaderboards(bool online)
{
    if (!leaderboardFactory()) {
        BOOST_LOG_TRIVIAL(info) << "EndOfGameScreen - no leaderboard screen to open";
        return;
    }
    auto* own = dynamic_cast<KV2PersistentLeaderboard*>(_leaderboard.get());
    // The leaderboard opens on the mode and player count of the list in use; without such a list,
    // -1 and 0 are passed in their place.
    gx::GXObjectPtr<gx::GXScene> scene = own ? leaderboardFactory()(own->getGameMode(), own->getPlayerCount(), online)
                                             : leaderboardFactory()(-1, 0, online);
    if (!scene)
        return;
    gx::GXObjectPtr<EndOfGameScreen> keep(this);
    // The back factory holds this screen, so it survives being replaced and the way back leads to
    // the same object, with its scores already shown, instead of a new one.
    if (auto* screen = dynamic_cast<gx::GXScreen*>(scene.get()))
        screen->setBackSceneFactory([keep](gx::GXScreen*, const std::error_code&) {
            return gx::GXObjectPtr<gx::GXScene>(gx::GXTransitionCrossFade::create(0.25f, keep.get()));
        });
    gx::GXDirector::sharedDirector()->replaceScene(gx::GXTransitionCrossFade::create(0.25f, scene.get()));
}

void EndOfGameScreen::_onSkipPressed(gx::GXObject*, unsigned int)
{
    if (!_layout)
        return;
    showNode(_skipButton, false);
    // Skips only the columns whose banner has not started, so a banner already on its way finishes
    // its own movement. The layout's completion still leads to _onScoresShown.
    for (const auto& column : _layout->getColumns())
        if (column && !column->hasBannerStarted())
            column->skip();
}

void EndOfGameScreen::_onMainMenuPressed(gx::GXObject*, unsigned int)
{
    if (!mainFactory()) {
        BOOST_LOG_TRIVIAL(info) << "EndOfGameScreen - no main screen to go to";
        return;
    }
    // The particles are hidden before the transition starts, so they are not drawn over the
    // cross-fade.
    showNode(_particulesContainer, false);
    gx::GXObjectPtr<gx::GXScene> scene = mainFactory()();
    if (scene)
        gx::GXDirector::sharedDirector()->replaceScene(gx::GXTransitionCrossFade::create(0.25f, scene.get()));
}

void EndOfGameScreen::_performBack(const std::error_code&)
{
    showNode(_particulesContainer, false);
    if (!playFactory()) {
        BOOST_LOG_TRIVIAL(info) << "EndOfGameScreen - no play screen to go back to";
        return;
    }
    gx::GXObjectPtr<gx::GXScene> scene = playFactory()();
    // Going back slides in from the left over half a second, while the way to the main menu fades
    // in a quarter.
    if (scene)
        gx::GXDirector::sharedDirector()->replaceScene(gx::GXTransitionSlideInL::create(0.5f, scene.get()));
}

// ---------------------------------------------------------------- exit

void EndOfGameScreen::onExit()
{
    gx::extension::Screen::onExit();
    // Set early, so that statistics delivered from here on are dropped by _onStatisticsArrived.
    _exited = true;
    if (_playMode() == static_cast<int>(kvdm::PlayMode::LocalNetwork))
        if (KV2Application* app = KV2Application::sharedApplication())
            if (VRN::LocalService* service = app->getLocalService())
                service->resetService();
    // The chat is disconnected before its pointer is dropped, as a callback may hold it a little
    // longer; without an engine, a late session is then ignored.
    if (_chatSystem)
        _chatSystem->disconnectFromChatEngine();
    _chatSystem.reset();
    if (_game)
        _game->retry();
    // Releasing here, not only in the destructor, matters because the layout's callbacks own the
    // screen: the destructor would not be reached while they exist.
    _releaseLayout();
    // The game on screen is over: prompts and pushed news of other games apply again.
    if (gx::extension::OnlineGamesManager* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->currentGameId = 0;
    VRN::SoundManager* sounds = VRN::SoundManager::getInstance();
    // The old music is stopped first; menu music is in the same category, so stopping afterwards
    // would silence it too.
    sounds->stopSoundsOfCategory(VRN::SoundManager::kMusicCategory, false);
    sounds->playLoop("MenuMusic", VRN::SoundManager::kMusicCategory, false);
}

// Takes the layout down without letting it report back. Both onExit and the destructor call it,
// and the cleared pointer makes the second call do nothing.
void EndOfGameScreen::_releaseLayout()
{
    if (!_layout)
        return;
    // Completions are cleared before actions are stopped, so that taking the columns apart cannot
    // set off _onScoresShown on a screen that is leaving.
    _layout->clearCompletion();
    for (const auto& column : _layout->getColumns()) {
        if (!column)
            continue;
        column->clearCompletion();
        if (gx::GXNode* root = column->getRootNode())
            root->cleanup();
        if (EndOfGameScreenFallingBanner* banner = column->getBanner()) {
            // The banner is handled separately from its column: it has its own completion and its
            // own root with running actions.
            banner->setCompletion(nullptr);
            if (gx::GXNode* root = banner->getRootNode())
                root->stopAllActions();
        }
    }
    _layout = nullptr;
}

} // namespace kvapp

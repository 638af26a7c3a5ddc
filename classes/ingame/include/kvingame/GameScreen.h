#pragma once
// The base game screen: shows one running kvdm::Game. It owns the game's
// in-game controller, the animation queue through which every rule event
// reaches the screen (one queued server event applied per frame), the dock
// list, the modal message, the turn counter and the popup, and it leaves to
// the play screen through leaveToScene.
//
// Contract:
// - Main thread only. setGame(game) installs the game's notification
//   handler (each rules notification is posted through
//   VRN::NotificationCenter), makes the controller through
//   InGameController::createForScreen and the animation queue; setGame
//   (nullptr) calls the controller's detachFromScreen and releases it.
// - setUpForGame runs once after the layout is loaded: addPlayer for every
//   player, the combo picker, updateForAspectRatio, the token group layer
//   manager (its map, when it has one, gets the map focus manager and this
//   screen's map targets), then the controller's startObserving.
// - No observer changes the screen when a notification arrives: reactions
//   go on the animation queue, after what is already queued.
// - Posts, with the screen as sender: "GameScreenUserInteractionChanged",
//   "GameScreenDidStartAnimation", "GameScreenDidEndAnimation",
//   "GameScreenDidSkipAnimation", "GameScreenCurrentPlayerChanged".
// - leaveToScene calls the controller's willLeaveScreen, records turn_count
//   and replaces the running scene by the leave scene (0.5 s backward page
//   turn when asked).
// - At the end of the game, after the animations already queued: the
//   controller's onGameOver and createLeaderboard, the game is detached and
//   the end-of-game screen replaces this one under a 0.5 s shrink-and-grow.
#include "kvingame/GameModeData.h"
#include "kvingame/MapFocusManager.h"

#include "kvapp/Screen.h"
#include "groundfloor/NodeController.h"

#include "gx/GXAnimationQueue.h"

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {
class DynObjectClass;
class Notification;
} // namespace VRN

namespace kvdm {
class Game;
class GameState;
class Player;
struct Bonus;
} // namespace kvdm

namespace gx {
class GXScene;
namespace extension {
class AvatarProfile;
class NodeController;
} // namespace extension
} // namespace gx

namespace kvapp {

class ComponentUIControllerManager;
class InGameController;
class ModalMessageController;
class PopupMessageController;
class TurnCounterController;
class PlayerDockController;
class RegionHighlights;
class TokenGroupLayerManager;

class GameScreen : public gx::extension::Screen, public gx::AnimationQueueDelegate {
public:
    using ScreenPtr = gx::GXObjectPtr<GameScreen>;
    // Gives the scene a game screen leaves to (the play screen once it exists).
    using LeaveSceneFactory = std::function<gx::GXObjectPtr<gx::GXScene>()>;
    // Makes the screen for a game in place of the standard choice (tests install the stand-in).
    using VariantFactory =
        std::function<ScreenPtr(const std::shared_ptr<kvdm::Game>&, const std::shared_ptr<GameModeData>&)>;

    static const char* const kUserInteractionChanged; // "GameScreenUserInteractionChanged"
    static const char* const kDidStartAnimation;      // "GameScreenDidStartAnimation"
    static const char* const kDidEndAnimation;        // "GameScreenDidEndAnimation"
    static const char* const kDidSkipAnimation;       // "GameScreenDidSkipAnimation"
    static const char* const kCurrentPlayerChanged;   // "GameScreenCurrentPlayerChanged"

    ~GameScreen() override;

    // The screen for a game: the end-of-game screen for a game that has an
    // outcome, else the installed variant factory's, else the variant for its
    // players and display mode; none when no variant can seat the game.
    static gx::GXObjectPtr<gx::extension::Screen> createForGame(const std::shared_ptr<kvdm::Game>& game,
                                                                const std::shared_ptr<GameModeData>& mode);
    static void setVariantFactory(VariantFactory factory);
    static void setLeaveSceneFactory(LeaveSceneFactory factory);

    // Attaches (or, with nullptr, detaches) the game.
    void setGame(const std::shared_ptr<kvdm::Game>& game);
    const std::shared_ptr<kvdm::Game>& getGame() const { return _game; }
    InGameController* getInGameController() const;
    const std::shared_ptr<GameModeData>& getGameModeData() const { return _modeData; }
    gx::AnimationQueue* getAnimationQueue() const { return _queue.get(); }

    gx::GXNode* getContentsNode() const { return _contentsNode; }
    gx::GXNode* getOverlayNode() const { return _overlayNode; }
    // The menu button's handler: drops the in-game menu from "menuButton".
    void showMenu(gx::GXObject* sender = nullptr, unsigned int event = 0);
    gx::extension::NodeController* getMenu() const { return _menu.get(); }
    gx::GXNode* getMapContainer() const { return _mapContainer; }
    gx::GXNode* getPermanentPickComboControllerContainer() const { return _permanentPickComboControllerContainer; }

    // Docks in screen order (index 0 is the main dock).
    std::vector<gx::GXObjectPtr<gx::extension::NodeController>>& getDocks() { return _docks; }
    virtual PlayerDockController* getPlayerDockController(const kvdm::Player& player);
    virtual RegionHighlights* getRegionHighlights();
    virtual TokenGroupLayerManager* getTokenGroupLayerManager();
    ComponentUIControllerManager* getComponentUIControllerManager() const { return _componentControllers.get(); }

    // Participant records by seat index.
    void addPlayerParticipant(const kvdm::Player& player);
    std::shared_ptr<gx::extension::AvatarProfile> getParticipant(int seat) const;

    virtual int getRotationForPlayer(const kvdm::Player& player);
    gx::GXNode* orientOverlayNodeForPlayer(const kvdm::Player& player);

    // Variant operations.
    virtual void setUpForGame();
    virtual void rotateDocksToCurrentPlayer() = 0;
    virtual bool isStandardGameScreen() { return false; }
    virtual void showModalMessage(const std::string& text, const kvdm::Player* player);
    virtual void hideModalMessage();
    virtual gx::GXNode* getChatButton() { return nullptr; }
    virtual void updateForAspectRatio(float, bool) {}
    virtual void addPlayer(kvdm::Player& player) = 0;
    virtual void resetMapZoom() {}
    virtual void onWaitingForPlayer(const VRN::Notification&) {}
    virtual gx::GXObjectPtr<gx::extension::NodeController> createPickComboController() { return {}; }
    virtual bool usesModalMessagePanel() { return false; }
    // Refreshes what the map shows of a region (its token stack); -1 refreshes all.
    virtual void refreshRegion(int) {}
    // Keyboard focus over the map: the regions the local player can act on
    // now (attack, or place a token from the hand), in board order, then the
    // map stacks the player may take, by region and type name; each with the
    // map's focus node for it. Empty when none, outside the local player's
    // turn, while an action is under way or without a map.
    virtual std::vector<MapFocusTarget> getMapTargets();

    // Shows the text for 3 s over the map, turned toward the player.
    void showPopupMessage(const std::string& text, const kvdm::Player* player);
    PopupMessageController* getPopupMessageController() const { return _popup.get(); }
    ModalMessageController* getModalMessageController() const { return _modalMessage.get(); }
    TurnCounterController* getTurnCounter() const { return _turnCounter.get(); }

    void leaveToScene(const std::error_code& reason, bool pageTurn);
    // After a resume: applies every queued server event at once, then shows the current player.
    void fastForward();
    // A resumed game's screen fast-forwards when it has appeared; a new game's shows every event.
    void setFastForwardOnAppear(bool fastForward) { _fastForwardOnAppear = fastForward; }
    bool isGameOver() const { return _gameOver; }

    // Animation queue delegate.
    void animationDidStart(const gx::AnimationPtr& animation) override;
    void animationDidEnd(const gx::AnimationPtr& animation, bool completed) override;
    void setUserInteractionEnabled(bool enabled) override;
    void animationDidSkip(gx::AnimationQueue* queue) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

protected:
    GameScreen(const std::string& layoutName, std::shared_ptr<GameModeData> mode);

    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    int getOnlineAuthenticationMode() override;
    void _performBack(const std::error_code& error) override;
    void _onApplicationDidEnterBackground() override;
    void _onApplicationWillEnterForeground() override;

    // The per-frame step: applies one queued server event.
    void _processNextEvent(float dt);
    void _showCurrentPlayer();
    void _onGameNotification(std::unique_ptr<VRN::Notification> notification);
    void _observeRules();
    void _queueRegionRefresh(int region);
    void _repointDocks();
    // The coins of scoring bonuses, shown in turn by an EndOfTurnScoringAnimation.
    void _queueScoring(const std::vector<std::shared_ptr<const kvdm::Bonus>>& bonuses, bool atEndOfTurn);
    void _queueCurrentPlayer();
    // The die of an attack or of a race or power, and the result of the attack a reinforcement die served.
    void _queueDieRoll(int dieValue, const VRN::DynObjectClass* component);
    void _setReinforcementDieResult(bool succeeded);
    void _onEndOfGame();
    void _handOverToEndOfGame();
    void _setModalMessageController(gx::GXObjectPtr<ModalMessageController> controller);
    // Gives the map its focus manager and this screen's targets.
    void _installMapFocus();

    std::shared_ptr<kvdm::Game> _game;
    std::shared_ptr<GameModeData> _modeData;
    gx::GXObjectPtr<InGameController> _controller;
    gx::GXObjectPtr<gx::AnimationQueue> _queue;
    std::unique_ptr<ComponentUIControllerManager> _componentControllers;
    std::vector<gx::GXObjectPtr<gx::extension::NodeController>> _docks;
    std::vector<std::shared_ptr<gx::extension::AvatarProfile>> _participants;
    gx::GXObjectPtr<gx::extension::NodeController> _pickComboController;
    gx::GXObjectPtr<ModalMessageController> _modalMessage;
    gx::GXObjectPtr<PopupMessageController> _popup;
    gx::GXObjectPtr<TurnCounterController> _turnCounter;
    gx::GXNode* _contentsNode = nullptr;
    gx::GXNode* _overlayNode = nullptr;
    gx::GXNode* _mapContainer = nullptr;
    gx::GXNode* _permanentPickComboControllerContainer = nullptr;
    gx::GXNode* _menuButton = nullptr;
    gx::GXObjectPtr<gx::extension::NodeController> _menu;
    bool _appeared = false;
    bool _gameOver = false;
    bool _leaving = false;
    bool _setUp = false;
    bool _fastForwardOnAppear = false;
    char _rulesObserverKey = 0; // the address under which the rules observers are registered
    // The map's target provider may outlive the screen: it checks this first.
    std::shared_ptr<GameScreen*> _self = std::make_shared<GameScreen*>(this);
};

} // namespace kvapp

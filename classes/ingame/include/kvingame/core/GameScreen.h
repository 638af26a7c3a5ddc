#pragma once
// The base game screen: shows one running kvdm::Game. It owns the game's
// in-game controller, the animation queue through which every rule event
// reaches the screen (one queued server event applied per frame, and only
// once the queue has played the reactions to the ones before), the dock
// list, the modal message, the turn counter and the popup, and it leaves to
// the play screen through leaveToScene. What lives above it (the controller
// kinds, the reactions to the rules' events, the end-of-game screen) it gets
// from the table of GameScreenParts.h, and the variants from the screen flow.
//
// Contract:
// - Main thread only. setGame(game) installs the game's notification
//   handler (each rules notification is posted through
//   VRN::NotificationCenter), makes the controller and the reactions to the
//   rules' events through the parts table, and the animation queue;
//   setGame(nullptr) calls the controller's detachFromScreen, releases it
//   and drops the reactions.
// - setUpForGame runs once after the layout is loaded: addPlayer for every
//   player, the combo picker, updateForAspectRatio, the plain chooser, then
//   the controller's startObserving.
// - The pictures the screen may show once it runs (picturesShownLater, the
//   likeliest first) are decoded ahead on the texture cache's worker from the
//   end of the set-up, within the cache's budget, and by the end of the
//   transition that brings the screen in (a set-up after it waits for them
//   at once); each becomes a texture when first shown, and one dropped
//   unused is decoded ahead again: its frames decode none of them while they
//   fit the budget. The screen's exit drops what is still decoded and waiting.
// - No observer changes the screen when a notification arrives: reactions
//   go on the animation queue, after what is already queued.
// - Posts, with the screen as sender: "GameScreenUserInteractionChanged",
//   "GameScreenDidStartAnimation", "GameScreenDidEndAnimation",
//   "GameScreenDidSkipAnimation", "GameScreenCurrentPlayerChanged".
// - The menu button drops the in-game controller's menu (kept between
//   openings); without a controller there is none. The menu and Escape wait,
//   like the action buttons, while the queue holds what a player may do.
// - leaveToScene calls the controller's willLeaveScreen, records turn_count
//   and replaces the running scene by the leave scene (0.5 s backward page
//   turn when asked).
// - endGame (queued by the reactions at the end of the game, after the
//   animations already queued): the match's end is recorded, the
//   controller's onGameOver and createLeaderboard run, the game is detached
//   and the end-of-game screen replaces this one.
// - Skip (skipAnimations) hurries: every animation plays kHurrySpeed times
//   as fast, and events whose reactions are done at once follow each other
//   within a frame, until a person must act (a person's turn with nothing
//   left to show, or an animation that waits for a person), the game ends
//   or nothing has come for a while. Nothing is dropped on the way. It is
//   offered (canSkipAnimation) only while the queue plays an animation that
//   waits for nobody, and not while it hurries already.
#include "kvingame/core/GameModeData.h"
#include "kvingame/core/GameScreenParts.h"

#include "kvapp/Screen.h"
#include "groundfloor/NodeController.h"

#include "gx/GXAnimationQueue.h"

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {
class Notification;
}

namespace kvdm {
class Game;
class Player;
class Region;
} // namespace kvdm

// AvatarProfile and NodeController come with GameScreenParts.h.
namespace gx {
class GXScene;
}

namespace kvapp {

class ComponentUIControllerManager;
class GameMap;
class InGameController;
class ModalMessageController;
class PopupMessageController;
class TurnCounterController;
class RegionHighlights;
class TokenGroupLayerManager;

class GameScreen : public gx::extension::Screen, public gx::AnimationQueueDelegate {
public:
    using ScreenPtr = gx::GXObjectPtr<GameScreen>;
    // Gives the scene a game screen leaves to (the play screen once it exists).
    using LeaveSceneFactory = std::function<gx::GXObjectPtr<gx::GXScene>()>;

    static const char* const kUserInteractionChanged; // "GameScreenUserInteractionChanged"
    static const char* const kDidStartAnimation;      // "GameScreenDidStartAnimation"
    static const char* const kDidEndAnimation;        // "GameScreenDidEndAnimation"
    static const char* const kDidSkipAnimation;       // "GameScreenDidSkipAnimation"
    static const char* const kCurrentPlayerChanged;   // "GameScreenCurrentPlayerChanged"

    ~GameScreen() override;

    static void setLeaveSceneFactory(LeaveSceneFactory factory);

    // Attaches (or, with nullptr, detaches) the game.
    void setGame(const std::shared_ptr<kvdm::Game>& game);
    const std::shared_ptr<kvdm::Game>& getGame() const { return _game; }
    InGameController* getInGameController() const;
    const std::shared_ptr<GameModeData>& getGameModeData() const { return _modeData; }
    gx::AnimationQueue* getAnimationQueue() const { return _queue.get(); }
    // Whether the queue still plays (or holds, paused) reactions to the
    // rules' events: the next event waits meanwhile. An animation that waits
    // for a person (touch enabled, the hand-over box) does not hold them.
    bool isShowingEvents() const;
    // The server events the screen has applied so far (a fast-forward's not counted).
    size_t getAppliedEventCount() const { return _appliedEvents; }

    gx::GXNode* getContentsNode() const { return _contentsNode; }
    gx::GXNode* getOverlayNode() const { return _overlayNode; }
    // The menu button's handler: drops the in-game menu from "menuButton".
    void showMenu(gx::GXObject* sender = nullptr, unsigned int event = 0);
    gx::extension::NodeController* getMenu() const { return _menu.get(); }
    gx::GXNode* getMapContainer() const { return _mapContainer; }
    gx::GXNode* getPermanentPickComboControllerContainer() const { return _permanentPickComboControllerContainer; }

    // The user default "displayMode" (2 when unset); 0 is the small screens' mode.
    static int displayMode();
    // Docks in screen order (index 0 is the main dock).
    std::vector<gx::GXObjectPtr<gx::extension::NodeController>>& getDocks() { return _docks; }
    // The board the screen shows, its highlights and its stacks' drag and drop; none without a board.
    virtual GameMap* getMap() const { return nullptr; }
    gx::GXNode* getMenuButton() const { return _menuButton; }
    virtual RegionHighlights* getRegionHighlights() { return nullptr; }
    virtual TokenGroupLayerManager* getTokenGroupLayerManager() { return nullptr; }
    // Where a region lies on the board, as fractions of its width and height
    // from the top left; (-1, -1) without a board.
    virtual gx::GXPoint regionPlaceOnBoard(const kvdm::Region*) const { return gx::GXPoint(-1, -1); }
    // Lights a region on the board while a choice about it is pointed at
    // (on false takes that light away again).
    virtual void lightRegionForChoice(const kvdm::Region*, bool) {}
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
    // What the screen may show once it runs, beyond what it was built with:
    // decoded while it comes in, not in its frames.
    virtual std::vector<std::string> picturesShownLater() { return {}; }

    // Shows the text for 3 s over the map, turned toward the player.
    void showPopupMessage(const std::string& text, const kvdm::Player* player);
    PopupMessageController* getPopupMessageController() const { return _popup.get(); }
    ModalMessageController* getModalMessageController() const { return _modalMessage.get(); }
    TurnCounterController* getTurnCounter() const { return _turnCounter.get(); }

    void leaveToScene(const std::error_code& reason, bool pageTurn);
    bool onBack() override;
    // Turn counter, controller and a "GameScreenCurrentPlayerChanged" post for the current player.
    void showCurrentPlayer();
    // The same for the player and turn read when the rules got there: the
    // screen's queue reaches them later, when the rules may have moved on.
    void showCurrentPlayer(int seat, int turn);
    // The turn counter and the acting dock alone, for a seat and turn (a
    // game state replaced as a whole tells no turn of its own).
    void refreshShownPlayer(int seat, int turn);
    // The seat whose turn the screen shows; -1 before the first.
    int getShownPlayerSeat() const { return _shownSeat; }
    // The game is over: records the match's end and hands over to the
    // end-of-game screen; nothing once the game is detached or over.
    void endGame();
    // After a resume: applies every queued server event at once, then shows the current player.
    void fastForward();
    // A resumed game's screen fast-forwards when it has appeared; a new game's shows every event.
    void setFastForwardOnAppear(bool fastForward) { _fastForwardOnAppear = fastForward; }
    bool isGameOver() const { return _gameOver; }

    static constexpr float kHurrySpeed = 10.0f;
    void skipAnimations();
    bool isHurrying() const { return _hurrying; }

    // Animation queue delegate.
    bool canSkipAnimation(gx::AnimationQueue* queue, const gx::AnimationPtr& animation) override;
    void animationDidStart(const gx::AnimationPtr& animation) override;
    void animationDidEnd(const gx::AnimationPtr& animation, bool completed) override;
    // The queue's (and the pickers') switch of what a player may do now. It
    // leaves touches reaching the screen, so Skip, the menu and the combos
    // answer while animations play: each control asks isUserInteractionEnabled.
    void setUserInteractionEnabled(bool enabled) override;
    bool isUserInteractionEnabled() const { return _queueAllowsInput && gx::GXScreen::isUserInteractionEnabled(); }
    void animationDidSkip(gx::AnimationQueue* queue) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // The screen's own switch (its entrance, its exit): a change of what a
    // player may do is told as the queue's is.
    void onExitWillStart() override;
    void onExitTransitionDidStart() override;
    void setEnabled(bool enabled) override;

protected:
    GameScreen(const std::string& layoutName, std::shared_ptr<GameModeData> mode);

    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    int getOnlineAuthenticationMode() override;
    void _performBack(const std::error_code& error) override;
    void _onApplicationDidEnterBackground() override;
    void _onApplicationWillEnterForeground() override;

    // The per-frame step: applies one queued server event (more while hurrying).
    void _processNextEvent(float dt);
    bool _applyNextEvent();
    void _followHurry();
    void _stopHurry();
    void _onGameNotification(std::unique_ptr<VRN::Notification> notification);
    void _handOverToEndOfGame();
    // Starts decoding picturesShownLater; once the screen has appeared, waits for them.
    void _preloadPicturesShownLater();
    // Where the turn counter stands for the player whose turn it is; none
    // leaves it where it is (the variants give their docks' places).
    virtual gx::GXNode* _turnCounterPlace(const kvdm::Player&) { return nullptr; }
    // Marks the acting player's dock (the variants' docks light their banners).
    virtual void _markActingPlayer(const kvdm::Player*) {}
    void _showTurnCounter(const kvdm::Player* player, int turn);

    std::shared_ptr<kvdm::Game> _game;
    std::shared_ptr<GameModeData> _modeData;
    gx::GXObjectPtr<InGameController> _controller;
    std::unique_ptr<GameScreenAttachment> _reactions;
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
    int _shownSeat = -1;
    size_t _appliedEvents = 0;
    bool _queueAllowsInput = true;
    // Posts kUserInteractionChanged when isUserInteractionEnabled is no longer `before`.
    void _tellInteractionChange(bool before);
    bool _hurrying = false;
    float _timeScaleBeforeHurry = 1.0f;
    int _hurryIdleFrames = 0;
    bool _appeared = false;
    // The texture cache's number for the pictures it named.
    unsigned int _preloads = 0;
    bool _gameOver = false;
    bool _leaving = false;
    bool _setUp = false;
    bool _fastForwardOnAppear = false;
};

} // namespace kvapp

#pragma once
// The buttons with which a player finishes the current phase, puts the
// active combo into decline and skips the running animation. Embedded in its
// owner's layout (the owner calls prepareEmbeddedLoading and
// completeEmbeddedLoading); binds "finishCurrentStateButton",
// "declineButton" and "skipAnimationButton".
//
// Contract:
// - setPlayer moves every observation to the given game, screen and player;
//   the rules' state changes reach the buttons in animation-queue order. A
//   game state replaced as a whole (a resumed game's) moves them to the new
//   player of the same seat.
// - While the screen's queue runs a skippable animation only the skip button
//   shows (the screen says which are, GameScreen::canSkipAnimation); it
//   hurries the screen through what is queued (GameScreen::skipAnimations).
//   Otherwise finish and decline show, enabled only on this player's
//   local turn, with user interaction allowed and no stack of the map
//   lifted (by the pointer or by keys), when the rules allow them
//   (decline only for the player whose turn it is: not while placing
//   defeated troops in another's turn); a disabled one is drawn whole at
//   40 % opacity, the decline button's title in its own ink.
// - The finish button's title is the text of "NextActionLabel_<name>" (the
//   next action the rules name; "FinishTurn" until they name one, and
//   "NextActionLabel_Other" for a name without a text of its own); disabled
//   it has no title. Its image is "button-action-redeployed.png" for
//   "Redeploy" and "button-action-done.png" otherwise. In this player's pick
//   it reads as laid out ("End turn", done image, no tooltip), as in the
//   game's first pick, whatever the last turn left on it.
// - Handlers ask the rules again right before acting; an action the rules
//   refuse (std::exception or VRN::Exception) is logged, the buttons are
//   recomputed and nothing escapes the handler. The decline box may stay
//   open while the state changes: its "Yes" asks again.
// - A turn of this player never starts with the keyboard focus on Decline
//   (Return, Return would decline for good): on this player's turn a focus
//   on the skip button or nowhere shown, one on a finish or decline button
//   the rules grey (Return would do nothing there), and as the turn starts
//   one on Decline, goes to the board, else to the finish button; a focus
//   that went away never lands on Decline.
// - The destructor removes every observation. Main thread only.
#include "groundfloor/MessageBoxController.h"
#include "groundfloor/NodeController.h"

#include "gx/GXAnimationQueue.h"
#include "gx/GXObject.h"

#include <functional>
#include <string>

namespace VRN {
class Notification;
}

namespace kvdm {
class Game;
class Player;
} // namespace kvdm

namespace gx {
namespace extension {
class GXControlButton;
}
} // namespace gx

namespace kvapp {

class GameScreen;

class ActionButtonsController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<ActionButtonsController> create();
    ~ActionButtonsController() override;

    void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player);
    void updateButtons();
    // The finish button for the next action the rules name (title, image, tooltip).
    void setNextAction(const std::string& name);

    void onFinish(gx::GXObject* sender, unsigned int event);
    void onDecline(gx::GXObject* sender, unsigned int event);
    void onSkip(gx::GXObject* sender, unsigned int event);

    gx::extension::GXControlButton* getFinishButton() const;
    gx::extension::GXControlButton* getDeclineButton() const;
    gx::extension::GXControlButton* getSkipButton() const;
    // The decline confirmation while it is shown.
    gx::extension::MessageBoxController* getDeclineBox() const { return _declineBox.get(); }

protected:
    ActionButtonsController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _observe();
    // Observes the replacement of the game state as a whole (kept apart from
    // the other observations, which it registers again).
    void _followReplacedState();
    void _onReplacedState();
    // An update when the screen's queue reaches what is queued now.
    void _queueUpdate();
    void _update(const gx::Animation* running);
    // The finish button as laid out: "End turn" on the done image, no tooltip.
    void _showStartingLook();

    void _setActionButtonsEnabled(bool enabled);
    // Whether this player may go into decline now.
    bool _canDecline() const;
    // Whether a stack of the screen's map is lifted now.
    bool _stackLifted() const;
    void _onDeclineChoice(int choice);
    // The finish button's title while it is enabled.
    void _setFinishTitle(const std::string& title);
    // Runs a rules action; false (logged, buttons recomputed) when refused.
    bool _act(const char* what, const std::function<void()>& action);
    void _slideSkipButton(bool shown);
    // Takes a focus the turns before left behind to the board, else to the finish button.
    void _placeFocus(bool turnStarts);

    kvdm::Game* _game = nullptr;
    GameScreen* _screen = nullptr;
    kvdm::Player* _player = nullptr;
    // The seat of the player, to find its player in a replaced game state.
    int _seat = -1;
    // The key of the replaced-state observation.
    char _stateObserver = 0;
    // The finish button looks as laid out (no action named since).
    bool _showsStartingLook = true;
    gx::GXNode* _finishButton = nullptr;
    gx::GXNode* _declineButton = nullptr;
    gx::GXNode* _skipButton = nullptr;
    float _skipButtonShownY = 0;
    // The turn of the last placement of the focus.
    int _focusPlacedTurn = -1;
    gx::GXObjectPtr<gx::extension::MessageBoxController> _declineBox;
};

} // namespace kvapp

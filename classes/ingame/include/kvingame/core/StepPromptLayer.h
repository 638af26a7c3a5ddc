#pragma once
// The words over the board that say what a step of the rules wants when a
// button of the dock lights for it without a word: placing the tokens an
// opponent's conquest sent back to the hand (then Done), and the die a race
// or power rolls before each conquest (Roll die, or decline).
//
// Contract:
// - Shown only on the turn of a person (not a bot) of this device, when the
//   game is ready for an action and the screen takes input, in those steps;
//   hidden otherwise, and while the plain chooser asks its own question.
// - The words name who caused the step (the attacker, the race or power
//   that rolls) and the button to press; they come from the game screen's
//   texts. The box is named "stepPrompt" (UI map), at the top of the board.
// - Main thread only; the layer polls its screen's game five times a second.
#include "gx/GXNode.h"

#include <string>

namespace kvdm {
class Game;
}

namespace kvapp {

class GameScreen;

class StepPromptLayer : public gx::GXNode {
public:
    static StepPromptLayer* create(GameScreen* screen);

    // The words for the current step of the game; empty when it needs none.
    static std::string promptFor(kvdm::Game& game);

    void onEnter() override;
    void onExit() override;
    void refresh(float dt = 0);
    const std::string& getShownPrompt() const { return _shown; }

private:
    explicit StepPromptLayer(GameScreen* screen) : _screen(screen) {}
    void _rebuild();
    void _place();

    GameScreen* _screen; // the parent screen, which outlives its children
    std::string _shown;
};

} // namespace kvapp

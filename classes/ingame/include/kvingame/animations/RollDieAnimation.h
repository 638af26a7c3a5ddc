#pragma once
// The die of the game screen's animation queue: the reinforcement die of an
// attack, or a die rolled by a race or power, played by the die panel on the
// screen's overlay turned toward the current player.
//
// Contract:
// - start shows the die; the animation finishes when the die has faded out.
//   A value the die has no face for (outside 0 to 3), or a screen without an
//   overlay, is logged and the animation finishes at once, so the queue
//   goes on.
// - The attack result (0 unknown, 1 succeeded, 2 failed) may be set while
//   the die is shown; the die reads it when it plays its result sound.
// - stop removes the die at once; it then never finishes by itself.
// - Main thread only. The game and the screen outlive the animation.
#include "kvingame/animations/DieAnimationController.h"

#include "gx/GXAnimationQueue.h"

namespace kvdm {
class Game;
}

namespace kvapp {

class GameScreen;

class RollDieAnimation : public gx::Animation, public DieRoll {
public:
    static gx::GXObjectPtr<RollDieAnimation> create(kvdm::Game* game, GameScreen* screen, int dieValue,
                                                    const VRN::DynObjectClass* component);
    ~RollDieAnimation() override;

    void start() override;
    void stop() override;

    int getDieValue() const override { return _dieValue; }
    int getAttackResult() const override { return _attackResult; }
    void setAttackResult(int result) { _attackResult = result; }
    const VRN::DynObjectClass* getComponent() const override { return _component; }
    // The die while it is shown; null before and after.
    DieAnimationController* getDieController() const { return _dieController.get(); }

private:
    RollDieAnimation(kvdm::Game* game, GameScreen* screen, int dieValue, const VRN::DynObjectClass* component);
    gx::GXNode* _overlay();

    kvdm::Game* _game;
    GameScreen* _screen;
    int _dieValue;
    int _attackResult = 0;
    const VRN::DynObjectClass* _component;
    gx::GXObjectPtr<DieAnimationController> _dieController;
};

} // namespace kvapp

#pragma once
// The plain chooser of the game screen: while a person on this device has
// to answer a question for which the screen has no other control, a column
// of buttons offers the rules' legal answers, one button each.
//
// Contract:
// - Shown only on the turn of a person (not a bot) of this device, when the
//   game is ready for an action and the screen takes input; hidden otherwise.
// - Answers offered, by state: copy a power (Copy, CopyOrDecline: every
//   power the rules let be copied); pay coins (Mercenary after a failed
//   reinforcement: every amount the rules allow); abandon a region
//   (MustAbandon, BeforeDecline: one token of each region that may go back
//   to the hand); place a token (Redeploy, DefeatedRedeploy,
//   BeforeEndConquer while the state cannot be finished: one usable hand
//   token onto each region the rules allow).
// - A refused answer is logged and changes nothing; the column is rebuilt
//   whenever the offered answers change. Buttons are named
//   "plainChoice_<n>" (UI map), the column "plainChoicePanel".
// - Main thread only; the layer polls its screen's game five times a second.
#include "gx/GXNode.h"

#include <functional>
#include <string>
#include <vector>

namespace kvdm {
class Game;
}

namespace kvapp {

class GameScreen;

class PlainChoiceLayer : public gx::GXNode {
public:
    struct Choice {
        std::string label;
        std::function<void(kvdm::Game&)> answer;
    };

    static PlainChoiceLayer* create(GameScreen* screen);

    // The answers the rules allow a person now; empty when none is needed.
    static std::vector<Choice> choicesFor(kvdm::Game& game);

    void onEnter() override;
    void onExit() override;
    void refresh(float dt = 0);
    std::size_t getShownChoiceCount() const { return isVisible() ? _choices.size() : 0; }

private:
    explicit PlainChoiceLayer(GameScreen* screen) : _screen(screen) {}
    void _rebuild();
    void _onChoice(gx::GXObject* sender, unsigned int event);

    GameScreen* _screen; // the parent screen, which outlives its children
    std::vector<Choice> _choices;
    std::string _signature;
};

} // namespace kvapp

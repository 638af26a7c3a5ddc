#pragma once
// The plain chooser of the game screen: while a person on this device has
// to answer a question for which the screen has no other control, a box over
// the board says what the rules ask and why (the race or power that asks)
// and offers the rules' legal answers, one button each.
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
// - Regions are named as a player finds them on the board: terrain and
//   place ("Forest, top left"), never by the rules' ids; answers that would
//   read alike get a number. While an answer about a region is hovered or
//   focused, the screen lights that region on the board.
// - The box stands over the board, on the side away from the regions it
//   names, clear of the docks.
// - A refused answer is logged and changes nothing; the box is rebuilt
//   whenever the offered answers change. Buttons are named "plainChoice_<n>"
//   (UI map), the box "plainChoicePanel".
// - Main thread only; the layer polls its screen's game five times a second.
#include "gx/GXNode.h"

#include <functional>
#include <string>
#include <vector>

namespace kvdm {
class Game;
class Region;
} // namespace kvdm

namespace kvapp {

class GameScreen;

class PlainChoiceLayer : public gx::GXNode {
public:
    struct Choice {
        std::string label;
        std::function<void(kvdm::Game&)> answer;
        const kvdm::Region* region = nullptr; // the region the answer is about, if any
    };
    // What the rules ask now: who asks (a race or power's name, may be
    // empty) and the question.
    struct Question {
        std::string asker;
        std::string text;
    };
    // How a region is named to the player; the terrain alone without one.
    using RegionNamer = std::function<std::string(const kvdm::Region&)>;

    static PlainChoiceLayer* create(GameScreen* screen);

    // The answers the rules allow a person now; empty when none is needed.
    static std::vector<Choice> choicesFor(kvdm::Game& game, const RegionNamer& namer = {});
    static Question questionFor(kvdm::Game& game);
    // "Forest", "Farmland"...: the terrain's name.
    static std::string terrainName(const kvdm::Region& region);

    void onEnter() override;
    void onExit() override;
    void refresh(float dt = 0);
    std::size_t getShownChoiceCount() const { return isVisible() ? _choices.size() : 0; }
    const Question& getShownQuestion() const { return _question; }

private:
    explicit PlainChoiceLayer(GameScreen* screen) : _screen(screen) {}
    void _rebuild();
    void _place(float width, float height);
    void _onChoice(gx::GXObject* sender, unsigned int event);
    void _light(const kvdm::Region* region, bool on);
    std::string _regionName(const kvdm::Region& region) const;

    GameScreen* _screen; // the parent screen, which outlives its children
    std::vector<Choice> _choices;
    Question _question;
    std::string _signature;
    const kvdm::Region* _lit = nullptr;
};

} // namespace kvapp

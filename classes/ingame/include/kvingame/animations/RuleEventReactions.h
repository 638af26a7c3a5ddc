#pragma once
// A game screen's reactions to the rules' events of its attached game: each
// event the screen shows goes on the screen's animation queue, after what is
// already queued; no reaction changes the screen while the notification is
// delivered, except that docks leave the players of a replaced game state at
// once.
//
// Contract:
// - The screen makes them when a game is attached (through its parts table)
//   and drops them when the game is detached; they observe the rules'
//   notifications under their own key (the screen framework drops the
//   screen's own registrations when it has entered) until then.
// - Regions: redeploys, lost tokens, readied troops, declines and a replaced
//   game state refresh every region; an attack plays a
//   RegionAttackedAnimation (every region refreshed when it names none).
// - Scoring bonuses play an EndOfTurnScoringAnimation made when its turn
//   comes (it reads the docks as they are then); coins paid between players
//   a CoinsTransferredAnimation; a die a RollDieAnimation (the berserk die
//   the rules roll before a conquest is not thrown: it refreshes the regions
//   and every dock's die beside the hand; the roll a player asks for is
//   thrown as the die of the race or power that offers it), and the result
//   of the attack the reinforcement die served is handed to that die while
//   it waits.
// - A new turn and a player redeploying defeated troops show the current
//   player; a player state change updates the turn counter and refreshes
//   every region (the rules may have moved tokens as the step ended, with
//   no event of their own); waiting for a
//   player is passed to the screen's onWaitingForPlayer; the end of the game
//   queues the screen's endGame.
// - The races and powers in play get their UI controllers (which say in
//   words what their rules do) as the combos come and go.
// - Queued steps keep the screen, never these reactions. Main thread only.
#include "kvingame/core/GameScreenParts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {
class DynObjectClass;
class Notification;
} // namespace VRN

namespace kvdm {
struct Bonus;
}

namespace kvapp {

class GameScreen;

class RuleEventReactions : public GameScreenAttachment {
public:
    explicit RuleEventReactions(GameScreen& screen);
    ~RuleEventReactions() override;

private:
    void _observe(const std::string& name, std::function<void(const VRN::Notification&)> reaction);
    void _followComponents();
    void _observeRegions();
    void _observeAnimations();
    void _observeTurns();
    void _queueRegionRefresh(int region);
    void _repointDocks();
    void _queueScoring(const std::vector<std::shared_ptr<const kvdm::Bonus>>& bonuses, bool atEndOfTurn);
    void _queueCurrentPlayer();
    // The die of an attack or of a race or power, and the result of the attack a reinforcement die served.
    void _queueDieRoll(int dieValue, const VRN::DynObjectClass* component);
    void _setReinforcementDieResult(bool succeeded);
    void _queueBerserkDie();
    void _queueEndOfGame();

    GameScreen& _screen;
};

} // namespace kvapp

#pragma once
// The coins a batch of scoring bonuses brings, as an item of the game
// screen's animation queue: a bronze coin per bonus shows up where the bonus
// comes from (its region, or the race or power icon in the owner's dock),
// all coins then fly to the docks of the players who scored them, the docks
// collapse and, at the end of a turn, a gold coin with the total shows in
// the middle of the overlay and goes back to the active player's dock.
//
// Contract:
// - create copies the bonus list; nothing happens before the queue starts
//   it. The animation ends when its last step has finished.
// - Skipping replaces it by the docks' collapse and the total at double
//   speed (whatever atEndOfTurn holds); the rest of the queue still runs.
// - Stopped or skipped, every coin it made leaves the overlay. Paused, its
//   coins are hidden; resumed, shown again.
// - A bonus whose combo or combo display is gone (a reload) shows its coin
//   on its region, or in the middle of the overlay, never on a missing one.
// - Main thread only; the game and the screen outlive the animation.
#include "kvingame/pieces/CoinLayer.h"

#include "gx/GXAnimationQueue.h"
#include "gx/GXGeometry.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gx {
class GXFiniteTimeAction;
class GXNode;
} // namespace gx

namespace kvdm {
class ComboComponent;
class Game;
class Player;
class Region;
struct Bonus;
} // namespace kvdm

namespace kvapp {

class GameScreen;
class RegionHighlights;

class EndOfTurnScoringAnimation : public gx::SequenceAnimation {
public:
    using Bonuses = std::vector<std::shared_ptr<const kvdm::Bonus>>;

    static gx::GXObjectPtr<EndOfTurnScoringAnimation> create(kvdm::Game* game, GameScreen* screen,
                                                             const Bonuses& bonuses, bool atEndOfTurn);

    void start() override;
    void stop() override;
    // Also at the normal end: no coin outlives the animation.
    void terminate() override;
    bool touchEnabled() override { return false; }
    bool canBeSkipped() override { return true; }
    bool clearsQueueWhenSkipped() override { return false; }
    bool _pause() override;
    void _resume() override;
    gx::AnimationPtr _skip() override;
    void onSkippedEnd(bool completed) override;

    gx::AnimationPtr createBonusAnimation(const std::shared_ptr<const kvdm::Bonus>& bonus);
    gx::AnimationPtr createTotalAnimation(float speed);

    const Bonuses& getBonuses() const { return _bonuses; }
    bool isAtEndOfTurn() const { return _atEndOfTurn; }
    // What the animation has shown: each bronze coin's value in order, and
    // the total's value (-1 until the total shows).
    const std::vector<int>& getShownCoinValues() const { return _shownValues; }
    int getShownTotal() const { return _shownTotal; }
    // Coins that have landed and not yet flown home.
    size_t landedCoinCount() const;
    const std::vector<gx::GXObjectPtr<gx::GXNode>>& getTemporaryNodes() const { return _temporaryNodes; }

private:
    EndOfTurnScoringAnimation(kvdm::Game* game, GameScreen* screen, const Bonuses& bonuses, bool atEndOfTurn);

    void _scoreBonus(const std::shared_ptr<const kvdm::Bonus>& bonus, const gx::AnimationPtr& step);
    gx::GXFiniteTimeAction* _flyToRegionAction(float scale, const kvdm::Region* region, const kvdm::Player* player);
    gx::GXFiniteTimeAction* _flyToDockAction(CoinLayer* coin, const kvdm::Player* player);
    void _collectCoins(const gx::AnimationPtr& step);
    void _showTotal(float speed, const gx::AnimationPtr& step);
    void _highlightRegion(const kvdm::Region* region, const kvdm::Player* player);
    void _removeHighlights();
    void _removeTemporaryNodes();
    void _appendCollapseAnimations(const std::function<void(const gx::AnimationPtr&)>& append);
    gx::GXPoint _regionCoinPosition(const kvdm::Region* region);
    bool _componentPosition(const kvdm::ComboComponent* component, gx::GXPoint& position);
    gx::GXObjectPtr<CoinLayer> _makeCoin(int value, int kind);
    float _scaleForWidth(gx::GXNode* node, float width) const;

    kvdm::Game* _game;
    GameScreen* _screen;
    Bonuses _bonuses;
    bool _atEndOfTurn;
    std::map<gx::GXNode*, const kvdm::Player*> _coinOwners;
    std::map<int, std::vector<gx::GXObjectPtr<CoinLayer>>> _coinsByRegion;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _temporaryNodes;
    std::vector<gx::GXObjectPtr<CoinLayer>> _coinsWithoutRegion;
    std::vector<int> _shownValues;
    int _shownTotal = -1;
};

} // namespace kvapp

// The coins of scoring bonuses: shown where they come from, flown to the
// docks, then the total at the end of a turn.
#include "kvingame/animations/EndOfTurnScoringAnimation.h"

#include "RuleAnimationSupport.h"

#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"
#include "kvingame/map/RegionHighlights.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/RacePowerCombo.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

#include <sound/SoundManager.h>

namespace kvapp {

using namespace gx;
using ruleanim::playSound;

namespace {

// Width on the overlay at which a bonus coin rests. The scale is worked out from it, so it holds
// for coin art of any natural width.
constexpr float kCoinWidth = 100.0f;
// Seconds for one half of a pop, so a whole pop takes 0.5.
constexpr float kPop = 0.25f;
constexpr float kFlight = 0.4f;
// Offset between coins stacked on one region, in overlay units.
constexpr float kScoringStackStep = 5.0f;

// The coin grows to twice its size and back.
GXFiniteTimeAction* popAction(float scale)
{
    // Both scales are absolute, not relative to the current one. A coin that starts at half of
    // scale still peaks at twice scale and ends exactly on it.
    return GXSequence::createWithTwoActions(GXEaseOut::create(GXScaleTo::create(kPop, 2 * scale), 2.0f),
                                            GXEaseOut::create(GXScaleTo::create(kPop, scale), 2.0f));
}

} // namespace

EndOfTurnScoringAnimation::EndOfTurnScoringAnimation(kvdm::Game* game, GameScreen* screen, const Bonuses& bonuses,
                                                     bool atEndOfTurn)
    : _game(game), _screen(screen), _bonuses(bonuses), _atEndOfTurn(atEndOfTurn)
{}

GXObjectPtr<EndOfTurnScoringAnimation> EndOfTurnScoringAnimation::create(kvdm::Game* game, GameScreen* screen,
                                                                         const Bonuses& bonuses, bool atEndOfTurn)
{
    return GXObjectPtr<EndOfTurnScoringAnimation>::adopt(
        new EndOfTurnScoringAnimation(game, screen, bonuses, atEndOfTurn));
}

// Counts the coins that have come to rest and wait for collection. A coin joins these lists when
// its own action ends, so one still popping or flying isn't counted, and after the collection the
// result is 0.
size_t EndOfTurnScoringAnimation::landedCoinCount() const
{
    size_t count = _coinsWithoutRegion.size();
    for (const auto& entry : _coinsByRegion)
        count += entry.second.size();
    return count;
}

// Queues the whole show before the base class starts it: one step per bonus in the given order,
// the collection, the folding of the docks and, at the end of a turn, the total. The collection
// has to follow the bonus steps because it flies home only what they have landed.
void EndOfTurnScoringAnimation::start()
{
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    for (const auto& bonus : _bonuses)
        if (bonus)
            addAnimation(createBonusAnimation(bonus));
    // This step isn't over when its function returns: _collectCoins() ends it through
    // step->finish() after the longest flight.
    addLambda([self](const AnimationPtr& step) { self->_collectCoins(step); },
              [self](const AnimationPtr&) { self->_removeTemporaryNodes(); }, false);
    _appendCollapseAnimations([this](const AnimationPtr& a) { addAnimation(a); });
    if (_atEndOfTurn)
        addAnimation(createTotalAnimation(1.0f));
    SequenceAnimation::start();
}

// The coins are children of the screen's overlay, not of this animation, so they would stay on the
// screen if stop() or terminate() left them there.
void EndOfTurnScoringAnimation::stop()
{
    SequenceAnimation::stop();
    _removeTemporaryNodes();
}

void EndOfTurnScoringAnimation::terminate()
{
    _removeTemporaryNodes();
    SequenceAnimation::terminate();
}

// The nodes are hidden but stay in the list, so _resume() can show the same ones again.
bool EndOfTurnScoringAnimation::_pause()
{
    SequenceAnimation::_pause();
    for (const auto& node : _temporaryNodes)
        node->setVisible(false);
    return true;
}

void EndOfTurnScoringAnimation::_resume()
{
    // Holds the animation through the loop below, in case the base call lets go of the last other
    // reference.
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    SequenceAnimation::_resume();
    for (const auto& node : _temporaryNodes)
        node->setVisible(true);
}

// The short form of the rest: the docks fold while the total is shown at double speed, all at once
// instead of one after another. The total's step holds a counted pointer to this animation, whose
// bonuses and nodes it still uses.
AnimationPtr EndOfTurnScoringAnimation::_skip()
{
    auto replacement = SpawnAnimation::create();
    _appendCollapseAnimations([&replacement](const AnimationPtr& a) { replacement->addAnimation(a); });
    replacement->addAnimation(createTotalAnimation(2.0f));
    return replacement;
}

void EndOfTurnScoringAnimation::onSkippedEnd(bool) { _removeTemporaryNodes(); }

// The caller decides where the steps go: start() puts them into its own sequence, _skip() into a
// parallel group. Docks of other kinds and docks that have nothing to fold add no step.
void EndOfTurnScoringAnimation::_appendCollapseAnimations(const std::function<void(const AnimationPtr&)>& append)
{
    if (!_screen)
        return;
    for (const auto& dock : _screen->getDocks())
        if (auto* player = dynamic_cast<PlayerDockController*>(dock.get()))
            if (AnimationPtr collapse = player->makeCollapseAnimation())
                append(collapse);
}

// The bonus must not be null; start() filters those out. The step shares ownership of it, so it
// stays valid until the coin has been shown.
AnimationPtr EndOfTurnScoringAnimation::createBonusAnimation(const std::shared_ptr<const kvdm::Bonus>& bonus)
{
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    AnimationPtr coinStep =
        LambdaAnimation::createLambda([self, bonus](const AnimationPtr& step) { self->_scoreBonus(bonus, step); },
                                      [self](const AnimationPtr&) { self->_removeTemporaryNodes(); }, false);
    PlayerDockController* dock = ruleanim::dockOf(_screen, bonus->player);
    // The dock opens before the coin appears. If there is no dock, or it has nothing to open, the
    // coin step stands alone.
    AnimationPtr expand = dock ? dock->makeExpandAnimation() : AnimationPtr();
    if (!expand)
        return coinStep;
    auto sequence = SequenceAnimation::create();
    sequence->addAnimation(expand);
    sequence->addAnimation(coinStep);
    return sequence;
}

AnimationPtr EndOfTurnScoringAnimation::createTotalAnimation(float speed)
{
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    return LambdaAnimation::createLambda([self, speed](const AnimationPtr& step) { self->_showTotal(speed, step); },
                                         [self](const AnimationPtr&) { self->_removeTemporaryNodes(); }, false);
}

// Makes a centred coin on the overlay and enters it in _temporaryNodes, from where every clean-up
// removes it. The result is empty without an overlay or a coin, and callers must then finish their
// step themselves or the sequence would wait for ever.
GXObjectPtr<CoinLayer> EndOfTurnScoringAnimation::_makeCoin(int value, int kind)
{
    GXNode* overlay = _screen ? _screen->getOverlayNode() : nullptr;
    GXObjectPtr<CoinLayer> coin = CoinLayer::create(value, kind);
    if (!coin || !overlay)
        return {};
    coin->setAnchorPoint(GXPoint(0.5f, 0.5f));
    coin->ignoreAnchorPointForPosition(false);
    _temporaryNodes.push_back(GXObjectPtr<GXNode>(coin.get()));
    overlay->addChild(coin.get(), 60);
    return coin;
}

// Scale that gives the node the wanted width: 200 wide by nature and 100 wanted makes 0.5. A node
// without width gets 1, which avoids dividing by zero.
float EndOfTurnScoringAnimation::_scaleForWidth(GXNode* node, float width) const
{
    const float natural = node->getContentSize().width;
    return natural > 0 ? width / natural : 1.0f;
}

// Picks the coin's starting place from what the bonus names. With a component and a region it
// starts at the component and flies to the region, with one of them it shows there, and with
// neither in the middle of the overlay.
void EndOfTurnScoringAnimation::_scoreBonus(const std::shared_ptr<const kvdm::Bonus>& bonus, const AnimationPtr& step)
{
    GXObjectPtr<CoinLayer> coin = _makeCoin(bonus->value, 1);
    // Recorded before the check, so a value counts as shown even when no coin could be made.
    _shownValues.push_back(bonus->value);
    if (!coin) {
        step->finish();
        return;
    }
    const float s = _scaleForWidth(coin.get(), kCoinWidth);
    // For a coin 200 wide s is 0.5: it appears at 0.25, pops up to 1.0 and settles at 0.5, which
    // is 100 wide.
    coin->setScale(0.5f * s);
    // The light of the previous bonus goes out before this one may set its own.
    _removeHighlights();
    GXFiniteTimeAction* extra = nullptr;
    GXPoint at;
    // The position is filled in only when this is true. A component without a combo or a dock on
    // the screen counts as none, and the bonus falls back to its region or the middle.
    const bool onComponent = bonus->component && _componentPosition(bonus->component, at);
    if (bonus->region && onComponent) {
        coin->setPosition(at);
        // The region isn't lit yet: the flight lights it when the coin arrives.
        extra = _flyToRegionAction(s, bonus->region, bonus->player);
    } else if (bonus->region) {
        _highlightRegion(bonus->region, bonus->player);
        coin->setPosition(_regionCoinPosition(bonus->region));
    } else if (onComponent) {
        coin->setPosition(at);
    } else {
        // Nowhere to come from: the coin shows in the middle of the overlay.
        const GXSize size = coin->getParent()->getContentSize();
        coin->setPosition(GXPoint(size.width / 2, size.height / 2));
    }
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    AnimationPtr held = step;
    const kvdm::Region* region = bonus->region;
    const kvdm::Player* player = bonus->player;
    // Runs last, once the coin rests. It files the coin for _collectCoins(), notes whose dock it
    // goes to, and only then ends the step, so the next bonus on the same region already finds
    // this coin in the stack.
    GXCallLambda* land = GXCallLambda::create([self, coin, held, region, player] {
        if (region)
            self->_coinsByRegion[region->index()].push_back(coin);
        else
            self->_coinsWithoutRegion.push_back(coin);
        self->_coinOwners[coin.get()] = player;
        held->finish();
    });
    // The pop comes first, then the flight if there is one, then the landing: 0.5 seconds in all
    // for a coin that stays, 0.5 + 0.4 + 0.5 = 1.4 for one that flies to a region.
    GXFiniteTimeAction* flight = popAction(s);
    if (extra)
        flight = GXSequence::createWithTwoActions(flight, extra);
    coin->runAction(GXSequence::createWithTwoActions(flight, land));
    playSound("CoinDrop", true);
}

// Moves the coin to its place on the region, lights the region during a second pop and puts the
// light out again. The target is worked out when the action is built, from the coins landed by
// then.
GXFiniteTimeAction* EndOfTurnScoringAnimation::_flyToRegionAction(float scale, const kvdm::Region* region,
                                                                  const kvdm::Player* player)
{
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    GXFiniteTimeAction* move =
        GXSpawn::createWithTwoActions(GXEaseOut::create(GXMoveTo::create(kFlight, _regionCoinPosition(region)), 2.0f),
                                      GXCallLambda::create([] { playSound("CoinSlide", false); }));
    GXFiniteTimeAction* light = GXSpawn::createWithTwoActions(
        GXCallLambda::create([self, region, player] { self->_highlightRegion(region, player); }), popAction(scale));
    return GXSequence::create(move, light, GXCallLambda::create([self] { self->_removeHighlights(); }), nullptr);
}

void EndOfTurnScoringAnimation::_highlightRegion(const kvdm::Region* region, const kvdm::Player* player)
{
    RegionHighlights* highlights = _screen ? _screen->getRegionHighlights() : nullptr;
    PlayerDockController* dock = ruleanim::dockOf(_screen, player);
    if (!highlights || !region)
        return;
    // The region glows in the colour of the player's dock, or in white when that player has no
    // dock here.
    const gxColor3B c = dock ? dock->getPlayerColor() : gxColor3B{255, 255, 255};
    highlights->highlightRegion(region, kHighlightOK | kHighlightSolid, gxColor4B{c.r, c.g, c.b, 200}, true);
}

void EndOfTurnScoringAnimation::_removeHighlights()
{
    if (RegionHighlights* highlights = _screen ? _screen->getRegionHighlights() : nullptr)
        highlights->removeAll();
}

// Reads the screen without a check, so it may be called only after _makeCoin() has succeeded,
// which requires a screen. With two coins already landed on a region whose drop point is (300,
// 200), the next one goes to (310, 190).
GXPoint EndOfTurnScoringAnimation::_regionCoinPosition(const kvdm::Region* region)
{
    GXPoint point = ruleanim::regionDropPoint(_screen, region, _screen->getOverlayNode());
    auto found = _coinsByRegion.find(region->index());
    const float n = found == _coinsByRegion.end() ? 0.0f : float(found->second.size());
    // Each further coin lies further right and further down.
    return GXPoint(point.x + kScoringStackStep * n, point.y - kScoringStackStep * n);
}

bool EndOfTurnScoringAnimation::_componentPosition(const kvdm::ComboComponent* component, GXPoint& position)
{
    // The dock is that of the player who holds the combo, which is looked up from the component
    // and not taken from the bonus.
    kvdm::RacePowerCombo* combo = _game ? _game->getGameState().comboWithComponent(component) : nullptr;
    PlayerDockController* dock = combo ? ruleanim::dockOf(_screen, combo->player()) : nullptr;
    if (!dock)
        return false;
    RacePowerComboLayer* layer = dock->getComboLayer(combo);
    // The dock may not have a layer for this combo yet. It is reloaded once, and if the layer is
    // still missing the caller gets false and position stays as it was.
    if (!layer) {
        dock->reload();
        layer = dock->getComboLayer(combo);
    }
    if (!layer)
        return false;
    position =
        _screen->getOverlayNode()->convertToNodeSpace(layer->convertToWorldSpace(layer->getComponentCenter(component)));
    return true;
}

// Sends the landed coins to their owners' docks together. One step waits for all of them, so only
// the longest flight carries the clean-up and the call that ends the step.
void EndOfTurnScoringAnimation::_collectCoins(const AnimationPtr& step)
{
    _removeHighlights();
    std::vector<std::pair<GXObjectPtr<CoinLayer>, GXFiniteTimeAction*>> flights;
    float longest = -1;
    size_t longestIndex = 0;
    auto add = [&](const GXObjectPtr<CoinLayer>& coin) {
        GXFiniteTimeAction* flight = _flyToDockAction(coin.get(), _coinOwners[coin.get()]);
        // Starting from -1 lets even a flight of no length be chosen. The comparison is strict, so
        // among equal flights the first one keeps the job.
        if (flight->getDuration() > longest) {
            longest = flight->getDuration();
            longestIndex = flights.size();
        }
        flights.emplace_back(coin, flight);
    };
    for (const auto& entry : _coinsByRegion)
        for (const auto& coin : entry.second)
            add(coin);
    for (const auto& coin : _coinsWithoutRegion)
        add(coin);
    playSound("CoinSlide", false);
    // With no coin there is no action to end the step, so it ends here.
    if (flights.empty()) {
        step->finish();
        return;
    }
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    AnimationPtr held = step;
    for (size_t i = 0; i < flights.size(); ++i) {
        GXFiniteTimeAction* flight = flights[i].second;
        if (i == longestIndex)
            flight = GXSequence::createWithTwoActions(flight, GXCallLambda::create([self, held] {
                                                          // Takes the coins off the overlay and empties the
                                                          // landing lists. Their entries in _temporaryNodes
                                                          // remain until _removeTemporaryNodes() runs, which
                                                          // _showTotal() does first.
                                                          auto clear = [](auto& coins) {
                                                              for (const auto& coin : coins)
                                                                  coin->removeFromParentAndCleanup(true);
                                                              coins.clear();
                                                          };
                                                          for (auto& entry : self->_coinsByRegion)
                                                              clear(entry.second);
                                                          self->_coinsByRegion.clear();
                                                          clear(self->_coinsWithoutRegion);
                                                          held->finish();
                                                      }));
        flights[i].first->runAction(flight);
    }
}

// Without a dock target the coin turns and shrinks where it lies, down to 0.7 of its present
// width, so the collection still has a flight to wait for.
GXFiniteTimeAction* EndOfTurnScoringAnimation::_flyToDockAction(CoinLayer* coin, const kvdm::Player* player)
{
    PlayerDockController* dock = ruleanim::dockOf(_screen, player);
    GXNode* target = dock ? dock->getCoinTargetNode() : nullptr;
    GXPoint to = coin->getPosition();
    float width = coin->getContentSize().width * coin->getScale();
    if (target && target->getParent()) {
        // A node's position is in the space of its parent, hence the way through the parent to the
        // world and back into the overlay.
        to = coin->getParent()->convertToNodeSpace(target->getParent()->convertToWorldSpace(target->getPosition()));
        width = target->boundingBox().size.width;
    }
    // The three parts run together for 0.4 seconds. A target 50 wide leaves the coin 35 wide at
    // the end.
    return GXSpawn::create(GXEaseIn::create(GXMoveTo::create(kFlight, to), 2.0f), ruleanim::flip(kFlight, 0),
                           GXScaleTo::create(kFlight, _scaleForWidth(coin, 0.7f * width)), nullptr);
}

void EndOfTurnScoringAnimation::_showTotal(float speed, const AnimationPtr& step)
{
    // This has to come before _makeCoin(), which enters the new coin in the same list; afterwards
    // it would remove the total's own coin.
    _removeTemporaryNodes();
    int sum = 0;
    // Adds up the bonuses of every player in the list, not only those whose coins were shown: 3, 2
    // and 1 make a coin of 6.
    for (const auto& bonus : _bonuses)
        if (bonus)
            sum += bonus->value;
    _shownTotal = sum;
    GXObjectPtr<CoinLayer> coin = _makeCoin(sum, 0);
    if (!coin) {
        step->finish();
        return;
    }
    GXNode* overlay = coin->getParent();
    // The total belongs to the active player's dock, whoever the single bonuses named.
    kvdm::Player* active = _game ? _game->getGameState().activePlayer() : nullptr;
    PlayerDockController* dock = ruleanim::dockOf(_screen, active);
    GXNode* target = dock ? dock->getCoinTargetNode() : nullptr;
    const GXSize area = overlay->getContentSize();
    // Without a dock target the coin comes from the middle of the overlay's lower edge and returns
    // there.
    GXPoint home(area.width / 2, 0);
    float homeScale = _scaleForWidth(coin.get(), kCoinWidth * 0.7f);
    if (target && target->getParent()) {
        home = overlay->convertToNodeSpace(target->getParent()->convertToWorldSpace(target->getPosition()));
        homeScale = _scaleForWidth(coin.get(), 0.7f * target->boundingBox().size.width);
    }
    coin->setPosition(home);
    coin->setScale(0.5f * homeScale);
    const GXPoint centre(area.width / 2, area.height / 2);
    playSound("CoinSlide", true);
    GXObjectPtr<EndOfTurnScoringAnimation> self(this);
    AnimationPtr held = step;
    // The last action of the show. It holds the coin and the step, so both outlive this function,
    // and removes the coin before the sequence moves on.
    GXCallLambda* done = GXCallLambda::create([coin, held] {
        coin->removeFromParentAndCleanup(true);
        held->finish();
    });
    // The coin moves to the middle, then grows to a quarter of the overlay's width, 300 on one
    // 1200 wide, rests for 1.5 seconds and goes home. That is 0.4 + 0.4 + 1.5 + 0.35 = 2.65
    // seconds, or about 1.33 at double speed.
    GXActionInterval* show = GXSequence::create(
        GXMoveTo::create(kFlight, centre), GXScaleTo::create(kFlight, _scaleForWidth(coin.get(), area.width / 4)),
        GXCallLambda::create([] { playSound("tadam", false); }), GXDelayTime::create(1.5f),
        GXSpawn::create(GXScaleTo::create(0.35f, homeScale), GXMoveTo::create(0.35f, home), ruleanim::flip(0.35f, 0),
                        nullptr),
        done, nullptr);
    // The speed wraps the whole sequence, including its last action, so the step ends with the
    // faster show as well.
    coin->runAction(speed != 1.0f ? static_cast<GXAction*>(GXSpeed::create(show, speed)) : show);
}

void EndOfTurnScoringAnimation::_removeTemporaryNodes()
{
    // The list is emptied before any node is removed, so a call that comes in during the removal
    // finds nothing left to do. The local copy keeps the nodes alive until the loop is through.
    std::vector<GXObjectPtr<GXNode>> nodes;
    nodes.swap(_temporaryNodes);
    // Landed coins are temporary nodes too: none is left to fly home.
    _coinsByRegion.clear();
    _coinsWithoutRegion.clear();
    // The keys are bare coin addresses, so they have to go with the coins: a later coin could be
    // given the same address and would find the old owner.
    _coinOwners.clear();
    for (const auto& node : nodes)
        node->removeFromParentAndCleanup(true);
}

} // namespace kvapp

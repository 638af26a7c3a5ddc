// A coin paid from one dock to another, through the region of the conquest.
#include "kvingame/animations/CoinsTransferredAnimation.h"

#include "RuleAnimationSupport.h"

#include "kvingame/pieces/CoinLayer.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

namespace kvapp {

using namespace gx;

namespace {

// Seconds for half the flight. The path and the pulse last 2 x 0.625 = 1.25, and the flips 0.25 +
// 0.75 + 0.25 = 1.25, so all three end together. Changing this value means changing the flip times
// too.
constexpr float kHalf = 0.625f;

// A node's bounding box in the space of another node.
GXRect boxIn(GXNode* node, GXNode* space)
{
    // A bounding box is given in the space of the node's parent, so the conversion goes through
    // the parent, which must not be null.
    GXRect box = node->boundingBox();
    GXNode* parent = node->getParent();
    const GXPoint a = space->convertToNodeSpace(parent->convertToWorldSpace(box.origin));
    const GXPoint b = space->convertToNodeSpace(
        parent->convertToWorldSpace(GXPoint(box.origin.x + box.size.width, box.origin.y + box.size.height)));
    // A turned overlay can swap the corners. With a = (300, 200) and b = (260, 170) the result
    // starts at (260, 170) and measures 40 x 30, never a negative size.
    return GXRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Null also when the target hangs in no parent, since boxIn() could not convert its box then.
GXNode* coinTarget(GameScreen* screen, const kvdm::Player* player)
{
    PlayerDockController* dock = ruleanim::dockOf(screen, player);
    GXNode* target = dock ? dock->getCoinTargetNode() : nullptr;
    return target && target->getParent() ? target : nullptr;
}

} // namespace

GXObjectPtr<CoinsTransferredAnimation> CoinsTransferredAnimation::create(GameScreen* screen,
                                                                         const kvdm::Player* receiver,
                                                                         const kvdm::Player* payer, int amount,
                                                                         const kvdm::Region* region)
{
    return GXObjectPtr<CoinsTransferredAnimation>::adopt(
        new CoinsTransferredAnimation(screen, receiver, payer, amount, region));
}

// The launching step has to be in the sequence before the base class starts it. The step holds a
// counted pointer, so the animation lives as long as the step does.
void CoinsTransferredAnimation::start()
{
    GXObjectPtr<CoinsTransferredAnimation> self(this);
    addInstant([self](const AnimationPtr&) { self->_launchCoin(); });
    SequenceAnimation::start();
}

void CoinsTransferredAnimation::_launchCoin()
{
    GXNode* from = coinTarget(_screen, _payer);
    GXNode* to = coinTarget(_screen, _receiver);
    // The overlay is oriented for the receiver, and all the positions below are in its space.
    GXNode* overlay = _screen && _receiver ? _screen->orientOverlayNodeForPlayer(*_receiver) : nullptr;
    _coin = overlay && from && to ? CoinLayer::create(_amount, 1) : GXObjectPtr<CoinLayer>();
    if (!_coin)
        return;
    _coin->setAnchorPoint(GXPoint(0.5f, 0.5f));
    _coin->ignoreAnchorPointForPosition(false);
    overlay->addChild(_coin.get(), 60);
    const GXRect source = boxIn(from, overlay);
    const GXRect target = boxIn(to, overlay);
    _coin->setPosition(GXPoint(source.getMidX(), source.getMidY()));
    // For a coin 120 wide and a source 40 wide q is 3: the coin starts at scale 1/3, as wide as
    // the source, grows to its natural size halfway and shrinks back. A source without width gives
    // q = 1 and avoids the division by zero.
    const float q = source.size.width > 0 ? _coin->getContentSize().width / source.size.width : 1.0f;
    _coin->setScale(q > 0 ? 1.0f / q : 1.0f);
    GXScaleBy* grow = GXScaleBy::create(kHalf, q);
    GXFiniteTimeAction* pulse = GXSequence::createWithTwoActions(grow, grow->reverse());
    const GXPoint destination(target.getMidX(), target.getMidY());
    // Through a region the coin slows down towards it and speeds up away from it. Without one it
    // moves straight on for the same total time.
    GXFiniteTimeAction* path = nullptr;
    if (_region)
        path = GXSequence::createWithTwoActions(
            GXEaseOut::create(GXMoveTo::create(kHalf, ruleanim::regionDropPoint(_screen, _region, overlay)), 2.0f),
            GXEaseIn::create(GXMoveTo::create(kHalf, destination), 2.0f));
    else
        path = GXMoveTo::create(2 * kHalf, destination);
    GXFiniteTimeAction* flips =
        GXSequence::create(GXEaseOut::create(ruleanim::flip(0.25f, 180), 2.0f), GXDelayTime::create(0.75f),
                           GXEaseIn::create(ruleanim::flip(0.25f, 0), 2.0f), nullptr);
    GXObjectPtr<CoinsTransferredAnimation> self(this);
    // The counted pointer keeps the animation alive until the coin lands, even if the sequence is
    // over by then. Moving _coin out first leaves the member empty before the node is removed.
    GXCallLambda* land = GXCallLambda::create([self] {
        // The coin leaves with its last action; the animation forgets it.
        if (auto coin = std::move(self->_coin))
            coin->removeFromParentAndCleanup(true);
    });
    _coin->runAction(GXSequence::createWithTwoActions(GXSpawn::create(path, pulse, flips, nullptr), land));
}

} // namespace kvapp

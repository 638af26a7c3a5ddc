/*
 * Tests the amplitude wrappers, which drive an inner action, and the instant flip and remove-self
 * actions. Inner logs its updates, start and stop, so a test can tell what a wrapper passed on and
 * what it kept to itself. The tests call startWithTarget and step directly, without a manager, and
 * in that order, because the first step after a start is the one reported as time zero. Inner
 * actions and most others live in the autorelease pool until TearDown purges it.
 */
#include "gx/GXAmplitudeActions.h"
#include "gx/GXNode.h"
#include "gx/GXSprite.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

using namespace gx;

namespace {
// An inner action that records what it is told.
struct Inner : GXActionInterval {
    std::vector<float> updates;
    GXNode* startedOn = nullptr;
    bool stopped = false;
    void update(float t) override { updates.push_back(t); }
    void startWithTarget(GXNode* target) override
    {
        GXActionInterval::startWithTarget(target);
        startedOn = target;
    }
    void stop() override
    {
        stopped = true;
        GXActionInterval::stop();
    }
    GXFiniteTimeAction* reverse() override
    {
        // A fresh object with the same duration and an empty log, so a test can tell the reversed
        // inner action from the first one by its address.
        auto* r = new Inner();
        r->initWithDuration(m_fDuration);
        r->autorelease();
        return r;
    }
};

class AmplitudeActionsTest : public ::testing::Test {
protected:
    void TearDown() override { GXPoolManager::purgePoolManager(); }
    Inner* inner()
    {
        auto* i = new Inner();
        // Differs from the durations given to the wrappers, so a test would notice if the inner
        // duration were used for the time fraction.
        i->initWithDuration(5);
        i->autorelease();
        return i;
    }
};

// Runs the same steps on any wrapper type. With a duration of 2 and steps of 0.5, the first step
// gives 0 and the next four add 0.25 each, so the wrapper is not done until the fifth.
template <class W>
void checkSteps(Inner* in)
{
    W* w = W::create(in, 2.0f);
    // A rate this far from 1 would bend the fractions below if the wrapper applied it.
    w->setRate(7);
    GXNode* node = GXNode::create();
    w->startWithTarget(node);
    EXPECT_EQ(in->startedOn, node);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(w->isDone()) << i;
        w->step(0.5f);
    }
    EXPECT_EQ(in->updates, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_TRUE(w->isDone());
}

TEST_F(AmplitudeActionsTest, WrappersHandTheTimeFractionToTheInnerActionWhateverTheRate)
{
    checkSteps<GXAccelAmplitude>(inner());
    checkSteps<GXDeccelAmplitude>(inner());
    checkSteps<GXAccelDeccelAmplitude>(inner());
}

TEST_F(AmplitudeActionsTest, ZeroDurationIsTheSmallestDurationAndEndsOnTheSecondStep)
{
    Inner* in = inner();
    GXDeccelAmplitude* w = GXDeccelAmplitude::create(in, 0);
    EXPECT_FLOAT_EQ(w->getDuration(), 1.1920929e-7f);
    w->startWithTarget(GXNode::create());
    // The delta of the first step is not counted, so even the smallest duration takes two steps;
    // in the second, 0.016 is clamped to a fraction of 1.
    w->step(0.016f);
    EXPECT_EQ(in->updates, std::vector<float>{0});
    EXPECT_FALSE(w->isDone());
    w->step(0.016f);
    EXPECT_EQ(in->updates, (std::vector<float>{0, 1}));
    EXPECT_TRUE(w->isDone());
}

TEST_F(AmplitudeActionsTest, ReverseWrapsTheInnerReverseWithRateOne)
{
    GXAccelAmplitude* w = GXAccelAmplitude::create(inner(), 3);
    // Set away from 1 so that the reversed wrapper's rate of 1 cannot be a value carried over.
    w->setRate(3);
    GXActionInterval* r = w->reverse();
    ASSERT_NE(r, nullptr);
    // typeid checks the exact type, where dynamic_cast would also accept a subclass.
    ASSERT_EQ(typeid(*r), typeid(GXAccelAmplitude));
    EXPECT_FLOAT_EQ(static_cast<GXAccelAmplitude*>(r)->getRate(), 1.0f);
    EXPECT_FLOAT_EQ(r->getDuration(), 3);
    EXPECT_NE(static_cast<GXAccelAmplitude*>(r)->getInnerAction(), w->getInnerAction());
}

TEST_F(AmplitudeActionsTest, WrapperHoldsOneReferenceAndDoesNotStopTheInnerAction)
{
    Inner* in = inner();
    in->retain();
    // The pool and the retain above already hold references, so later counts are compared with
    // this one.
    const auto before = in->retainCount();
    auto* w = new GXAccelDeccelAmplitude();
    w->initWithAction(in, 1);
    EXPECT_EQ(in->retainCount(), before + 1);
    GXNode* node = GXNode::create();
    w->startWithTarget(node);
    w->stop();
    // stop() clears the wrapper's own target and is not forwarded: the inner action keeps its
    // target and is not told.
    EXPECT_FALSE(in->stopped);
    EXPECT_EQ(in->getTarget(), node);
    EXPECT_EQ(w->getTarget(), nullptr);
    w->release(); // the last reference: the wrapper dies
    EXPECT_EQ(in->retainCount(), before);
    in->release();
}

TEST_F(AmplitudeActionsTest, CopyOfAWrapperIsAPlainIntervalAction)
{
    GXAccelAmplitude* w = GXAccelAmplitude::create(inner(), 2);
    w->setTag(9);
    GXObject* copy = w->copy();
    // The copy keeps the duration and tag but not the wrapper type, so code that copies a wrapper
    // loses the inner action.
    EXPECT_EQ(typeid(*copy), typeid(GXActionInterval));
    EXPECT_FLOAT_EQ(static_cast<GXActionInterval*>(copy)->getDuration(), 2);
    EXPECT_EQ(static_cast<GXActionInterval*>(copy)->getTag(), 9);
    copy->release();
}

TEST_F(AmplitudeActionsTest, FlipsSetTheSpriteFlipAndReverseToTheOppositeFlag)
{
    GXSprite* sprite = GXSprite::create();
    ASSERT_NE(sprite, nullptr);
    GXFlipX* fx = GXFlipX::create(true);
    fx->startWithTarget(sprite);
    // An instant action reports done before it has run. The flip itself comes with step, so isDone
    // says nothing about whether the sprite has changed.
    EXPECT_TRUE(fx->isDone());
    fx->step(0);
    EXPECT_TRUE(sprite->isFlipX());
    auto* back = dynamic_cast<GXFlipX*>(fx->reverse());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->getFlip());
    GXFlipY* fy = GXFlipY::create(true);
    fy->startWithTarget(sprite);
    fy->step(0);
    EXPECT_TRUE(sprite->isFlipY());
    // A target that is not a sprite is left alone.
    GXFlipY* other = GXFlipY::create(true);
    other->startWithTarget(GXNode::create());
    other->step(0);
}

TEST_F(AmplitudeActionsTest, CopiesOfInstantActionsKeepFlagAndTag)
{
    GXFlipY* fy = GXFlipY::create(true);
    fy->setTag(7);
    auto* copy = dynamic_cast<GXFlipY*>(fy->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getFlip());
    EXPECT_EQ(copy->getTag(), 7);
    // The copy belongs to the caller with a single reference and has its own object id and no
    // target, so it is released by hand.
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_NE(copy->getObjectId(), fy->getObjectId());
    EXPECT_EQ(copy->getTarget(), nullptr);
    copy->release();
    // False is used here so that a copy that fell back to a flag of true would show up.
    GXRemoveSelf* rs = GXRemoveSelf::create(false);
    auto* rsCopy = dynamic_cast<GXRemoveSelf*>(rs->copy());
    ASSERT_NE(rsCopy, nullptr);
    EXPECT_FALSE(rsCopy->isCleanup());
    rsCopy->release();
}

TEST_F(AmplitudeActionsTest, DescriptionsAndRemoveSelf)
{
    GXFlipY* fy = GXFlipY::create(false);
    fy->setTag(3);
    EXPECT_EQ(fy->description(), "<GXAction | Tag = 3>");
    GXRemoveSelf* rs = GXRemoveSelf::create(true);
    EXPECT_EQ(rs->description(), "GXRemoveSelf");
    auto* again = dynamic_cast<GXRemoveSelf*>(rs->reverse());
    ASSERT_NE(again, nullptr);
    // Unlike the flips, reversing keeps the flag as it was.
    EXPECT_TRUE(again->isCleanup());

    GXNode* parent = GXNode::create();
    GXNode* child = GXNode::create();
    parent->addChild(child);
    rs->startWithTarget(child);
    rs->step(0);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    GXNode* orphan = GXNode::create();
    // The same action is started again on a second node, which shows that it can be reused after
    // it has run.
    rs->startWithTarget(orphan);
    rs->step(0); // no parent: nothing happens
    EXPECT_EQ(orphan->getParent(), nullptr);
}

} // namespace

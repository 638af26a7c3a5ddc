/*
 * Tests how frame animations are timed, played, reversed, copied and loaded from property lists,
 * without drawing anything. Helpers build frames whose x origin is an id, so the order of display
 * can be read back from a fake sprite. Timing tests wrap an animation in an action and drive it
 * through the fixture's action manager, in seconds, or by calling update directly with a fraction
 * of the whole run. Loading tests fill the shared sprite frame cache, then read fixture files into
 * the shared animation cache. TearDown purges both caches so that tests stay independent.
 */
#include "TestSupport.h"

#include "gx/GXAnimation.h"
#include "gx/GXAnimationCache.h"
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXNode.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"
#include "gx/GXTexture2D.h"

#include <string>
#include <vector>

using namespace gx;

namespace {

// A node that shows sprite frames; frames are told apart by their x origin.
struct FakeSprite : GXNode, GXSpriteProtocol {
    std::vector<int> shown;
    void setDisplayFrame(GXSpriteFrame* frame) override {
        // A null frame is ignored, so shown records only real switches, one entry per call, in
        // call order.
        if (frame) shown.push_back(static_cast<int>(frame->getRect().origin.x));
    }
};

// No texture is needed because the tests look only at the rectangle; the 8 by 8 size carries no
// meaning.
GXSpriteFrame* frameAt(int id) { return GXSpriteFrame::createWithTexture(nullptr, GXRect(float(id), 0, 8, 8)); }

// Units say how long the frame lasts as a multiple of the animation's delay per unit: 3 units at
// 0.1 s are 0.3 s. The reference from new goes to the autorelease pool, so the caller owns
// nothing.
GXAnimationFrame* animationFrame(int id, float units) {
    auto* f = new GXAnimationFrame();
    f->initWithSpriteFrame(frameAt(id), units, nullptr);
    f->autorelease();
    return f;
}

// Each pair is a frame id and its units; the array keeps the order of the list, which is the order
// of display.
GXArray* framesOf(std::vector<std::pair<int, float>> list) {
    GXArray* a = GXArray::create();
    for (auto& [id, units] : list) a->addObject(animationFrame(id, units));
    return a;
}

class AnimationTest : public gxtest::EngineTest {
protected:
    void TearDown() override {
        // Running actions go first, while the base fixture is still set up; the manager itself is
        // destroyed only after TearDown has returned.
        manager.removeAllActions();
        GXAnimationCache::purgeSharedAnimationCache();
        GXSpriteFrameCache::purgeSharedSpriteFrameCache();
        EngineTest::TearDown();
    }
    FakeSprite* sprite() {
        auto* s = new FakeSprite();
        s->autorelease();
        return s;
    }
    // Caches f0, f1 and f2 with x origins 10, 20 and 30. Call it before loading a fixture file,
    // since frame names are looked up in this cache during the load.
    void addCachedFrames() {
        for (int i = 0; i < 3; ++i)
            GXSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frameAt(10 * (i + 1)), ("f" + std::to_string(i)).c_str());
    }
    // Returns a temporary string, so c_str() on the result is valid only within the calling
    // expression.
    std::string fixture(const char* name) { return std::string(KV_TEST_SOURCE_DIR) + "/tests/data/animations/" + name; }
    // Each test has its own manager, so update moves only the actions that this test added.
    GXActionManager manager;
};

} // namespace

TEST_F(AnimationTest, FramesSwitchAtTheirSplitTimes) {
    GXAnimation* animation = GXAnimation::create(framesOf({{0, 1}, {1, 1}, {2, 1}, {3, 1}}), 0.1f);
    auto* animate = GXAnimate::create(animation);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    // Split times are fractions of one loop, counted in units before the frame: 0/4, 1/4, 2/4 and
    // 3/4.
    EXPECT_EQ(animate->getSplitTimes(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
    FakeSprite* s = sprite();
    manager.addAction(animate, s, false);
    manager.update(0.016f);
    EXPECT_EQ(s->shown, (std::vector<int>{0}));
    manager.update(0.1f);
    EXPECT_EQ(s->shown, (std::vector<int>{0, 1}));
    // These three steps complete four updates of 0.1 s, enough for the 0.4 s run however much the
    // first small update counted. The finished action then leaves the manager.
    manager.update(0.1f);
    manager.update(0.1f);
    manager.update(0.1f);
    EXPECT_EQ(s->shown, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(manager.numberOfRunningActionsInTarget(s), 0u);
}

TEST_F(AnimationTest, UnevenUnitsLoopsAndLongFrames) {
    // Four units in total, and the second frame starts after one of them, at 1/4.
    auto* uneven = GXAnimate::create(GXAnimation::create(framesOf({{0, 1}, {1, 3}}), 0.1f));
    EXPECT_EQ(uneven->getSplitTimes(), (std::vector<float>{0, 0.25f}));

    auto* looped = GXAnimate::create(GXAnimation::create(framesOf({{0, 1}, {1, 1}}), 0.1f, 2));
    EXPECT_FLOAT_EQ(looped->getDuration(), 0.4f);
    FakeSprite* s = sprite();
    looped->startWithTarget(s);
    // The fraction spans both loops. 0.3 * 2 = 0.6 is past the middle of loop one and shows frame
    // 1; 0.55 * 2 = 1.1 is 0.1 into loop two and shows frame 0 again; 0.8 gives 0.6 there and
    // shows frame 1.
    for (float t : {0.f, 0.3f, 0.55f, 0.8f}) looped->update(t);
    EXPECT_EQ(s->shown, (std::vector<int>{0, 1, 0, 1}));

    auto* jump = GXAnimate::create(GXAnimation::create(framesOf({{0, 1}, {1, 1}, {2, 1}, {3, 1}}), 0.1f));
    FakeSprite* s2 = sprite();
    jump->startWithTarget(s2);
    jump->update(0.1f);
    // One long step passes the splits at 0.25, 0.5 and 0.75, and the frames in between are still
    // shown in order rather than skipped.
    jump->update(0.9f);
    EXPECT_EQ(s2->shown, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(AnimationTest, ReverseCopyAndSpriteFrameHelpers) {
    GXAnimation* animation = GXAnimation::create(framesOf({{1, 1}, {2, 2}, {3, 1}}), 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    auto* animate = GXAnimate::create(animation);
    auto* back = static_cast<GXAnimate*>(animate->reverse());
    ASSERT_NE(back, nullptr);
    GXAnimation* reversed = back->getAnimation();
    EXPECT_EQ(reversed->getLoops(), 2u);
    EXPECT_FLOAT_EQ(reversed->getDelayPerUnit(), 0.1f);
    EXPECT_TRUE(reversed->getRestoreOriginalFrame());
    FakeSprite* s = sprite();
    back->startWithTarget(s);
    // Reversed units are 1, 2, 1, with splits at 0, 0.25 and 0.75. With two loops 0.45 is 0.9 of
    // the first, past the last split, so the whole reversed order appears.
    back->update(0.45f);
    EXPECT_EQ(s->shown, (std::vector<int>{3, 2, 1}));

    auto* copy = static_cast<GXAnimate*>(animate->copy());
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_EQ(copy->getAnimation()->getFrames()->count(), 3u);
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    // copy() hands over a reference of its own, which has to be released here.
    copy->release();

    GXArray* spriteFrames = GXArray::create();
    for (int i = 0; i < 3; ++i) spriteFrames->addObject(frameAt(i));
    GXAnimation* fromFrames = GXAnimation::createWithSpriteFrames(spriteFrames, 0.2f);
    // Plain sprite frames count one unit each, so three of them at 0.2 s last 0.6 s.
    EXPECT_FLOAT_EQ(fromFrames->getTotalDelayUnits(), 3);
    EXPECT_NEAR(fromFrames->getDuration(), 0.6f, 1e-6);
    EXPECT_EQ(GXAnimate::create(nullptr), nullptr);
    GXAnimation* empty = GXAnimation::create();
    empty->addSpriteFrameWithFileName("no-such-image.png");
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    EXPECT_EQ(empty->getLoops(), 1u);
}

TEST_F(AnimationTest, VersionOneFileLoadsNamesFramesAndDefaults) {
    addCachedFrames();
    GXAnimationCache* cache = GXAnimationCache::sharedAnimationCache();
    ASSERT_TRUE(cache->addAnimationsWithFile(fixture("version1.plist").c_str()));
    GXAnimation* walk = cache->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFrames()->count(), 3u);  // the missing name is skipped
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_EQ(cache->animationByName("ghost"), nullptr);     // no frame found
    EXPECT_EQ(cache->animationByName("noframes"), nullptr);  // no "frames"

    // a later file replaces an animation of the same name
    ASSERT_TRUE(cache->addAnimationsWithFile(fixture("replace.plist").c_str()));
    EXPECT_FLOAT_EQ(cache->animationByName("walk")->getDelayPerUnit(), 0.5f);
    EXPECT_EQ(cache->animationByName("walk")->getFrames()->count(), 1u);
}

TEST_F(AnimationTest, VersionTwoFileLoadsLoopsRestoreFlagsAndUnits) {
    addCachedFrames();
    GXAnimationCache* cache = GXAnimationCache::sharedAnimationCache();
    ASSERT_TRUE(cache->addAnimationsWithFile(fixture("version2.plist").c_str()));
    GXAnimation* jump = cache->animationByName("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->getLoops(), 3u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    EXPECT_EQ(jump->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(jump->getTotalDelayUnits(), 4);
    EXPECT_FLOAT_EQ(jump->getDelayPerUnit(), 0.05f);
    auto* second = static_cast<GXAnimationFrame*>(jump->getFrames()->objectAtIndex(1));
    ASSERT_NE(second->getUserInfo(), nullptr);
    EXPECT_STREQ(second->getUserInfo()->valueForKey("sound")->getCString(), "boing");
    // Three loops of 4 units at 0.05 s make 0.6 s.
    EXPECT_NEAR(GXAnimate::create(jump)->getDuration(), 3 * 4 * 0.05f, 1e-6);

    GXAnimation* once = cache->animationByName("once");
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->getLoops(), 1u);
    EXPECT_FALSE(once->getRestoreOriginalFrame());
    // In this format an animation without frames is still stored with its loops and flag, while
    // one that lacks the frames entry is not.
    GXAnimation* empty = cache->animationByName("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    EXPECT_EQ(empty->getLoops(), 2u);
    EXPECT_TRUE(empty->getRestoreOriginalFrame());
    EXPECT_FALSE(cache->animationByName("textFalse")->getRestoreOriginalFrame());
    EXPECT_TRUE(cache->animationByName("textTrue")->getRestoreOriginalFrame());
    EXPECT_EQ(cache->animationByName("noframes"), nullptr);
}

TEST_F(AnimationTest, OtherVersionsUnreadableFilesAndRemoval) {
    addCachedFrames();
    GXAnimationCache* cache = GXAnimationCache::sharedAnimationCache();
    // The result tells whether the file could be read, not whether it added anything: these loads
    // return true and leave "walk" unknown.
    EXPECT_TRUE(cache->addAnimationsWithFile(fixture("noformat.plist").c_str()));
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
    EXPECT_TRUE(cache->addAnimationsWithFile(fixture("version3.plist").c_str()));
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
    EXPECT_FALSE(cache->addAnimationsWithFile(fixture("absent.plist").c_str()));

    GXAnimation* mine = GXAnimation::create();
    cache->addAnimation(mine, "mine");
    // Removing an unknown or null name must leave the other entries alone.
    cache->removeAnimationByName("other");
    cache->removeAnimationByName(nullptr);
    EXPECT_EQ(cache->animationByName("mine"), mine);
    cache->removeAnimationByName("mine");
    EXPECT_EQ(cache->animationByName("mine"), nullptr);
    cache->addAnimation(mine, "kept");
    GXAnimationCache::purgeSharedAnimationCache();
    EXPECT_EQ(GXAnimationCache::sharedAnimationCache()->animationByName("kept"), nullptr);
}

// A sprite that keeps its frame without drawing anything (no GL needed).
struct FrameSprite : GXSprite {
    GXSpriteFrame* current = nullptr;
    ~FrameSprite() override {
        if (current) current->release();
    }
    GXSpriteFrame* displayFrame() override { return current; }
    void setDisplayFrame(GXSpriteFrame* frame) override {
        if (!frame) return;
        // Retain before release: if the same frame is set again and this sprite holds the last
        // reference, the other order would destroy it first.
        frame->retain();
        if (current) current->release();
        current = frame;
    }
};

TEST_F(AnimationTest, RestoreFlagGivesTheSpriteItsOwnFrameBack) {
    for (bool restore : {true, false}) {
        auto* s = new FrameSprite();
        s->autorelease();
        // Frame 5 must be in place before the action starts, since it is the one to give back.
        s->setDisplayFrame(frameAt(5));
        GXAnimation* animation = GXAnimation::create(framesOf({{1, 1}, {2, 1}}), 0.1f);
        animation->setRestoreOriginalFrame(restore);
        auto* animate = GXAnimate::create(animation);
        animate->startWithTarget(s);
        // 0.6 is past the split at 0.5, so the second frame is showing when the action is stopped.
        animate->update(0.6f);
        EXPECT_EQ(s->displayFrame()->getRect().origin.x, 2);
        animate->stop();  // early stop
        EXPECT_EQ(s->displayFrame()->getRect().origin.x, restore ? 5 : 2);
    }
}

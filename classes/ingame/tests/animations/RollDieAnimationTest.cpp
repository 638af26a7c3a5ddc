// The die in the game screen's animation queue: each value lands on its
// face, a value without a face is refused and the queue goes on.
#include "kvingame/animations/RollDieAnimation.h"

#include "kvingame/core/GameScreen.h"

#include "GroundfloorTestSupport.h"

#include <testsupport/LogCapture.h>

namespace {

using kvapp::RollDieAnimation;

// A game screen without a game: the stand-in layout gives it its overlay.
class ProbeScreen : public kvapp::GameScreen {
public:
    ProbeScreen() : GameScreen("TestGameScreen", std::make_shared<kvapp::GameModeData>(1)) {}
    void rotateDocksToCurrentPlayer() override {}
    void addPlayer(kvdm::Player&) override {}
};

// Every test shares one screen, whose overlay receives the dice, and one queue. The counter shows
// whether the queue got past the roll.
class RollDieAnimationTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        screen = gx::GXObjectPtr<ProbeScreen>::adopt(new ProbeScreen());
        screen->load("TestGameScreen");
        // The tests look for the die under this overlay and count its children, so they mean
        // nothing without it.
        ASSERT_NE(screen->getOverlayNode(), nullptr);
        director->runWithScene(screen.get());
        pump(3);
        queue = gx::AnimationQueue::create();
    }
    void TearDown() override
    {
        // The queue is cancelled before the base class tears down, so that no animation is still
        // running at that point.
        queue->cancel(true);
        queue = nullptr;
        WindowFrameworkTest::TearDown();
    }
    // Queues the roll and, after it, a step that counts.
    gx::GXObjectPtr<RollDieAnimation> queueRoll(int value)
    {
        // The roll has already been started when this function returns: tests read its die
        // controller, or its refusal, without pumping a frame. Returning the pointer keeps the
        // roll readable after the queue is done with it.
        auto roll = RollDieAnimation::create(nullptr, screen.get(), value, nullptr);
        queue->queueAnimation(roll.get(), false);
        queue->queueInstant([this](const gx::AnimationPtr&) { ++nextStarted; }, true);
        return roll;
    }

    gx::GXObjectPtr<ProbeScreen> screen;
    gx::GXObjectPtr<gx::AnimationQueue> queue;
    int nextStarted = 0;
};

TEST_F(RollDieAnimationTest, EachValueLandsOnItsFaceThenTheQueueGoesOn)
{
    for (int value = 0; value <= 3; ++value) {
        SCOPED_TRACE(value);
        // The counter belongs to the fixture and would otherwise carry over from the previous
        // value.
        nextStarted = 0;
        auto roll = queueRoll(value);
        ASSERT_NE(roll->getDieController(), nullptr);
        EXPECT_EQ(roll->getDieController()->getRootNode()->getParent(), screen->getOverlayNode());
        auto* manager =
            dynamic_cast<gx::extension::GXBAnimationManager*>(roll->getDieController()->getRootNode()->getUserObject());
        ASSERT_NE(manager, nullptr);
        // Holds the manager for the wait below, whose condition reads it on each poll. Without
        // this reference it could go away with the die if the die finished between two polls.
        gx::GXObjectPtr<gx::extension::GXBAnimationManager> keep(manager);
        const std::string landing = "endTimeline_" + std::to_string(value);
        ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == landing; }));
        EXPECT_EQ(nextStarted, 0) << "the queue waits for the die";
        ASSERT_TRUE(pumpUntil([&] { return nextStarted == 1; }));
        EXPECT_TRUE(roll->isFinished());
        // Once finished, the roll has let go of its controller and the overlay is empty, ready for
        // the next value.
        EXPECT_EQ(roll->getDieController(), nullptr);
        EXPECT_EQ(screen->getOverlayNode()->getChildrenCount(), 0u);
    }
}

TEST_F(RollDieAnimationTest, ValueWithoutAFaceIsLoggedAndTheNextAnimationStarts)
{
    testsupport::LogCapture log;
    // Nothing is pumped after this, so the refusal, the end of the roll and the start of the next
    // step all have to happen inside the call. The exception must not leave the queue either, or
    // the test would end here.
    auto roll = queueRoll(4);
    EXPECT_TRUE(log.has("[Exception]: Invalid Die Value 4 to be processed by die animation"));
    EXPECT_TRUE(roll->isFinished());
    EXPECT_EQ(nextStarted, 1);
    EXPECT_EQ(screen->getOverlayNode()->getChildrenCount(), 0u);
}

TEST_F(RollDieAnimationTest, StopRemovesTheDieAtOnce)
{
    auto roll = queueRoll(1);
    pump(3);
    queue->cancel(true);
    EXPECT_EQ(roll->getDieController(), nullptr);
    EXPECT_EQ(screen->getOverlayNode()->getChildrenCount(), 0u);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    // Waits out the full 2.5 seconds, so a die that kept running would have had time to finish and
    // let the counting step start.
    pumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(nextStarted, 0);
    // A cancelled roll must not pass for one that ran to its end, and the step queued behind it is
    // dropped too.
    EXPECT_FALSE(roll->isCompleted());
}

} // namespace

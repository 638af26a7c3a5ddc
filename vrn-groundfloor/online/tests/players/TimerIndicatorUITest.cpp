// The turn-timer indicator embedded in a host's layout, as the docks, rows
// and banners embed it: the duration text, the low-time colour with its
// one-shot callback, the watch hand while it counts, a player's clock, and
// a countdown that stops once the indicator is off its screen.
#include "OnlineTestSupport.h"
#include "OnlineWindowSupport.h"

#include "onlineui/players/TimerIndicatorController.h"

#include "asyncclient/ValueTypes.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXLog.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"

#include <chrono>
#include <ctime>
#include <regex>

using namespace onlinetest;
using gx::extension::TimerIndicatorController;

namespace {

// A host that embeds the timer in its own layout.
class TimerHost : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<TimerHost> make(const std::string& layout)
    {
        auto host = gx::GXObjectPtr<TimerHost>::adopt(new TimerHost());
        host->load(layout);
        return host;
    }
    gx::GXObjectPtr<TimerIndicatorController> timer;

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override
    {
        TimerIndicatorController::create(timer);
        timer->prepareEmbeddedLoading(bindings);
    }
    void _didLoad() override { timer->completeEmbeddedLoading(); }
};

bool sameColour(const gx::gxColor3B& a, const gx::gxColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::string describe(const gx::gxColor3B& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class TimerIndicatorUITest : public OnlineWindowTest {
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        host = TimerHost::make("TimerProbe");
        scene->addChild(host->getRootNode());
        timer = host->timer.get();
        ASSERT_TRUE(timer && timer->isLoaded());
    }
    void TearDown() override
    {
        timer = nullptr;
        host = nullptr;
        OnlineWindowTest::TearDown();
    }
    gx::gxColor3B labelColour() const { return dynamic_cast<gx::GXRGBAProtocol*>(timer->getLabel())->getColor(); }

    static constexpr gx::gxColor3B kNormal{100, 50, 250};
    static constexpr gx::gxColor3B kDimmed{80, 40, 200};
    static constexpr gx::gxColor3B kLow{200, 30, 20};

    gx::GXObjectPtr<TimerHost> host;
    TimerIndicatorController* timer = nullptr;
};

TEST_F(TimerIndicatorUITest, LoadedItIsHiddenIdleAndReadsItsThresholdAndColour)
{
    EXPECT_FALSE(timer->getRootNode()->isVisible());
    EXPECT_EQ(timer->getRemainingTime(), -1);
    EXPECT_FALSE(timer->isCounting());
    EXPECT_EQ(timer->getLowTimeThreshold(), 60);
    timer->setRemainingTime(45, false);
    EXPECT_TRUE(sameColour(labelColour(), kLow)) << describe(labelColour());

    // An unreadable colour is black; a layout without a hand still counts.
    auto other = TimerHost::make("TimerProbeUnreadableColour");
    ASSERT_TRUE(other->timer->isLoaded());
    EXPECT_EQ(other->timer->getLowTimeThreshold(), 30);
    other->timer->setRemainingTime(20, false);
    const gx::gxColor3B black{0, 0, 0};
    EXPECT_TRUE(sameColour(dynamic_cast<gx::GXRGBAProtocol*>(other->timer->getLabel())->getColor(), black));
    other->timer->setRemainingTime(20, true);
    EXPECT_TRUE(other->timer->isCounting());
    other->timer->setRemainingTime(20, false);
}

// A layout that names no low-time colour, an empty one or one that does not
// read turns the label black when the time is low; its own colours stay for
// the rest. Only a colour text that does not read is reported.
TEST_F(TimerIndicatorUITest, WithoutAReadableLowTimeColourTheLowTimeIsBlack)
{
    const struct {
        const char* layout;
        bool reported;
    } cases[] = {{"TimerProbeNoColour", false}, {"TimerProbeEmptyColour", false}, {"TimerProbeUnreadableColour", true}};
    const gx::gxColor3B black{0, 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        std::vector<std::string> logged;
        gx::setLogSink([&](gx::LogSeverity, const std::string&, const std::string& m) { logged.push_back(m); });
        auto other = TimerHost::make(c.layout);
        gx::setLogSink(nullptr);
        ASSERT_TRUE(other->timer->isLoaded());
        EXPECT_EQ(other->timer->getLowTimeThreshold(), 30);
        auto* label = dynamic_cast<gx::GXRGBAProtocol*>(other->timer->getLabel());
        other->timer->setRemainingTime(20, true);
        EXPECT_TRUE(sameColour(label->getColor(), black)) << describe(label->getColor());
        other->timer->setRemainingTime(20, false);
        EXPECT_TRUE(sameColour(label->getColor(), black)) << describe(label->getColor());
        other->timer->setRemainingTime(45, true);
        EXPECT_TRUE(sameColour(label->getColor(), kNormal)) << describe(label->getColor());
        other->timer->setRemainingTime(45, false);
        EXPECT_TRUE(sameColour(label->getColor(), kDimmed)) << describe(label->getColor());
        bool reported = false;
        for (const std::string& line : logged)
            reported = reported || line.find("Wrong format") != std::string::npos;
        EXPECT_EQ(reported, c.reported);
    }
}

TEST_F(TimerIndicatorUITest, TheTimeShowsAsADurationOfAtMostTwoUnits)
{
    const struct {
        int seconds;
        const char* shown; // null: hidden
    } cases[] = {
        {45, "45 seconds"}, {60, "1 minute"}, {3600, "1 hour"}, {3661, "1h 1min"}, {5025, "1h 23min"},
        {86400, "1 day"},   {90061, "1d 1h"}, {7205, "2h 5s"},  {0, nullptr},      {-1, nullptr},
    };
    for (const auto& c : cases) {
        timer->setRemainingTime(c.seconds, false);
        EXPECT_EQ(timer->getRootNode()->isVisible(), c.shown != nullptr) << c.seconds;
        EXPECT_EQ(timer->getShownText(), c.shown ? c.shown : "") << c.seconds;
    }
}

TEST_F(TimerIndicatorUITest, LowTimeTurnsTheLabelRedAndCallsBackOnce)
{
    int calls = 0;
    TimerIndicatorController* told = nullptr;
    timer->setLowTimeCallback([&](TimerIndicatorController* t) {
        ++calls;
        told = t;
    });
    timer->setRemainingTime(120, false);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sameColour(labelColour(), kDimmed)) << "stopped: dimmed, " << describe(labelColour());
    timer->setRemainingTime(120, true);
    EXPECT_TRUE(sameColour(labelColour(), kNormal)) << "counting: its own colour, " << describe(labelColour());
    timer->setRemainingTime(30, false);
    EXPECT_TRUE(sameColour(labelColour(), kLow)) << describe(labelColour());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(told, timer);
    timer->setRemainingTime(30, false);
    timer->setRemainingTime(60, true);
    EXPECT_EQ(calls, 1) << "called once only";
    EXPECT_TRUE(sameColour(labelColour(), kLow)) << "the threshold itself is low";
    timer->setRemainingTime(61, true);
    EXPECT_TRUE(sameColour(labelColour(), kNormal));
    timer->setRemainingTime(-1, false);
}

TEST_F(TimerIndicatorUITest, WhileCountingTheHandTurnsAndTheTimeGoesDown)
{
    gx::GXNode* hand = timer->getWatchHand();
    ASSERT_NE(hand, nullptr);
    const float start = 3 * 3600 + 300;
    timer->setRemainingTime(static_cast<int>(start), true);
    EXPECT_TRUE(timer->isCounting());
    ASSERT_NE(hand->getActionByTag(TimerIndicatorController::kWatchHandActionTag), nullptr);
    const float angle = hand->getRotation();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return timer->getRemainingTime() < start; })) << "no tick";
    const float passed = std::chrono::duration<float>(std::chrono::steady_clock::now() - began).count();
    // A tick takes off the time since the last one (the frames' time, which a
    // busy machine may clip), never more than has passed.
    EXPECT_GT(start - timer->getRemainingTime(), 0.5f);
    EXPECT_LT(start - timer->getRemainingTime(), passed + 1.0f);
    EXPECT_NE(hand->getRotation(), angle) << "the hand turns";
    EXPECT_TRUE(std::regex_match(timer->getShownText(), std::regex("3h [0-5]min"))) << timer->getShownText();
    // Started again while counting: one hand action, one countdown.
    timer->setRemainingTime(3600, true);
    EXPECT_EQ(hand->numberOfRunningActions(), 1u);
    timer->setRemainingTime(3600, false);
    EXPECT_FALSE(timer->isCounting());
    EXPECT_EQ(hand->getActionByTag(TimerIndicatorController::kWatchHandActionTag), nullptr) << "the hand stops";
    EXPECT_EQ(hand->numberOfRunningActions(), 0u);
}

// Hidden, the clock goes on; taken off its screen it stops at its next tick.
TEST_F(TimerIndicatorUITest, AHiddenTimerCountsOnAndOneOffItsScreenStops)
{
    timer->setRemainingTime(600, true);
    host->getRootNode()->setVisible(false);
    ASSERT_TRUE(pumpUntil([&] { return timer->getRemainingTime() < 600; })) << "a hidden timer counts";
    EXPECT_TRUE(timer->isCounting());
    timer->getRootNode()->removeFromParentAndCleanup(false);
    const float left = timer->getRemainingTime();
    ASSERT_TRUE(pumpUntil([&] { return !timer->isCounting(); })) << "the countdown went on off screen";
    EXPECT_EQ(timer->getRemainingTime(), left) << "the stopping tick takes no time off";
}

// Its screen gone (the host's tree freed), nobody holds the timer but its
// countdown: the next tick stops it and lets it go.
TEST_F(TimerIndicatorUITest, ATimerWhoseScreenIsGoneStopsAndIsFreed)
{
    auto sentinel = timer->sharedSentinel();
    timer->setRemainingTime(600, true);
    timer = nullptr;
    host->getRootNode()->removeFromParentAndCleanup(true);
    host = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return !sentinel || !sentinel->object; }))
        << "the countdown keeps a timer nobody shows";
}

TEST_F(TimerIndicatorUITest, APlayersClockRunsOnlyArmedAndNotPaused)
{
    const struct {
        bool armed, paused, counting;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        async::PlayerClock clock;
        clock.armed = c.armed;
        clock.paused = c.paused;
        clock.remaining = 5025000;
        clock.receivedAt = std::time(nullptr);
        timer->setClock(clock);
        EXPECT_EQ(timer->isCounting(), c.counting) << c.armed << c.paused;
        EXPECT_NEAR(timer->getRemainingTime(), 5025, 5);
    }
}

TEST_F(TimerIndicatorUITest, TheModeSetsTheBackgroundAndDetachTakesItOffItsHost)
{
    auto* background =
        dynamic_cast<gx::GXSprite*>(gftest::firstNamed(timer->getRootNode(), "timerControllerBackground"));
    ASSERT_NE(background, nullptr);
    // The sprite draws the picture's texture (pictures are files of their own).
    auto* textures = gx::GXTextureCache::sharedTextureCache();
    timer->setTimerMode(2);
    EXPECT_EQ(background->getTexture(), textures->addImage("avatar-timer-turn.png"));
    timer->setTimerMode(1);
    EXPECT_EQ(background->getTexture(), textures->addImage("avatar-timer-single.png"));

    int calls = 0;
    timer->setLowTimeCallback([&](TimerIndicatorController*) { ++calls; });
    timer->detach();
    EXPECT_EQ(timer->getRootNode()->getParent(), nullptr);
    timer->setRemainingTime(10, false);
    EXPECT_EQ(calls, 0) << "detach drops the callback";
}

// How it looks in its four states, for the eye.
TEST_F(TimerIndicatorUITest, Pictures)
{
    host->getRootNode()->setScale(2);
    host->getRootNode()->setPosition(gx::GXPoint(300, 300));
    timer->setTimerMode(1);
    timer->setRemainingTime(5025, true);
    EXPECT_GT(screenshot("timer-counting"), 2);
    timer->setRemainingTime(5025, false);
    EXPECT_GT(screenshot("timer-stopped"), 2);
    timer->setRemainingTime(45, true);
    EXPECT_GT(screenshot("timer-low"), 2);
    timer->setRemainingTime(-1, false);
}

} // namespace

#include "gx/GXScheduler.h"
#include "gx/GXSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace gx;

namespace {
std::vector<std::string>* g_calls = nullptr;

struct Target : GXObject {
    explicit Target(std::string n) : name(std::move(n)) {}
    std::string name;
    GXScheduler* scheduler = nullptr;
    int fired = 0;
    int fired2 = 0;
    std::vector<float> firedAt;
    float clock = 0;
    bool unscheduleSelfInUpdate = false;
    bool rescheduleAfter = false;
    bool unscheduleTimerInCallback = false;
    bool unscheduleAllInCallback = false;

    void update(float) override {
        if (g_calls) g_calls->push_back(name);
        if (unscheduleSelfInUpdate) {
            scheduler->unscheduleUpdateForTarget(this);
            if (rescheduleAfter) scheduler->scheduleUpdateForTarget(this, 99, false);
        }
    }
    void tick(float) {
        ++fired;
        firedAt.push_back(clock);
        if (unscheduleTimerInCallback) scheduler->unscheduleSelector(gxschedule_selector(Target::tick), this);
        if (unscheduleAllInCallback) scheduler->unscheduleAllForTarget(this);
    }
    void tock(float) { ++fired2; }
};

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override {
        g_calls = nullptr;
        GXPoolManager::purgePoolManager();
    }
    void step(float dt, std::initializer_list<Target*> clocks = {}) {
        for (Target* t : clocks) t->clock += dt;
        sched.update(dt);
    }
    std::vector<std::string> calls;
    GXScheduler sched;
};
} // namespace

TEST_F(SchedulerTest, UpdatesRunByPriorityThenArrival) {
    Target a("p5"), b("m3first"), c("zero"), d("m3second");
    sched.scheduleUpdateForTarget(&a, 5, false);
    sched.scheduleUpdateForTarget(&b, -3, false);
    sched.scheduleUpdateForTarget(&c, 0, false);
    sched.scheduleUpdateForTarget(&d, -3, false);
    sched.update(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>({"m3first", "m3second", "zero", "p5"}));
    sched.unscheduleAll();
    EXPECT_EQ(a.retainCount(), 1u);
}

TEST_F(SchedulerTest, UnscheduleInsideOwnUpdateAndRevive) {
    Target a("a"), b("b");
    a.scheduler = b.scheduler = &sched;
    a.unscheduleSelfInUpdate = true;
    sched.scheduleUpdateForTarget(&a, 0, false);
    sched.scheduleUpdateForTarget(&b, 1, false);
    sched.update(0.1f);
    EXPECT_FALSE(sched.isScheduledForUpdate(&a));
    sched.update(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>({"a", "b", "b"}));

    calls.clear();
    Target third("c");
    third.scheduler = &sched;
    third.unscheduleSelfInUpdate = true;
    third.rescheduleAfter = true;  // revived at the old priority, not 99
    sched.scheduleUpdateForTarget(&third, -1, false);
    sched.update(0.1f);
    third.unscheduleSelfInUpdate = false;
    sched.update(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>({"c", "b", "c", "b"}));
    sched.unscheduleAll();
}

TEST_F(SchedulerTest, TimerWithIntervalOneAndRepeatTwoFiresThreeTimes) {
    Target t("t");
    t.scheduler = &sched;
    sched.scheduleSelector(gxschedule_selector(Target::tick), &t, 1.0f, 2, 0.0f, false);
    step(0.5f);  // starts the timer only
    for (int i = 0; i < 20; ++i) step(0.5f, {&t});
    EXPECT_EQ(t.fired, 3);
    EXPECT_EQ(t.firedAt, std::vector<float>({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(sched.timerCount(&t), 0u);
    EXPECT_EQ(t.retainCount(), 1u);
}

TEST_F(SchedulerTest, DelayedSingleShot) {
    Target t("t");
    t.scheduler = &sched;
    sched.scheduleSelector(gxschedule_selector(Target::tick), &t, 1.0f, 0, 2.0f, false);
    step(0.5f);
    for (int i = 0; i < 12; ++i) step(0.5f, {&t});
    EXPECT_EQ(t.firedAt, std::vector<float>({2.0f}));
}

TEST_F(SchedulerTest, UnschedulingTheFiringTimerKeepsSiblingsRunning) {
    Target t("t");
    t.scheduler = &sched;
    t.unscheduleTimerInCallback = true;
    sched.scheduleSelector(gxschedule_selector(Target::tick), &t, 0.0f, false);
    sched.scheduleSelector(gxschedule_selector(Target::tock), &t, 0.0f, false);
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(t.fired, 1);
    EXPECT_EQ(t.fired2, 1);
    step(0.1f);
    EXPECT_EQ(t.fired, 1);
    EXPECT_EQ(t.fired2, 2);
    sched.unscheduleAllForTarget(&t);
    EXPECT_EQ(t.retainCount(), 1u);
}

TEST_F(SchedulerTest, UnscheduleAllFromCallbackRemovesEntryAfterwards) {
    Target t("t");
    t.scheduler = &sched;
    t.unscheduleAllInCallback = true;
    sched.scheduleSelector(gxschedule_selector(Target::tick), &t, 0.0f, false);
    sched.scheduleSelector(gxschedule_selector(Target::tock), &t, 0.0f, false);
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(t.fired, 1);
    EXPECT_EQ(t.fired2, 0);
    EXPECT_EQ(sched.timerCount(&t), 0u);
    EXPECT_EQ(t.retainCount(), 1u);
}

TEST_F(SchedulerTest, TimeScaleRescheduleAndPause) {
    Target t("t");
    t.scheduler = &sched;
    sched.setTimeScale(2.0f);
    sched.scheduleSelector(gxschedule_selector(Target::tick), &t, 1.0f, false);
    sched.scheduleSelector(gxschedule_selector(Target::tick), &t, 0.4f, false);
    EXPECT_EQ(sched.timerCount(&t), 1u);
    step(0.1f);
    step(0.1f);  // 0.2 s of timer time: not yet 0.4
    EXPECT_EQ(t.fired, 0);
    step(0.1f);
    EXPECT_EQ(t.fired, 1);

    sched.pauseTarget(&t);
    EXPECT_TRUE(sched.isTargetPaused(&t));
    for (int i = 0; i < 5; ++i) step(0.1f);
    EXPECT_EQ(t.fired, 1);
    GXSet* paused = sched.pauseAllTargets();
    EXPECT_TRUE(paused->containsObject(&t));
    sched.resumeTargets(paused);
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(t.fired, 2);
    sched.unscheduleAll();
    GXPoolManager::purgePoolManager();  // the paused set retains t, which lives on this stack
}

TEST_F(SchedulerTest, FunctionsPostedWhileFramesRunAllRunOnceOnTheFramesThread) {
    constexpr int kPosted = 2000;
    int ran = 0;
    std::atomic<bool> posting{true};
    std::thread poster([&] {
        for (int i = 0; i < kPosted; ++i) {
            sched.performFunctionInGXThread([&] { ++ran; });
            std::this_thread::yield();  // frames run between the posts
        }
        posting = false;
    });
    while (posting) sched.update(0.01f);
    poster.join();
    sched.update(0.01f);
    EXPECT_EQ(ran, kPosted);
}

TEST_F(SchedulerTest, FunctionsFromOtherThreadsRunAfterUpdatesOnCaller) {
    Target a("update");
    sched.scheduleUpdateForTarget(&a, 0, false);
    std::thread::id ranOn;
    std::thread([&] {
        sched.performFunctionInGXThread([&] {
            calls.push_back("function");
            ranOn = std::this_thread::get_id();
            sched.performFunctionInGXThread([&] { calls.push_back("next frame"); });
        });
    }).join();
    sched.update(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>({"update", "function"}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    sched.update(0.1f);
    EXPECT_EQ(calls.back(), "next frame");
    sched.unscheduleAll();
}

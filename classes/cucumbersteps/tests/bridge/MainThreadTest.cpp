// Step-thread work handed to the main thread: results and failures come
// back, late work never runs, and shutting down ends every wait.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/StepClock.h"

#include "gx/GXOperationPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using cucumber::internal::StepClock;
using CucumberSteps::MainThread;

// The test's thread plays the main thread: it owns the operation pool and drains it, while the
// step under test runs on a second thread. Each test gets a new pool and a limit of 60 s, long
// enough that only tests that shorten it run into it.
class MainThreadHandover : public ::testing::Test {
protected:
    void SetUp() override
    {
        gx::GXOperationPool::createInstance();
        MainThread::setStepLimit(60s);
    }
    void TearDown() override
    {
        // Undoes the interruption one of the tests causes; the clock is shared, so later waits
        // would otherwise end at once. The step limit is shared as well and goes back to its
        // default.
        StepClock::resume();
        MainThread::setStepLimit(std::chrono::seconds(MainThread::kDefaultStepLimitSeconds));
        gx::GXOperationPool::destroyInstance();
    }
    // Runs the step on its own thread while this thread drains the pool as frames would.
    template <class F>
    auto asStep(F step, bool drain = true) -> decltype(step())
    {
        // A separate thread is needed because the step blocks until its work has run, and that
        // work runs only when this thread drains the pool, about every 5 ms. With drain set to
        // false the work stays queued. get() passes on whatever the step throws.
        auto result = std::async(std::launch::async, step);
        while (result.wait_for(5ms) != std::future_status::ready)
            if (drain)
                gx::GXOperationPool::instance()->drain();
        return result.get();
    }
};

TEST_F(MainThreadHandover, WorkRunsOnTheMainThreadAndItsResultComesBack)
{
    const std::thread::id main = std::this_thread::get_id();
    const bool onMain = asStep([&] { return MainThread::call([&] { return std::this_thread::get_id() == main; }); });
    EXPECT_TRUE(onMain);
}

TEST_F(MainThreadHandover, WhatTheWorkThrowsIsThrownOnTheStepThread)
{
    const std::string text = asStep([] {
        try {
            // The catch sits inside the step, which shows that the exception crosses to the step
            // thread and does not surface in drain().
            MainThread::run([] { throw std::runtime_error("check failed on main"); });
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("nothing thrown");
    });
    EXPECT_EQ(text, "check failed on main");
}

TEST_F(MainThreadHandover, WorkNotStartedWithinTheLimitFailsAndNeverRuns)
{
    MainThread::setStepLimit(1s);
    // Atomic because the work would set it on one thread while the test reads it on another.
    std::atomic<bool> ran{false};
    const std::string text = asStep(
        [&] {
            try {
                MainThread::run([&] { ran = true; });
            } catch (const std::runtime_error& e) {
                return std::string(e.what());
            }
            return std::string("ran");
        },
        false);
    EXPECT_EQ(text, "the main thread did not run the step's work within 1 s");
    // The abandoned work may still be in the queue; draining now shows that it is skipped once its
    // step has given up.
    gx::GXOperationPool::instance()->drain();
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadHandover, WaitsGiveUpAfterTheLimitNamingWhatTheyWaitedFor)
{
    MainThread::setStepLimit(1s);
    const std::string text = asStep([] {
        try {
            // The first argument is placed after "waiting" in the failure text, so it has to begin
            // with "for".
            MainThread::waitUntil("for a screen that never comes", [] { return false; });
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("came");
    });
    EXPECT_EQ(text, "gave up after 1 s waiting for a screen that never comes");
}

TEST_F(MainThreadHandover, ShuttingDownEndsAWaitAtOnce)
{
    // Started without asStep, since the interruption has to come from this thread while the step
    // is still waiting.
    auto step = std::async(std::launch::async, [] {
        try {
            MainThread::waitUntil("forever", [] { return false; });
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("came");
    });
    // Twenty rounds of 5 ms give the step at least 100 ms of frames to get into its wait before it
    // is interrupted.
    for (int i = 0; i < 20; ++i) {
        gx::GXOperationPool::instance()->drain();
        std::this_thread::sleep_for(5ms);
    }
    StepClock::interrupt();
    // 30 s is well under the 60 s limit, so a step that ends in this time was ended by the
    // interruption and not by giving up.
    ASSERT_EQ(step.wait_for(30s), std::future_status::ready) << "the wait went on after the interruption";
    EXPECT_EQ(step.get(), "the automation server is shutting down");
}

TEST(MainThreadLimit, StaysBelowTheRunnersInvokeTimeout)
{
    // The limit is clamped at both ends: an hour comes back as the maximum and zero as 1 s. This
    // test has no fixture, so it restores the default itself.
    MainThread::setStepLimit(std::chrono::hours(1));
    EXPECT_EQ(MainThread::stepLimit(), std::chrono::seconds(MainThread::kMaxStepLimitSeconds));
    MainThread::setStepLimit(0s);
    EXPECT_EQ(MainThread::stepLimit(), 1s);
    MainThread::setStepLimit(std::chrono::seconds(MainThread::kDefaultStepLimitSeconds));
}

} // namespace

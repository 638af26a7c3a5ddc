// The local engine's task thread: order, what runs at destruction, and what
// a failing task leaves behind (its fixed log lines, nothing more runs).
#include "kvlocalengine/ThreadManager.h"

#include "testsupport/LogCapture.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

using kvdm::ThreadManager;

// The first task blocks on a gate while 50 more are queued, so there is still work waiting when
// the manager goes out of scope. Destruction has to run all of it before the checks below.
TEST(ThreadManagerTest, RunsInOrderOnItsNamedThreadAndFinishesTheQueueAtDestruction)
{
    std::vector<int> order;
    std::promise<void> gate;
    // A shared_future can be copied into the task's capture; a plain future can only be moved.
    std::shared_future<void> open = gate.get_future().share();
    {
        auto manager = ThreadManager::start("LocalGameEngine");
        const auto names = testsupport::threadNames();
        // The name has 15 characters, the most that Linux keeps for a thread name.
        EXPECT_NE(std::find(names.begin(), names.end(), "LocalGameEngine"), names.end());
        ASSERT_TRUE(manager->post([open] { open.wait(); }));
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(manager->post([&order, i] { order.push_back(i); }));
        // Without this the first task would never return and the queue could not drain.
        gate.set_value();
    }
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// In each case the gate holds the thread until the failing task and its follower are both queued.
// Otherwise the thread could end early and refuse the follower, and the test would not show that
// queued work is dropped.
TEST(ThreadManagerTest, AFailingTaskIsLoggedAndEndsTheThread)
{
    struct Case {
        std::function<void()> fail;
        std::string fatal;
    };
    // The cases cover a standard exception, a thrown value that is no exception type, and
    // system_error, which has its own log line.
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("boom"); }, "Unhandled exception in ThreadManager thread!"},
        {[] { throw 7; }, "Unhandled exception in ThreadManager thread!"},
        {[] { throw std::system_error(std::make_error_code(std::errc::io_error)); }, "Caught system_error with code "},
    };
    for (const Case& c : cases) {
        // Created before the manager, so it also captures the lines logged during start and
        // destruction.
        testsupport::LogCapture logs;
        auto manager = ThreadManager::start("LocalGameEngine");
        std::atomic<bool> ranAfter{false};
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        ASSERT_TRUE(manager->post([open] { open.wait(); }));
        ASSERT_TRUE(manager->post(c.fail));
        ASSERT_TRUE(manager->post([&ranAfter] { ranAfter = true; }));
        gate.set_value();
        ASSERT_TRUE(testsupport::waitFor([&] { return manager->hasEnded(); })) << c.fatal;
        EXPECT_FALSE(manager->post([&ranAfter] { ranAfter = true; }));
        // Destroying the manager first lets its destructor line reach the log and leaves no thread
        // that could still set ranAfter.
        manager.reset();
        EXPECT_FALSE(ranAfter) << c.fatal;
        EXPECT_TRUE(logs.has(c.fatal)) << c.fatal;
        EXPECT_TRUE(logs.has("ThreadManager end")) << c.fatal;
        EXPECT_TRUE(logs.has("ThreadManager destructor")) << c.fatal;
    }
}

// The task thread of the networked engines.
#include "kvdm/ThreadManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

using namespace kvdm;
using namespace std::chrono_literals;

using localtest::waitFor;

TEST(ThreadManagerTest, RunsTasksInOrderOnItsNamedThread)
{
    auto manager = ThreadManager::start("LocalGameEngine");
    std::vector<int> order;
    std::promise<std::string> name;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(manager->post([&order, i] { order.push_back(i); }));
    manager->post([&name, &manager] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(std::string(buffer) + (manager->isCurrentThread() ? "+" : "-"));
    });
    auto result = name.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), "LocalGameEngine+");
    EXPECT_FALSE(manager->isCurrentThread());
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
}

TEST(ThreadManagerTest, DestructionRunsQueuedTasksBeforeReturning)
{
    std::atomic<int> ran{0};
    {
        auto manager = ThreadManager::start("LocalGameEngine");
        // The first task holds the thread while the rest queue up behind it.
        manager->post([] { std::this_thread::sleep_for(50ms); });
        for (int i = 0; i < 20; ++i)
            manager->post([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 20);
}

TEST(ThreadManagerTest, ATaskMayPostAnother)
{
    auto manager = ThreadManager::start("LocalGameEngine");
    std::atomic<bool> second{false};
    manager->post([&] { manager->post([&] { second = true; }); });
    EXPECT_TRUE(waitFor([&] { return second.load(); }));
}

TEST(ThreadManagerTest, AnEscapingErrorEndsTheThreadAndLaterTasksNeverRun)
{
    auto manager = ThreadManager::start("LocalGameEngine");
    std::atomic<bool> late{false};
    manager->post([] { throw std::system_error(std::make_error_code(std::errc::io_error), "boom"); });
    ASSERT_TRUE(waitFor([&] { return manager->hasEnded(); }));
    EXPECT_FALSE(manager->post([&] { late = true; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(late.load());
    manager.reset(); // joins a thread that has already ended
}

TEST(ThreadManagerTest, IdleDestructionIsPrompt)
{
    auto manager = ThreadManager::start("LocalGameEngine");
    std::this_thread::sleep_for(10ms);
    const auto before = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 900ms);
}

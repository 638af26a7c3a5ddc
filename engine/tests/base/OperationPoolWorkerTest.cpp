#include "gx/GXOperationPool.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace gx;

namespace {
struct Collected {
    std::mutex mutex;
    std::condition_variable done;
    std::set<std::string> names;
    std::set<std::thread::id> threads;
    int count = 0;
};
} // namespace

TEST(OperationPoolWorkerTest, WorkersAreNamedAndRunEveryQueuedOperationOffTheCaller)
{
    GXOperationPool::createInstance();
    auto pool = GXOperationPool::instance();
    ASSERT_TRUE(pool);
    Collected c;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        pool->executeInBackground([&c] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard<std::mutex> lock(c.mutex);
            c.names.insert(name);
            c.threads.insert(std::this_thread::get_id());
            if (++c.count == n)
                c.done.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        ASSERT_TRUE(c.done.wait_for(lock, std::chrono::seconds(10), [&c] { return c.count == n; }));
    }
    EXPECT_EQ(c.names, (std::set<std::string>{"GXOperationPool"}));
    EXPECT_EQ(c.threads.count(std::this_thread::get_id()), 0u);
    EXPECT_LE(c.threads.size(), pool->workerCount());
    pool.reset();
    // stopping wakes the waiting workers and joins them
    auto start = std::chrono::steady_clock::now();
    GXOperationPool::destroyInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(GXOperationPool::instance());
}

// The pool let go while one of its tasks holds it: the caller waits for that
// task and ends the workers itself, so the task's reference is never the
// last one on a worker (which cannot join itself) and the process goes on.
TEST(OperationPoolWorkerTest, ThePoolLetGoWhileItsOwnTaskHoldsItEndsWithoutEndingTheProcess)
{
    GXOperationPool::createInstance();
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, released = false, ended = false;
    GXOperationPool::instance()->executeInBackground([&] {
        auto held = GXOperationPool::instance();
        {
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        held.reset();
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return holding; }));
    }
    std::thread letGo([] { GXOperationPool::destroyInstance(); });
    // Once the shared pool is gone, only the task and the one letting go hold it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GXOperationPool::instance() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    letGo.join();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(ended) << "the pool ended before its task";
    EXPECT_FALSE(GXOperationPool::instance());
}

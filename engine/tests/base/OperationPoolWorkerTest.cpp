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

TEST(OperationPoolWorkerTest, WorkersAreNamedAndRunEveryQueuedOperationOffTheCaller) {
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
            if (++c.count == n) c.done.notify_all();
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

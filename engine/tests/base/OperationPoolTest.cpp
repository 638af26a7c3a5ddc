/*
 * Runs the operation pool together with the director: background tasks run on workers, and work
 * meant for the main thread is queued until the director's frames carry it out. The thread that
 * runs the tests is the main thread, so a test has to keep calling mainLoop for queued work to
 * happen, and a scene must be running. The pool, the main thread dispatcher and the director are
 * shared by the process and are taken down in that order.
 */
#include "TestSupport.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXThread.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace gx;

namespace {
class OperationPoolTest : public gxtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director = GXDirector::sharedDirector();  // records this thread as the main thread
        GXOperationPool::createInstance();
        pool = GXOperationPool::instance();
    }
    void TearDown() override {
        // The fixture's own reference goes first, so it does not keep the pool alive while the
        // shared one is being destroyed.
        pool.reset();
        GXOperationPool::destroyInstance();
        setMainThreadDispatcher(nullptr);
        // Asking for the shared director would create one, so its existence is checked first.
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            // end() only takes effect in the next frame, so one more is run to make the director
            // go away.
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }
    // Runs frames on the calling thread until the condition holds or five seconds have passed. The
    // pause gives workers time to queue their results, and the condition is asked once more at the
    // end so that success in the last frame counts. It is evaluated while workers run, so whatever
    // they write and it reads must be synchronized.
    template <class Pred>
    bool frameUntil(Pred done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    GXDirector* director = nullptr;
    std::shared_ptr<GXOperationPool> pool;
};

// Records the thread its destructor runs on; the target must outlive the object.
struct Dying : GXObject {
    explicit Dying(std::thread::id* where) : m_where(where) {}
    ~Dying() override { *m_where = std::this_thread::get_id(); }
    std::thread::id* m_where;
};
} // namespace

TEST(OperationPoolWorkers, CountRule) {
    // One core is left for the main thread, but there is at least one worker: 8 gives 7, 2 gives
    // 1, and an unknown count of 0 also gives 1.
    EXPECT_EQ(GXOperationPool::workerCountFor(8), 7u);
    EXPECT_EQ(GXOperationPool::workerCountFor(2), 1u);
    EXPECT_EQ(GXOperationPool::workerCountFor(0), 1u);
}

TEST_F(OperationPoolTest, ResultsReachTheMainThreadInOrderOnceASceneRuns) {
    std::vector<int> order;
    std::atomic<int> queued{0};
    for (int i = 0; i < 3; ++i) {
        std::thread([&, i] {
            pool->executeInMainThread([&order, i] { order.push_back(i); });
            // Each thread is joined before the next one starts, which fixes the queue order as 0,
            // 1, 2.
            ++queued;
        }).join();
    }
    ASSERT_EQ(queued.load(), 3);
    director->mainLoop();  // no running scene yet: the work waits
    EXPECT_TRUE(order.empty());
    director->runWithScene(GXScene::create());
    ASSERT_TRUE(frameUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, std::vector<int>({0, 1, 2}));

    bool now = false;
    pool->executeInMainThread([&] { now = true; });
    EXPECT_TRUE(now);  // on the main thread: at once
}

TEST_F(OperationPoolTest, ThrowingTaskIsLoggedAndWorkersCarryOn) {
    gxtest::LogCapture logs;
    director->runWithScene(GXScene::create());
    std::atomic<bool> after{false};
    std::thread::id ranOn;
    pool->executeInBackground([] { throw std::runtime_error("decode failed"); });
    // Not derived from std::exception, so it has no message and is logged as unknown.
    pool->executeInBackground([] { throw 42; });
    pool->executeInBackground([&] {
        ranOn = std::this_thread::get_id();
        runInMainThread([&] { after = isMainThread(); });
    });
    // Workers run side by side: wait for all three outcomes, in any order.
    ASSERT_TRUE(frameUntil([&] {
        // ranOn needs no lock: it is written before the work that sets after is queued, and read
        // only once after is true.
        return after.load() && logs.count("background task failed: decode failed") == 1 &&
               logs.count("unknown exception") == 1;
    }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_GE(pool->workerCount(), 1u);
    EXPECT_EQ(logs.count("background task failed: decode failed"), 1);
    EXPECT_EQ(logs.count("unknown exception"), 1);
}

TEST_F(OperationPoolTest, ReleaseInMainThreadAndPromptShutdown) {
    director->runWithScene(GXScene::create());
    std::thread::id diedOn;
    auto* obj = new Dying(&diedOn);
    std::thread([&] { pool->releaseInMainThread(obj); }).join();
    // A default thread id stands for "not destroyed yet". The release gives up the creator's only
    // reference, so the destructor runs in one of these frames.
    ASSERT_TRUE(frameUntil([&] { return diedOn != std::thread::id(); }));
    EXPECT_EQ(diedOn, std::this_thread::get_id());

    pool->executeInBackground([] {});
    auto start = std::chrono::steady_clock::now();
    pool.reset();
    GXOperationPool::destroyInstance();  // workers waiting on an empty queue end promptly
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(GXOperationPool::instance(), nullptr);
    bool ran = false;
    runInMainThread([&] { ran = true; });  // no pool: the dispatcher drops the work
    EXPECT_FALSE(ran);
}

// The application sets its engine up (and makes the pool) before it opens
// its window and so before the director exists.
TEST(OperationPoolBeforeDirector, WorkFromOtherThreadsRunsInTheLaterDirectorsFrames) {
    if (GXDirector::hasSharedInstance()) {
        GXDirector::sharedDirector()->end();
        GXDirector::sharedDirector()->mainLoop();
    }
    // The two calls above must have removed any director left by an earlier test, or the pool
    // would not be made first.
    ASSERT_FALSE(GXDirector::hasSharedInstance());
    GXOperationPool::createInstance();
    auto pool = GXOperationPool::instance();
    GXDirector* director = GXDirector::sharedDirector();
    // Queued work waits for a running scene, so without this the loop below would run to its
    // deadline.
    director->runWithScene(GXScene::create());
    std::atomic<bool> ran{false};
    std::thread([&] { pool->executeInMainThread([&] { ran = isMainThread(); }); }).join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ran && std::chrono::steady_clock::now() < deadline) {
        director->mainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(ran.load());
    pool.reset();
    GXOperationPool::destroyInstance();
    setMainThreadDispatcher(nullptr);
    director->end();
    director->mainLoop();
}

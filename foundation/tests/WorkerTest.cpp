// The named task thread: order, names, stopping, refused and dropped tasks,
// failures in tasks and the waits it offers.
#include "VRN/Exception.h"
#include "VRN/Worker.h"

#include <testsupport/LogCapture.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

using namespace std::chrono_literals;
using testsupport::LogCapture;
using testsupport::threadNames;
using testsupport::waitFor;
using VRN::Worker;

namespace {

// On Linux pthread_getname_np needs room for 16 bytes, the terminator included, and fails with
// less. The buffer starts zeroed, so a failure gives an empty name.
std::string ownThreadName()
{
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

bool hasThreadNamed(const std::string& name)
{
    const auto names = threadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Holds the worker in its first task until opened.
struct Gate {
    // The order of these members matters: they are initialised from top to bottom, and each future
    // is taken from the promise declared above it.
    std::promise<void> opener;
    std::shared_future<void> opened = opener.get_future().share();
    std::promise<void> enteredSignal;
    std::future<void> entered = enteredSignal.get_future();

    // Returns once the worker is inside the task, so whatever is posted afterwards is certain to
    // queue behind it. The task uses this object, which therefore has to outlive it. A gate works
    // once, since a promise can be set a single time.
    void holdIn(Worker& worker)
    {
        ASSERT_TRUE(worker.post([this] {
            enteredSignal.set_value();
            opened.wait();
        }));
        ASSERT_EQ(entered.wait_for(5s), std::future_status::ready);
    }
    // Until this is called the worker stays in its task, and a stop() has to wait for it.
    void open() { opener.set_value(); }
};

Worker::Options with(Worker::AtStop atStop, Worker::OnError onError = Worker::OnError::EndWorker)
{
    Worker::Options options;
    options.atStop = atStop;
    options.onError = onError;
    return options;
}

} // namespace

TEST(WorkerTest, RunsTasksInOrderOnItsNamedThread)
{
    // A Linux thread name has room for 15 characters, so the 19 of "AVeryLongWorkerName" are cut
    // for the system, while name() still returns the full text.
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"LocalGameEngine", "LocalGameEngine"},
        {"BotManager", "BotManager"},
        {"AVeryLongWorkerName", "AVeryLongWorker"}, // the system keeps 15 characters
    };
    for (const auto& c : cases) {
        Worker worker(c.given);
        EXPECT_EQ(worker.name(), c.given);
        // Named before the constructor returns.
        EXPECT_TRUE(hasThreadNamed(c.shown)) << c.given;
        // Needs no lock: the tasks write it on one thread, and the promise set by the last task
        // makes those writes visible before the test reads them.
        std::vector<int> order;
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(worker.post([&order, i] { order.push_back(i); }));
        std::promise<std::string> seen;
        // Reports the thread's name and the isCurrentThread() answer in one text, with "+" for
        // yes. The same question asked from the test's thread must give no.
        worker.post([&] { seen.set_value(ownThreadName() + (worker.isCurrentThread() ? "+" : "-")); });
        auto result = seen.get_future();
        ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << c.given;
        EXPECT_EQ(result.get(), std::string(c.shown) + "+");
        EXPECT_FALSE(worker.isCurrentThread());
        std::vector<int> expected(200);
        for (int i = 0; i < 200; ++i)
            expected[i] = i;
        EXPECT_EQ(order, expected) << c.given;
    }
}

TEST(WorkerTest, AnEmptyNameKeepsTheNameOfTheStartingThread)
{
    std::string seen;
    // A separate thread does the renaming so that the thread running the tests keeps its own name.
    // On Linux a new thread inherits the name of its creator.
    std::thread starter([&seen] {
        pthread_setname_np(pthread_self(), "WorkerStarter");
        Worker worker("");
        std::promise<std::string> name;
        worker.post([&name] { name.set_value(ownThreadName()); });
        auto result = name.get_future();
        // On a timeout the text stays empty and the comparison fails. It is read after the join,
        // so it needs no lock.
        if (result.wait_for(5s) == std::future_status::ready)
            seen = result.get();
    });
    starter.join();
    EXPECT_EQ(seen, "WorkerStarter");
}

TEST(WorkerTest, StopWaitsOnlyForTheRunningTaskAndThenDropsOrRunsTheQueue)
{
    const struct {
        Worker::AtStop atStop;
        int queued;
        int expectRun;
    } cases[] = {
        // Each queued task takes a millisecond: running them would take minutes.
        {Worker::AtStop::DropQueued, 100000, 0},
        {Worker::AtStop::RunQueued, 2000, 2000},
    };
    for (const auto& c : cases) {
        auto worker = std::make_unique<Worker>("StopTest", with(c.atStop));
        Gate gate;
        // Held back here, none of the tasks queued below can run before the stop is requested.
        gate.holdIn(*worker);
        std::atomic<int> ran{0};
        for (int i = 0; i < c.queued; ++i)
            worker->post([&ran, &c] {
                ++ran;
                if (c.atStop == Worker::AtStop::DropQueued)
                    std::this_thread::sleep_for(1ms);
            });
        // stop() blocks until the running task is done, so it needs a thread of its own while this
        // one opens the gate.
        auto stopping = std::async(std::launch::async, [&worker] { worker->stop(); });
        // The gate may open only after the request has been made. Otherwise the worker could start
        // on the queue first and the count for DropQueued would not be 0.
        ASSERT_TRUE(waitFor([&] { return worker->stopRequested(); }));
        // stop() waits for the task in hand.
        EXPECT_EQ(stopping.wait_for(20ms), std::future_status::timeout);
        const auto opened = std::chrono::steady_clock::now();
        gate.open();
        ASSERT_EQ(stopping.wait_for(60s), std::future_status::ready);
        // Running the queue would take at least 100 seconds, so five are a clear sign that it was
        // dropped.
        if (c.atStop == Worker::AtStop::DropQueued) {
            EXPECT_LT(std::chrono::steady_clock::now() - opened, 5s);
        }
        EXPECT_EQ(ran.load(), c.expectRun);
        EXPECT_TRUE(worker->hasEnded());
        // Polled, because the system may list a finished thread for a moment longer.
        EXPECT_TRUE(waitFor([] { return !hasThreadNamed("StopTest"); }));
        worker.reset(); // a second stop, from the destructor
    }
}

TEST(WorkerTest, TasksPostedAfterTheStopAreRefusedAndDestroyedUnrun)
{
    for (auto atStop : {Worker::AtStop::DropQueued, Worker::AtStop::RunQueued}) {
        Worker worker("Refuses", with(atStop));
        worker.stop();
        // Counts the living copies of the task: a count of 1 below means that the captured copy
        // has been destroyed along with it.
        auto token = std::make_shared<int>(0);
        bool ran = false;
        EXPECT_FALSE(worker.post([token, &ran] { ran = true; }));
        EXPECT_EQ(token.use_count(), 1); // the refused task is gone already
        // After the stop this has to return false instead of waiting for a task that nobody will
        // run.
        EXPECT_FALSE(worker.runAndWait([&ran] { ran = true; }));
        EXPECT_FALSE(ran);
    }
}

TEST(WorkerTest, DuringTheStopTasksPostedByTasksRunOnlyWhenTheQueueIsRun)
{
    const struct {
        Worker::AtStop atStop;
        bool accepted;
    } cases[] = {{Worker::AtStop::RunQueued, true}, {Worker::AtStop::DropQueued, false}};
    for (const auto& c : cases) {
        auto worker = std::make_unique<Worker>("Drains", with(c.atStop));
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        std::promise<void> inside;
        // Starts as the opposite of the expected answer, so a task that did not run at all fails
        // the check.
        std::atomic<bool> accepted{!c.accepted};
        std::atomic<int> lateRan{0};
        // The running task posts once the stop has been requested.
        worker->post([&] {
            inside.set_value();
            opened.wait();
            accepted = worker->post([&] { ++lateRan; });
        });
        ASSERT_EQ(inside.get_future().wait_for(5s), std::future_status::ready);
        // A queued task that posts while the queue drains.
        worker->post([&] { worker->post([&] { ++lateRan; }); });
        auto stopping = std::async(std::launch::async, [&worker] { worker->stop(); });
        ASSERT_TRUE(waitFor([&] { return worker->stopRequested(); }));
        open.set_value();
        ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(accepted.load(), c.accepted);
        // With RunQueued, one comes from the running task and one from the queued task that posts
        // while the queue drains. With DropQueued the first post is refused and the second poster
        // does not run, so the count is 0.
        EXPECT_EQ(lateRan.load(), c.accepted ? 2 : 0);
    }
}

TEST(WorkerTest, ADroppedTaskTellsItsWaiterThatItNeverRan)
{
    auto worker = std::make_unique<Worker>("Drops", with(Worker::AtStop::DropQueued));
    Gate gate;
    gate.holdIn(*worker);
    std::promise<void> promise;
    auto neverSet = promise.get_future();
    // The task is the sole owner of the promise, so dropping the task destroys it, and the future
    // then reports broken_promise. The shared pointer is there because a promise cannot be copied,
    // while a lambda holding a pointer can.
    worker->post([p = std::make_shared<std::promise<void>>(std::move(promise))] { p->set_value(); });
    // Races with the stop request on purpose, so both outcomes are accepted below.
    auto waiting = std::async(std::launch::async, [&worker] { return worker->runAndWait([] {}); });
    auto stopping = std::async(std::launch::async, [&worker] { worker->stop(); });
    ASSERT_TRUE(waitFor([&] { return worker->stopRequested(); }));
    gate.open();
    ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(neverSet.wait_for(5s), std::future_status::ready);
    EXPECT_THROW(neverSet.get(), std::future_error);
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    try {
        // Queued before the stop request (refused), or queued and then dropped.
        EXPECT_FALSE(waiting.get());
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::future_errc::broken_promise);
    }
}

TEST(WorkerTest, AFailingTaskEndsTheWorkerWithAFatalRecord)
{
    const struct {
        const char* what;
        std::function<void()> fail;
        const char* logged;
    } cases[] = {
        {"system_error", [] { throw std::system_error(std::make_error_code(std::errc::io_error), "boom"); },
         "Caught system_error with code generic:5 meaning boom"},
        {"boost system_error",
         [] { throw boost::system::system_error(boost::system::errc::make_error_code(boost::system::errc::io_error)); },
         "Caught boost system_error with code "},
        {"std::exception", [] { throw std::runtime_error("bad state"); },
         "Unhandled exception in Fails thread: bad state"},
        {"VRN::Exception", [] { throw VRN::Exception("no such race"); },
         "Unhandled exception in Fails thread: no such race"},
        {"anything else", [] { throw 7; }, "Unhandled exception in Fails thread!"},
    };
    for (const auto& c : cases) {
        // Declared before the worker and so destroyed after it, which keeps the capture in place
        // for as long as the worker may log.
        LogCapture log;
        Worker worker("Fails", with(Worker::AtStop::RunQueued, Worker::OnError::EndWorker));
        std::atomic<bool> later{false};
        Gate gate;
        // Both tasks have to be queued before the first one fails. Otherwise the second could be
        // refused instead of dropped, and a different path would be tested.
        gate.holdIn(worker);
        worker.post(c.fail);
        worker.post([&later] { later = true; }); // queued behind the failure: dropped
        gate.open();
        // Nobody calls stop() here: the failure alone ends the worker, and although RunQueued is
        // set the rest of the queue does not run.
        ASSERT_TRUE(waitFor([&] { return worker.hasEnded(); })) << c.what;
        EXPECT_FALSE(worker.post([&later] { later = true; })) << c.what;
        EXPECT_FALSE(later.load()) << c.what;
        EXPECT_TRUE(worker.isIdle());
        bool found = false;
        // Searching backwards from position 0 is a test for the beginning of the line, so the rest
        // of the text, which can depend on the system library, is left open.
        for (const auto& line : log.lines())
            found = found || (line.severity == boost::log::trivial::fatal && line.text.rfind(c.logged, 0) == 0);
        EXPECT_TRUE(found) << c.what;
    }
}

TEST(WorkerTest, AFailingTaskIsLoggedAndTheNextOneRunsWhenAskedTo)
{
    LogCapture log;
    Worker worker("Carries", with(Worker::AtStop::DropQueued, Worker::OnError::LogAndContinue));
    std::promise<void> next;
    worker.post([] { throw std::runtime_error("no combo"); });
    worker.post([] { throw VRN::Exception("no race"); });
    // Tasks run one after another on a single thread, so once this one has run, the two failures
    // before it have been dealt with and their log records can be checked.
    worker.post([&next] { next.set_value(); });
    auto result = next.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(worker.hasEnded());
    EXPECT_TRUE(log.has("Carries worker - a task failed: no combo"));
    EXPECT_TRUE(log.has("Carries worker - a task failed: no race"));
}

TEST(WorkerDeathTest, AFailingTaskEndsTheProgramWhenNothingMayCatchIt)
{
    // In this style the child starts the test program afresh instead of continuing from a bare
    // fork, which suits code that creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts whatever the child prints; what counts is that it dies. The sleep
    // keeps the statement from finishing normally, which would fail the test.
    EXPECT_DEATH(
        {
            Worker worker("Terminates", with(Worker::AtStop::DropQueued, Worker::OnError::Terminate));
            worker.post([] { throw std::runtime_error("unexpected"); });
            worker.waitUntilIdle(10s);
            std::this_thread::sleep_for(10s); // the abort comes first
        },
        "");
}

TEST(WorkerTest, RunAndWaitReturnsAfterTheTaskAndPassesItsFailureOn)
{
    Worker worker("Waits");
    int value = 0;
    EXPECT_TRUE(worker.runAndWait([&value] { value = 42; }));
    // A plain int is enough, since runAndWait returns after the task has finished writing it.
    EXPECT_EQ(value, 42);
    EXPECT_THROW(worker.runAndWait([] { throw std::invalid_argument("refused"); }), std::invalid_argument);
    EXPECT_FALSE(worker.hasEnded()); // the failure went to the caller, not to the worker
    // On the worker itself it runs at once instead of waiting for itself.
    std::promise<bool> nested;
    worker.post([&] {
        bool inner = false;
        nested.set_value(worker.runAndWait([&inner] { inner = true; }) && inner);
    });
    auto result = nested.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

TEST(WorkerTest, APauseEndsEarlyWhenTheStopIsRequested)
{
    Worker worker("Pauses");
    // An undisturbed pause returns true. It may also be called from outside the worker's thread.
    EXPECT_TRUE(worker.pauseFor(1ms));
    std::promise<void> pausing;
    std::promise<bool> outcome;
    worker.post([&] {
        pausing.set_value();
        outcome.set_value(worker.pauseFor(60s));
    });
    // The signal comes just before the pause, so the stop may arrive slightly ahead of it. The
    // pause has to return false in that case too.
    ASSERT_EQ(pausing.get_future().wait_for(5s), std::future_status::ready);
    const auto before = std::chrono::steady_clock::now();
    worker.stop();
    // Ten seconds lie far below the 60 of the full pause, so staying under them shows that it was
    // cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    auto result = outcome.get_future();
    ASSERT_EQ(result.wait_for(1s), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

TEST(WorkerTest, WaitsUntilIdle)
{
    Worker worker("Idles");
    EXPECT_TRUE(worker.isIdle());
    Gate gate;
    gate.holdIn(worker);
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i)
        worker.post([&ran] { ++ran; });
    // Idle means nothing running and nothing queued; here one task is held and ten are waiting.
    EXPECT_FALSE(worker.isIdle());
    // The gate is still closed, so this has to give up after its 20 ms and say so with false.
    EXPECT_FALSE(worker.waitUntilIdle(20ms));
    gate.open();
    ASSERT_TRUE(worker.waitUntilIdle(5s));
    EXPECT_TRUE(worker.isIdle());
    EXPECT_EQ(ran.load(), 10);
}

TEST(WorkerTest, ATaskMayPostAnother)
{
    Worker worker("Posts");
    std::promise<void> second;
    // The inner post comes from the worker's own thread, so a queue lock held while a task runs
    // would block it forever.
    worker.post([&] { worker.post([&] { second.set_value(); }); });
    EXPECT_EQ(second.get_future().wait_for(5s), std::future_status::ready);
}

TEST(WorkerTest, IdleStopIsPrompt)
{
    for (auto atStop : {Worker::AtStop::DropQueued, Worker::AtStop::RunQueued}) {
        auto worker = std::make_unique<Worker>("IdleStop", with(atStop));
        const auto before = std::chrono::steady_clock::now();
        worker.reset();
        // An idle worker has to be woken by the stop. One that first sat out a wait of a second
        // would miss this limit.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 900ms);
    }
}

TEST(WorkerTest, ReleasedByItsOwnTaskItFinishesThatTaskAndEnds)
{
    auto worker = std::make_shared<Worker>("SelfRelease");
    std::promise<void> released;
    std::shared_future<void> ownerGone = released.get_future().share();
    std::promise<void> finished;
    // The task holds a second owner of the worker, and mutable lets it give that owner up.
    worker->post([owner = worker, ownerGone, &finished]() mutable {
        // Waits until the test has dropped its own pointer. Without this the reset below might not
        // be the last one, and the worker would be destroyed on the test's thread instead.
        ownerGone.wait();
        owner.reset(); // the last owner: the worker is destroyed here, on itself
        // Reached after the worker object is gone, so this line must not touch it. Getting here
        // shows that the destructor did not wait for its own thread.
        finished.set_value();
    });
    worker.reset();
    released.set_value();
    ASSERT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waitFor([] { return !hasThreadNamed("SelfRelease"); }));
}

/*
 * Moves work from the calling thread to the thread that drains the operation pool, and brings its
 * exceptions back. run queues a copy of the work with a shared Handover and blocks until that is
 * done or given up. The poll functions repeat such calls with sleeps of StepClock in between, so
 * an interrupt ends them with an exception. The step limit is one process-wide value that run and
 * waitUntil read afresh at each use.
 */
#include "cucumbersteps/bridge/MainThread.h"

#include "cucumbersteps/kit/StepClock.h"
#include "kvapp/ApplicationBase.h"

#include "gx/GXOperationPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace CucumberSteps {

namespace {

using namespace std::chrono_literals;
using cucumber::internal::StepClock;

// In milliseconds, and atomic because it may be set on one thread while another reads it.
std::atomic<long long> s_limitMs{MainThread::kDefaultStepLimitSeconds * 1000LL};

// One piece of work handed over: whoever comes first decides whether it runs.
struct Handover {
    // Queued goes either to Running and then Done, or to Abandoned. Both ways out of Queued are
    // taken under the mutex, so work given up never starts later.
    enum class State { Queued, Running, Done, Abandoned };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Queued;
    std::exception_ptr error;
};

void runOnMain(const std::shared_ptr<Handover>& h, const std::function<void()>& work)
{
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        if (h->state == Handover::State::Abandoned)
            return;
        h->state = Handover::State::Running;
    }
    // The work runs without the lock, so the waiter can keep checking its time. Its exception is
    // kept here instead of unwinding into the pool's loop.
    std::exception_ptr error;
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->error = error;
        h->state = Handover::State::Done;
    }
    h->changed.notify_all();
}

// Waits for the work; true when it ran, false when it was abandoned unstarted.
bool awaitHandover(Handover& h, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(h.mutex);
    while (h.state != Handover::State::Done) {
        // Wakes every 10 ms because StepClock::interrupt does not notify this condition variable.
        h.changed.wait_for(lock, 10ms);
        const bool late = std::chrono::steady_clock::now() >= deadline || StepClock::interrupted();
        // Work that has started is waited for however long it takes, since it may use the waiting
        // caller's locals. With a limit of 30 s, work begun at 29 s that takes 5 s still gives
        // true.
        if (late && h.state == Handover::State::Queued) {
            h.state = Handover::State::Abandoned;
            return false;
        }
    }
    return true;
}

} // namespace

void MainThread::run(const std::function<void()>& work)
{
    StepClock::checkInterrupted();
    std::shared_ptr<gx::GXOperationPool> pool = gx::GXOperationPool::instance();
    if (!pool)
        throw std::runtime_error("no main thread runs the program's frames");
    // Owned by both sides: after an abandoned wait the queued closure still reads the state.
    auto handover = std::make_shared<Handover>();
    // The work is copied: a late run after an abandoned wait touches nothing of the step's.
    pool->executeInMainThreadLater([handover, work] { runOnMain(handover, work); });
    if (!awaitHandover(*handover, stepLimit())) {
        // A shutdown also abandons queued work, so it is told apart from a real time-out first.
        StepClock::checkInterrupted();
        throw std::runtime_error("the main thread did not run the step's work within " +
                                 std::to_string(stepLimit().count() / 1000) + " s");
    }
    if (handover->error)
        std::rethrow_exception(handover->error);
}

void MainThread::post(std::function<void()> work)
{
    // Without a pool the work is dropped silently.
    if (std::shared_ptr<gx::GXOperationPool> pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater(std::move(work));
}

bool MainThread::pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                           std::chrono::milliseconds interval)
{
    // Uses real time and tests before looking at the deadline, so even a limit of 0 gives one
    // test. With a limit of 25 ms, an interval of 10 ms and instant tests, it tests at 0, 10, 20
    // and 30 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (call(done))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        StepClock::sleepFor(interval);
    }
}

bool MainThread::pollTimes(const std::function<bool()>& done, long long polls, std::chrono::milliseconds interval)
{
    // Uses StepClock's time, which a replaced sleeper advances. Three polls at 10 ms end after 30
    // ms; if each test takes 15 ms of real time, the second sleep ends at 50 ms and the third test
    // is skipped. Zero polls give false untested.
    const auto deadline = StepClock::now() + polls * interval;
    for (; polls > 0; --polls) {
        if (call(done))
            return true;
        StepClock::sleepFor(interval);
        if (StepClock::now() >= deadline)
            return false;
    }
    return false;
}

void MainThread::waitUntil(const std::string& what, const std::function<bool()>& done,
                           std::chrono::milliseconds interval)
{
    if (!pollUntil(done, stepLimit(), interval))
        throw std::runtime_error("gave up after " + std::to_string(stepLimit().count() / 1000) + " s waiting " + what);
}

std::chrono::milliseconds MainThread::stepLimit() { return std::chrono::milliseconds(s_limitMs.load()); }

void MainThread::setStepLimit(std::chrono::milliseconds limit)
{
    // A limit of zero or below becomes one second.
    s_limitMs = std::clamp<long long>(limit.count(), 1000, kMaxStepLimitSeconds * 1000LL);
}

void MainThread::configure()
{
    if (VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings())
        setStepLimit(
            std::chrono::seconds(settings->getIntegerForKey("cucumberStepTimeLimit", kDefaultStepLimitSeconds)));
}

} // namespace CucumberSteps

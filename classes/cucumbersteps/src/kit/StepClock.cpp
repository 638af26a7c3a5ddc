/*
 * Gives the step code sleeps that a shutdown can cut short, and a clock that tests can replace.
 * The interrupted flag is shared by all threads and stays set until resume, while a replaced
 * sleeper and its time belong to one thread.
 */
#include "cucumbersteps/kit/StepClock.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace cucumber {
namespace internal {

namespace {

struct Clock {
    std::mutex mutex;
    std::condition_variable woken;
    bool interrupted = false;
};

Clock& clock()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static Clock c;
    return c;
}

thread_local StepClock::Sleeper t_sleeper;
thread_local std::chrono::steady_clock::time_point t_now;

[[noreturn]] void throwInterrupted() { throw std::runtime_error("the automation server is shutting down"); }

} // namespace

void StepClock::sleepFor(std::chrono::milliseconds duration)
{
    if (t_sleeper) {
        checkInterrupted();
        // Time moves before the sleeper runs, so a sleeper that asks now() sees the end of its
        // sleep.
        t_now += duration;
        t_sleeper(duration);
        return;
    }
    Clock& c = clock();
    std::unique_lock<std::mutex> lock(c.mutex);
    // The predicate is tested before waiting: a flag already set throws at once, and a spurious
    // wake-up sleeps on.
    if (c.woken.wait_for(lock, duration, [&] { return c.interrupted; }))
        throwInterrupted();
}

std::chrono::steady_clock::time_point StepClock::now() { return t_sleeper ? t_now : std::chrono::steady_clock::now(); }

void StepClock::interrupt()
{
    Clock& c = clock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.interrupted = true;
    }
    c.woken.notify_all();
}

void StepClock::resume()
{
    std::lock_guard<std::mutex> lock(clock().mutex);
    clock().interrupted = false;
}

bool StepClock::interrupted()
{
    std::lock_guard<std::mutex> lock(clock().mutex);
    return clock().interrupted;
}

void StepClock::checkInterrupted()
{
    if (interrupted())
        throwInterrupted();
}

// Keeps the former sleeper and time, so replacements can nest if they are destroyed in reverse
// order on the same thread.
StepClock::SleeperForThisThread::SleeperForThisThread(Sleeper sleeper)
    : _previous(std::move(t_sleeper)), _previousNow(t_now)
{
    t_sleeper = std::move(sleeper);
    t_now = std::chrono::steady_clock::now();
}

StepClock::SleeperForThisThread::~SleeperForThisThread()
{
    t_sleeper = std::move(_previous);
    t_now = _previousNow;
}

} // namespace internal
} // namespace cucumber

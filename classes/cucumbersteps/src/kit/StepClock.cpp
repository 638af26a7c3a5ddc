#include "cucumbersteps/kit/StepClock.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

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
    static Clock c;
    return c;
}

[[noreturn]] void throwInterrupted() { throw std::runtime_error("the automation server is shutting down"); }

} // namespace

void StepClock::sleepFor(std::chrono::milliseconds duration)
{
    Clock& c = clock();
    std::unique_lock<std::mutex> lock(c.mutex);
    if (c.woken.wait_for(lock, duration, [&] { return c.interrupted; }))
        throwInterrupted();
}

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

} // namespace internal
} // namespace cucumber

/*
 * Runs queued web services one at a time and no faster than a set rate. push appends a service and
 * wakes the worker's loop, which waits for work, a free slot and a connection, rests until the
 * interval since the last start is over, and hands the front service to the main thread.
 * onFinished then removes it, frees the slot and wakes the loop again. The loop shares ownership
 * of State with the streamer, while completions hold it weakly and do nothing once it is gone.
 */
#include "webservices/WebServicesStreamer.h"

#include "VRN/Logging.h"
#include "VRN/SystemUtils.h"
#include "VRN/Worker.h"
#include "gx/GXOperationPool.h"

#include <boost/log/trivial.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace VRN {

using Clock = std::chrono::system_clock;

// The wait predicate takes queueMutex while waitMutex is held, so the lock order is waitMutex,
// then queueMutex. Calling notify() with queueMutex held would reverse it and could deadlock.
struct WebServicesStreamer::State {
    std::atomic<bool> stop{false};
    std::mutex queueMutex;
    std::condition_variable condition;
    std::mutex waitMutex;
    std::deque<std::shared_ptr<WebService>> queue;
    std::atomic<int> running{0};
    Clock::time_point lastStart{};
    unsigned maxQueueSize = 0;
    float maxDownloadsPerSecond = 0.f;
    // Also the polling period: a returning connection signals nothing here, so the loop notices it
    // when this wait runs out.
    std::chrono::milliseconds waitTimeout{1000};

    bool ready()
    {
        if (running.load() != 0 || !hasInternetConnection())
            return false;
        std::lock_guard<std::mutex> lock(queueMutex);
        return !queue.empty();
    }

    // A rate of 2 gives 500 ms. Zero or less falls back to one second, which also avoids the
    // division by zero.
    std::chrono::milliseconds interval() const
    {
        if (maxDownloadsPerSecond <= 0.f)
            return std::chrono::milliseconds(1000);
        return std::chrono::milliseconds(static_cast<long long>(1000.f / maxDownloadsPerSecond));
    }

    void notify()
    {
        // Taking the mutex keeps a wake-up from falling between the loop's check of its predicate
        // and its sleep.
        std::lock_guard<std::mutex> lock(waitMutex);
        condition.notify_all();
    }
};

namespace {

void onFinished(const std::weak_ptr<WebServicesStreamer::State>& weak, WebService* service,
                const boost::system::error_code& error)
{
    auto state = weak.lock();
    if (!state)
        return;
    if (error) {
        auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state->lastStart).count();
        BOOST_LOG_TRIVIAL(error) << "WebServicesStreamer::processNextAvailableWebService() - execute failed: "
                                 << error.message() << ". Duration: " << duration << " ms";
    }
    {
        std::lock_guard<std::mutex> lock(state->queueMutex);
        // A failed service is removed as well, so it is not tried again.
        if (!state->queue.empty() && state->queue.front().get() == service)
            state->queue.pop_front();
    }
    // Cleared after the removal; the other way round the loop could find the slot free with the
    // finished service still in front and start it twice.
    state->running = 0;
    state->notify();
}

void executeOnMainThread(const std::shared_ptr<WebServicesStreamer::State>& state,
                         const std::shared_ptr<WebService>& service)
{
    std::weak_ptr<WebServicesStreamer::State> weakState = state;
    std::weak_ptr<WebService> weakService = service;
    // Holds the service weakly: the queue keeps it alive until onFinished, and if the destructor
    // has emptied the queue and nobody else owns it, this does nothing.
    auto run = [weakState, weakService] {
        auto service = weakService.lock();
        if (!service)
            return;
        service->execute(
            [weakState](WebService* s, const boost::system::error_code& error) { onFinished(weakState, s, error); });
    };
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(run);
    else
        run();
}

// One turn of the streamer's loop; false once it must stop.
bool processNextAvailableWebService(const std::shared_ptr<WebServicesStreamer::State>& state, Worker& worker)
{
    {
        std::unique_lock<std::mutex> lock(state->waitMutex);
        state->condition.wait_for(lock, state->waitTimeout, [&] { return state->stop.load() || state->ready(); });
    }
    if (state->stop)
        return false;
    auto since = Clock::now() - state->lastStart;
    // Measured from start to start. With an interval of 500 ms and 120 ms gone, the rest is 380
    // ms; the added millisecond makes up for the fraction the cast drops.
    if (since < state->interval()) {
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(state->interval() - since);
        if (!worker.pauseFor(rest + std::chrono::milliseconds(1)))
            return false;
    }
    std::shared_ptr<WebService> next;
    {
        std::lock_guard<std::mutex> lock(state->queueMutex);
        // Checked again because the wait may have ended by timeout, and things may have changed
        // during the pause.
        if (state->queue.empty() || state->running.load() != 0 || !hasInternetConnection())
            return true;
        // Set before the hand-over, since without a pool the service runs right here and may
        // finish at once; setting it later could overwrite the cleared flag and stall the queue.
        state->running = 1;
        state->lastStart = Clock::now();
        next = state->queue.front();
    }
    executeOnMainThread(state, next);
    return true;
}

} // namespace

WebServicesStreamer::WebServicesStreamer(unsigned maxQueueSize, float maxDownloadsPerSecond)
    : _state(std::make_shared<State>())
{
    _state->maxQueueSize = maxQueueSize;
    _state->maxDownloadsPerSecond = maxDownloadsPerSecond;
    VRN_SOFT_ASSERT(maxDownloadsPerSecond > 0.f);
    _thread = std::make_unique<Worker>("WSStreamer");
    auto state = _state;
    Worker* worker = _thread.get();
    _thread->post([state, worker] {
        while (processNextAvailableWebService(state, *worker)) {}
    });
}

WebServicesStreamer::~WebServicesStreamer()
{
    // The flag goes up before the wake-up, so the woken loop sees it and ends.
    _state->stop = true;
    _state->notify();
    _thread->stop();
    std::deque<std::shared_ptr<WebService>> released;
    {
        std::lock_guard<std::mutex> lock(_state->queueMutex);
        // Swapped out so that the services are released after the lock, and their destructors do
        // not run under it.
        released.swap(_state->queue);
    }
}

bool WebServicesStreamer::push(std::shared_ptr<WebService> service)
{
    {
        std::lock_guard<std::mutex> lock(_state->queueMutex);
        // The running service stays in the queue until it finishes and counts here: with a limit
        // of 2, one running leaves room for one waiting.
        if (_state->queue.size() >= _state->maxQueueSize) {
            BOOST_LOG_TRIVIAL(error) << "WebServicesStreamer::push - queue max size reached - push is ignored";
            return false;
        }
        _state->queue.push_back(std::move(service));
    }
    _state->notify();
    return true;
}

std::size_t WebServicesStreamer::queueSize() const
{
    std::lock_guard<std::mutex> lock(_state->queueMutex);
    return _state->queue.size();
}

} // namespace VRN

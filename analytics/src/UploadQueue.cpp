/*
 * Sends analytics services through a rate-limited streamer and keeps those that fail for another
 * try. push() attaches an outcome and hands the service over; when its call ends, the outcome
 * counts it as sent, or counts a failure and holds it. A retry thread wakes at each tick and moves
 * due services back to the streamer. Counters and held services live in a shared State, which the
 * retry job co-owns and the outcomes refer to weakly, so a completion that comes after the State
 * is gone does nothing.
 */
#include "analytics/UploadQueue.h"

#include "analytics/AnalyticsSettings.h"

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace VRN {

namespace {

using Clock = std::chrono::steady_clock;

class HTTPStatusCategory : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "HTTP Error"; }
    std::string message(int value) const override { return "HTTP status " + std::to_string(value); }
};

} // namespace

AnalyticsWebService::AnalyticsWebService() : _host(AnalyticsSettings::host()) {}

bool AnalyticsWebService::isSuccessful() const { return getHTTPStatus() >= 200 && getHTTPStatus() <= 299; }

// A 503 is left to the base class, while a 301 becomes an error with value 301 and the message
// "HTTP status 301".
boost::system::error_code AnalyticsWebService::getError() const
{
    if (isSuccessful())
        return {};
    // Below 400 too: a redirect left unfollowed or an informational answer
    // did not take the event.
    if (getHTTPStatus() >= 400)
        return WebService::getError();
    // Static because an error_code only points at its category, which has to outlive it.
    static const HTTPStatusCategory category;
    return boost::system::error_code(getHTTPStatus(), category);
}

void AnalyticsWebService::processResponse(const std::shared_ptr<std::vector<char>>&)
{
    // The collection service's answer says nothing we act on; only the
    // status decides.
    _callCompletions(getError());
}

void AnalyticsWebService::execute(Completion completion, int* handleOut)
{
    // Empty unless a shared_ptr owns this service, in which case the outcome is not called. The
    // outcome is copied now, so it has to be set before execute().
    std::weak_ptr<AnalyticsWebService> weak = weak_from_this();
    Outcome outcome = _outcome;
    WebService::execute(
        [weak, completion, outcome](WebService* service, const boost::system::error_code& error) {
            // Held here: the streamer releases its reference in its completion.
            auto self = weak.lock();
            if (completion)
                completion(service, error);
            if (outcome && self)
                outcome(self, error);
        },
        handleOut);
}

struct AnalyticsUploadQueue::State {
    struct Held {
        std::shared_ptr<AnalyticsWebService> service;
        Clock::time_point due;
    };
    mutable std::mutex mutex;
    std::deque<Held> held;
    std::atomic<std::size_t> sent{0};
    std::atomic<std::size_t> failed{0};
    unsigned maxPending = 0;

    std::size_t heldCount() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return held.size();
    }

    void hold(const std::shared_ptr<AnalyticsWebService>& service)
    {
        std::lock_guard<std::mutex> lock(mutex);
        held.push_back({service, Clock::now() + AnalyticsSettings::retryDelay()});
    }

    // Moves the due services out under the lock and returns them, so that requeueDue can call
    // hold(), which takes the same mutex. Stops at the first entry not yet due, without looking
    // behind it.
    std::vector<std::shared_ptr<AnalyticsWebService>> takeDue()
    {
        std::vector<std::shared_ptr<AnalyticsWebService>> due;
        std::lock_guard<std::mutex> lock(mutex);
        auto now = Clock::now();
        while (!held.empty() && held.front().due <= now) {
            due.push_back(std::move(held.front().service));
            held.pop_front();
        }
        return due;
    }
};

namespace {

AnalyticsWebService::Outcome outcomeFor(const std::shared_ptr<AnalyticsUploadQueue::State>& state)
{
    std::weak_ptr<AnalyticsUploadQueue::State> weak = state;
    return [weak](const std::shared_ptr<AnalyticsWebService>& service, const boost::system::error_code& error) {
        auto state = weak.lock();
        if (!state)
            return;
        if (!error) {
            ++state->sent;
            return;
        }
        ++state->failed;
        BOOST_LOG_TRIVIAL(warning) << "AnalyticsUploadQueue - upload failed, kept for a later try: " << error.message();
        state->hold(service);
    };
}

std::chrono::milliseconds retryTick()
{
    // A delay of 300 ms gives a tick of 75 ms; 30 s would give 7.5 s and is cut to 1 s. The retry
    // loop asks again each round, so a changed delay takes effect while the thread runs.
    auto tick = AnalyticsSettings::retryDelay() / 4;
    return std::clamp<std::chrono::milliseconds>(tick, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
}

void requeueDue(AnalyticsUploadQueue::State& state, WebServicesStreamer& streamer)
{
    // The outcome from the first push is still attached, so the service can go straight to the
    // streamer.
    for (auto& service : state.takeDue()) {
        // A full streamer keeps it held for another round.
        if (streamer.queueSize() >= state.maxPending || !streamer.push(service))
            state.hold(service);
    }
}

} // namespace

AnalyticsUploadQueue::AnalyticsUploadQueue(unsigned maxPending, float perSecond)
    : _state(std::make_shared<State>()), _streamer(maxPending, perSecond), _retry("AnalyticsRetry")
{
    // Set before the job is posted, because the retry thread reads it without the mutex.
    _state->maxPending = maxPending;
    auto state = _state;
    Worker* worker = &_retry;
    WebServicesStreamer* streamer = &_streamer;
    _retry.post([state, worker, streamer] {
        while (worker->pauseFor(retryTick()))
            requeueDue(*state, *streamer);
    });
}

AnalyticsUploadQueue::~AnalyticsUploadQueue()
{
    // The retry thread uses the streamer: it goes first.
    _retry.stop();
}

bool AnalyticsUploadQueue::push(const std::shared_ptr<AnalyticsWebService>& service)
{
    if (!service)
        return false;
    // Held services use up room too: with a limit of 1000, 990 queued and 10 held refuse the next
    // one.
    if (_streamer.queueSize() + _state->heldCount() >= _state->maxPending) {
        // The tests look for this exact text.
        BOOST_LOG_TRIVIAL(error) << "WebServicesStreamer::push - queue max size reached - push is ignored";
        return false;
    }
    // Comes before the push, because the streamer may run execute() from then on.
    service->setOutcome(outcomeFor(_state));
    return _streamer.push(service);
}

std::size_t AnalyticsUploadQueue::pendingCount() const { return _streamer.queueSize() + _state->heldCount(); }
std::size_t AnalyticsUploadQueue::heldCount() const { return _state->heldCount(); }
std::size_t AnalyticsUploadQueue::sentCount() const { return _state->sent.load(); }
std::size_t AnalyticsUploadQueue::failedAttempts() const { return _state->failed.load(); }

} // namespace VRN

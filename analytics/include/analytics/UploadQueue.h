#pragma once
// The upload queue of both analytics pipelines: a web-service streamer (at
// most maxPending requests, at most perSecond starts a second, one at a
// time, only while connected) that keeps failed uploads for a later try.
//
// Contract:
// - push() refuses a new upload (false, with the streamer's "queue max size
//   reached" line) once maxPending uploads are waiting, running or held.
// - An upload counts as sent only when the server answered 200 to 299. A
//   transport failure or any other status keeps it: after the retry delay
//   (AnalyticsSettings) it is queued again, at the back, and it never
//   counts against a later push more than once. Nothing failed is dropped.
// - Answers are never read, so no answer can break an upload.
// - Destruction stops both threads; what is still waiting or held is
//   released unsent.
#include "webservices/WebService.h"
#include "webservices/WebServicesStreamer.h"

#include "VRN/Worker.h"

#include <chrono>
#include <functional>
#include <memory>

namespace VRN {

// Base of the analytics uploads: a secure POST to the analytics host whose
// answer body is never read; success is an HTTP status of 200 to 299.
class AnalyticsWebService : public WebService, public std::enable_shared_from_this<AnalyticsWebService> {
public:
    using Outcome = std::function<void(const std::shared_ptr<AnalyticsWebService>&, const boost::system::error_code&)>;

    AnalyticsWebService();
    int getMethod() const override { return Download::POST; }
    bool isSecure() const override { return true; }
    const std::string& getHost() const override { return _host; }
    bool isSuccessful() const override;
    boost::system::error_code getError() const override;
    void processResponse(const std::shared_ptr<std::vector<char>>& body) override;
    void execute(Completion completion, int* handleOut = nullptr) override;

    // Called after each finished transfer, after the other completions.
    void setOutcome(Outcome outcome) { _outcome = std::move(outcome); }

private:
    std::string _host;
    Outcome _outcome;
};

class AnalyticsUploadQueue {
public:
    AnalyticsUploadQueue(unsigned maxPending, float perSecond);
    ~AnalyticsUploadQueue();
    AnalyticsUploadQueue(const AnalyticsUploadQueue&) = delete;
    AnalyticsUploadQueue& operator=(const AnalyticsUploadQueue&) = delete;

    bool push(const std::shared_ptr<AnalyticsWebService>& service);

    std::size_t pendingCount() const; // waiting, running or held
    std::size_t heldCount() const;    // failed, waiting for their next try
    std::size_t sentCount() const;
    std::size_t failedAttempts() const;

    struct State;

private:
    std::shared_ptr<State> _state;
    WebServicesStreamer _streamer;
    Worker _retry;
};

} // namespace VRN

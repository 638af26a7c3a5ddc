#pragma once
// The JSON upload of the tracking pipeline: every event becomes one POST of
// a JSON document to "2/httpapi" on the analytics host, queued on a
// rate-limited upload queue (at most 1000 waiting, 5 starts a second).
//
// Contract:
// - The root is {"api_key":..., "min_id_length":1, "events":[event]}, one
//   event per request, written compactly; the event object carries "time",
//   "ip", "app_version", the header fields in their places (event, event
//   properties, user properties), then "user_properties" and
//   "event_properties". Fields at their default are left out unless always
//   reported; flags become true/false and are absent when not applicable;
//   enumerations become their text; lists a sorted ","-joined string.
// - Every text is escaped by the JSON writer; bytes that are not UTF-8 are
//   replaced by U+FFFD, and a non-finite number is written as null, so the
//   body is always valid JSON.
// - pack() does nothing before open() or after close(), nor with the
//   placeholder or an empty API key (AnalyticsSettings). A failed upload is
//   kept by the queue for a later try (UploadQueue.h).
#include "analytics/Tracker.h"
#include "analytics/UploadQueue.h"

#include <memory>
#include <string>

namespace VRN {

class AmplitudeRESTWebService : public AnalyticsWebService {
public:
    static std::shared_ptr<AmplitudeRESTWebService> create(std::string body);
    explicit AmplitudeRESTWebService(std::string body);

    bool shouldEscapeParameters() const override { return false; }
    const std::string& getPath() const override;
    // The body goes out exactly as the JSON text.
    void prepareBody() override;
    const std::string& getBody() const { return _body; }

private:
    std::string _body;
};

} // namespace VRN

namespace Tracking {
namespace Pack {

class AmplitudeREST : public Packer {
public:
    explicit AmplitudeREST(std::string apiKey);
    ~AmplitudeREST() override;

    void open() override { _active = true; }
    void close() override { _active = false; }
    void pack(const Event& event) override;

    bool isActive() const { return _active; }
    // The request body for an event, "time" taken now.
    std::string encode(const Event& event) const;
    VRN::AnalyticsUploadQueue& uploadQueue() { return *_queue; }

private:
    std::string _apiKey;
    bool _active = false;
    std::unique_ptr<VRN::AnalyticsUploadQueue> _queue;
};

} // namespace Pack
} // namespace Tracking

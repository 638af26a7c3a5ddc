#pragma once
// The stats tracker of this program: every event becomes one form-encoded
// upload to the analytics collection service, queued on an upload queue of
// at most 1000 requests started at most 5 a second.
//
// Contract:
// - Events are numbered from 0 in the order sent; the count never resets.
// - sendEvent returns whether the queue took the request; a failed upload
//   stays queued for a later try (UploadQueue.h). With the placeholder or an
//   empty analytics key (AnalyticsSettings) no request is made or queued;
//   the event still takes its number.
#include "analytics/StatsTracker.h"
#include "analytics/UploadQueue.h"

namespace VRN {

class StatsTrackerGeneric : public StatsTracker {
public:
    StatsTrackerGeneric(ApplicationInfo application, DeviceInfo device);
    ~StatsTrackerGeneric() override;

    // Builds one and installs it through init().
    static void create(const ApplicationInfo& application, const DeviceInfo& device, const std::string& key);

    void startSession(const std::string& key) override;
    void endSession() override {}
    bool sendEvent(const std::string& name, const StatsProperties& properties) override;
    void setUserProperties(const StatsProperties& properties) override { _userProperties = properties; }
    void setUserId(const std::string& userId) override { _userId = userId; }

    std::int32_t getEventCount() const { return _eventCount; }
    std::int64_t getSessionStartMilliseconds() const { return _sessionStart; }
    AnalyticsUploadQueue& uploadQueue() { return _queue; }

private:
    ApplicationInfo _application;
    DeviceInfo _device;
    std::string _userId;
    std::int64_t _sessionStart = 0;
    std::int32_t _eventCount = 0;
    StatsProperties _userProperties;
    AnalyticsUploadQueue _queue;
};

} // namespace VRN

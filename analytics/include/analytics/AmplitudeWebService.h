#pragma once
// One stats-tracker event as a form-encoded POST to "httpapi" on the
// analytics host: the parameters "api_key" and "event", the latter a JSON
// array holding one event object written member by member.
//
// Contract:
// - create() writes the run's members (device_id ... device_model, user_id
//   only when not empty); appendEvent() adds event_type, time,
//   event_properties and user_properties (absent when empty) and sets
//   "event". Members are separated by ", ".
// - Property values: 32/64-bit integers in decimal, float with 6
//   significant digits (null when not finite), bool true/false, text quoted;
//   other types are left out. Every key and text is JSON-escaped and made
//   valid UTF-8, so "event" is always valid JSON.
// - The base percent-encodes both parameters into the body.
#include "analytics/StatsTracker.h"
#include "analytics/UploadQueue.h"

#include <ostream>
#include <sstream>

namespace VRN {

class AmplitudeWebService : public AnalyticsWebService {
public:
    static std::shared_ptr<AmplitudeWebService> create(const StatsTracker::ApplicationInfo& application,
                                                       const StatsTracker::DeviceInfo& device,
                                                       const std::string& userId, std::int64_t sessionStart,
                                                       std::int32_t eventNumber);
    AmplitudeWebService();

    bool shouldEscapeParameters() const override { return true; }
    const std::string& getPath() const override;

    void writeHeader(const StatsTracker::ApplicationInfo& application, const StatsTracker::DeviceInfo& device,
                     const std::string& userId, std::int64_t sessionStart, std::int32_t eventNumber);
    void appendEvent(const std::string& name, const StatsProperties& properties, const StatsProperties& userProperties);
    std::string getEventText() const { return _event.str(); }

    // The map's entries as JSON members ("key":value, ...).
    static void writeProperties(std::ostream& out, const StatsProperties& properties);

private:
    std::ostringstream _event;
};

} // namespace VRN

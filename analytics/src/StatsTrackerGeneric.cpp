/*
 * Turns named events into Amplitude web services and queues them for upload, with at most 1000
 * pending and five a second. startSession has to come before the first sendEvent, since each
 * service is given the session start stored at that moment. Without a usable key sendEvent returns
 * false and nothing is queued.
 */
#include "analytics/StatsTrackerGeneric.h"

#include "analytics/AmplitudeWebService.h"
#include "analytics/AnalyticsSettings.h"

#include <boost/log/trivial.hpp>

#include <chrono>

namespace VRN {

StatsTrackerGeneric::StatsTrackerGeneric(ApplicationInfo application, DeviceInfo device)
    : _application(std::move(application)), _device(std::move(device)), _queue(1000, 5.f)
{
    // Reads the member, not the parameter: application has already been moved from here.
    if (AnalyticsSettings::isPlaceholderKey(_application.analyticsKey))
        BOOST_LOG_TRIVIAL(info) << "StatsTrackerGeneric - no analytics key configured: events are not uploaded";
}

StatsTrackerGeneric::~StatsTrackerGeneric() = default;

void StatsTrackerGeneric::create(const ApplicationInfo& application, const DeviceInfo& device, const std::string& key)
{
    init(std::make_unique<StatsTrackerGeneric>(application, device), key);
}

void StatsTrackerGeneric::startSession(const std::string&)
{
    using namespace std::chrono;
    _sessionStart = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool StatsTrackerGeneric::sendEvent(const std::string& name, const StatsProperties& properties)
{
    // Numbered all the same: the count is the tracker's, not the upload's.
    const std::int32_t number = _eventCount++;
    if (!AnalyticsSettings::uploadsWith(_application.analyticsKey))
        return false;
    auto service = AmplitudeWebService::create(_application, _device, _userId, _sessionStart, number);
    service->appendEvent(name, properties, _userProperties);
    // False when the queue refuses the event, which is then dropped and not kept for a retry.
    return _queue.push(service);
}

} // namespace VRN

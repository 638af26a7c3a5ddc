/*
 * Writes one event by hand as a JSON array with a single object and sends it as the form parameter
 * "event". create() opens the array and object and writes the header members. appendEvent() has to
 * follow exactly once: it adds the event itself, closes both brackets and only then sets the
 * parameter. Both append to the same stream, so their order is the order of the JSON text.
 */
#include "analytics/AmplitudeWebService.h"

#include "TextSafety.h"

#include <boost/any.hpp>

#include <chrono>
#include <cmath>
#include <locale>

namespace VRN {

namespace {

// Invalid UTF-8 is dealt with before quoting, so jsonQuote() works on valid text.
std::string quoted(const std::string& text) { return jsonQuote(analytics_detail::validUTF8(text)); }

// The JSON text of a value; false for a type that is not written.
bool valueText(const boost::any& value, std::ostream& out)
{
    // The any must hold exactly one of these types, as no conversion takes place. A double or a
    // const char* put in directly gives false, which is why the setStatsProperty() overloads store
    // text as std::string.
    const auto& type = value.type();
    if (type == typeid(std::uint32_t))
        out << boost::any_cast<std::uint32_t>(value);
    else if (type == typeid(std::int32_t))
        out << boost::any_cast<std::int32_t>(value);
    else if (type == typeid(std::int64_t))
        out << boost::any_cast<std::int64_t>(value);
    else if (type == typeid(float)) {
        // A float is written with the stream's default six significant digits: 1234567 becomes
        // 1.23457e+06, which is still a valid JSON number.
        float number = boost::any_cast<float>(value);
        if (std::isfinite(number))
            out << number;
        else
            out << "null"; // JSON has no NaN or infinity
    } else if (type == typeid(bool))
        out << (boost::any_cast<bool>(value) ? "true" : "false");
    else if (type == typeid(std::string))
        out << quoted(boost::any_cast<const std::string&>(value));
    else
        return false;
    return true;
}

} // namespace

std::shared_ptr<AmplitudeWebService> AmplitudeWebService::create(const StatsTracker::ApplicationInfo& application,
                                                                 const StatsTracker::DeviceInfo& device,
                                                                 const std::string& userId, std::int64_t sessionStart,
                                                                 std::int32_t eventNumber)
{
    auto service = std::make_shared<AmplitudeWebService>();
    service->writeHeader(application, device, userId, sessionStart, eventNumber);
    service->setHeader("Content-Type", "application/x-www-form-urlencoded");
    service->setParameter("api_key", application.analyticsKey);
    return service;
}

// The classic locale keeps numbers in JSON form. A global locale with digit grouping could write
// 12345 as 12,345 and break the text.
AmplitudeWebService::AmplitudeWebService() { _event.imbue(std::locale::classic()); }

const std::string& AmplitudeWebService::getPath() const
{
    static const std::string path = "httpapi";
    return path;
}

void AmplitudeWebService::writeHeader(const StatsTracker::ApplicationInfo& application,
                                      const StatsTracker::DeviceInfo& device, const std::string& userId,
                                      std::int64_t sessionStart, std::int32_t eventNumber)
{
    // Each member ends with a comma, so the text is valid only if another member follows. The last
    // header member relies on appendEvent() for that.
    auto member = [this](const char* name, const std::string& value) {
        _event << "\"" << name << "\":" << quoted(value) << ", ";
    };
    _event << "[{";
    member("device_id", device.deviceId);
    member("version_name", application.version);
    member("app_version", application.version);
    member("os_version", device.osVersion);
    member("os_name", device.platform);
    member("platform", device.platform);
    member("language", device.locale);
    member("carrier", "not_available");
    member("country", "not_available");
    member("ip", "$remote");
    // Without a user id the member is left out rather than sent empty.
    if (!userId.empty())
        member("user_id", userId);
    _event << "\"session_id\":" << sessionStart << ", ";
    _event << "\"event_id\":" << eventNumber << ", ";
    member("device_brand", "not_available");
    member("device_manufacturer", "not_available");
    member("device_model", "not_available");
}

void AmplitudeWebService::appendEvent(const std::string& name, const StatsProperties& properties,
                                      const StatsProperties& userProperties)
{
    using namespace std::chrono;
    _event << "\"event_type\":" << quoted(name) << ", ";
    _event << "\"time\":" << duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() << ", ";
    _event << "\"event_properties\":{";
    writeProperties(_event, properties);
    _event << "}";
    // Empty user properties are left out altogether, whereas event_properties is written even when
    // it is just {}.
    if (!userProperties.empty()) {
        _event << ", \"user_properties\":{";
        writeProperties(_event, userProperties);
        _event << "}";
    }
    // Closes what writeHeader() opened. The parameter is a copy of the stream's text at this
    // point, so anything written later would not reach it.
    _event << "}]";
    setParameter("event", _event.str());
}

void AmplitudeWebService::writeProperties(std::ostream& out, const StatsProperties& properties)
{
    bool first = true;
    for (const auto& [key, value] : properties) {
        // The value goes to its own stream first, so an unsupported type leaves neither a key nor
        // a stray comma behind. Visiting a=1, b=a double and c=true in that order gives "a":1,
        // "c":true.
        std::ostringstream text;
        text.imbue(std::locale::classic());
        if (!valueText(value, text))
            continue;
        out << (first ? "" : ", ") << quoted(key) << ":" << text.str();
        // Cleared only after a member was really written, so skipped properties at the front do
        // not cause a leading comma.
        first = false;
    }
}

} // namespace VRN

/*
 * Turns a tracked event into one JSON text and queues it as the body of an HTTP upload. pack()
 * first checks the active flag and the settings, encode() then builds the text, and the web
 * service carries it unchanged. encode() visits the event's concrete type, walks its fields, and
 * lets each field's place decide which of three JSON objects receives it. The text is complete
 * before it is queued, so a repeated upload carries the time at which the event was encoded, not
 * the time of the later try.
 */
#include "analytics/AmplitudeREST.h"

#include "analytics/AnalyticsSettings.h"

#include "TextSafety.h"

#include <boost/log/trivial.hpp>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cmath>

namespace VRN {

std::shared_ptr<AmplitudeRESTWebService> AmplitudeRESTWebService::create(std::string body)
{
    // The base class uses enable_shared_from_this, so the object has to be owned by a shared_ptr
    // from the start.
    return std::make_shared<AmplitudeRESTWebService>(std::move(body));
}

AmplitudeRESTWebService::AmplitudeRESTWebService(std::string body) : _body(std::move(body))
{
    setHeader("Content-Type", "application/json");
    setHeader("Accept", "*/*");
}

// The reference stays valid because the string is a function static. The default host ends with a
// slash, so the path starts without one.
const std::string& AmplitudeRESTWebService::getPath() const
{
    static const std::string path = "2/httpapi";
    return path;
}

// Passes _body without moving from it, so the text is still there when the same upload runs again.
void AmplitudeRESTWebService::prepareBody() { setBodyText(_body); }

} // namespace VRN

namespace Tracking {
namespace Pack {

namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

Value text(const std::string& s, Allocator& allocator)
{
    // The repaired text dies when this function returns. Passing the allocator makes the Value
    // copy the bytes into the document's memory instead of pointing at them.
    std::string valid = VRN::analytics_detail::validUTF8(s);
    return Value(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()), allocator);
}

// The JSON value of a field, or a null-typed "absent" marker (second false).
template <class F>
bool fieldValue(const F& field, Value& out, Allocator& allocator)
{
    // The kind is known at compile time, so only the branch that fits the field's value type is
    // compiled for it.
    constexpr mpxx::kind kind = F::field_kind;
    if constexpr (kind == mpxx::kind::flag) {
        // A flag at its default is left out, and always_reported is not consulted for flags. What
        // remains is written as true for FlagYes and false otherwise.
        if (field.value == FlagNotApplicable || field.value == field.default_value)
            return false;
        out.SetBool(field.value == FlagYes);
        return true;
    } else {
        // An always_reported field is written even at its default; any other field is left out
        // there to keep the event small.
        if (!F::always_reported && field.value == field.default_value)
            return false;
        if constexpr (kind == mpxx::kind::enumeration)
            out = text(F::vocabulary::text(field.value), allocator);
        else if constexpr (kind == mpxx::kind::list)
            out = text(joinSorted(field.value), allocator);
        else if constexpr (kind == mpxx::kind::string)
            out = text(field.value, allocator);
        else if constexpr (kind == mpxx::kind::sint64)
            out.SetInt64(field.value);
        else if constexpr (kind == mpxx::kind::flt) {
            if (std::isfinite(field.value))
                out.SetDouble(static_cast<double>(field.value));
            else
                out.SetNull(); // JSON has no NaN or infinity
        } else
            out.SetInt(field.value);
        return true;
    }
}

struct EventObjects {
    Value event{rapidjson::kObjectType};
    Value user{rapidjson::kObjectType};
    Value properties{rapidjson::kObjectType};

    // Any place other than the first two lands in the event properties, including one added to the
    // enumeration later.
    Value& at(Place place)
    {
        switch (place) {
        case Place::event:
            return event;
        case Place::userProperties:
            return user;
        default:
            return properties;
        }
    }
};

// Wall clock time, so two events can appear out of order if the system clock is set back between
// them.
std::int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// At most 1000 uploads are kept and at most 5 start each second, so a full queue needs about 200
// seconds or more to empty.
AmplitudeREST::AmplitudeREST(std::string apiKey)
    : _apiKey(std::move(apiKey)), _queue(std::make_unique<VRN::AnalyticsUploadQueue>(1000, 5.f))
{
    if (VRN::AnalyticsSettings::isPlaceholderKey(_apiKey))
        BOOST_LOG_TRIVIAL(info) << "AmplitudeREST - no analytics key configured: events are not uploaded";
}

AmplitudeREST::~AmplitudeREST() = default;

std::string AmplitudeREST::encode(const Event& event) const
{
    // A fresh document per event: nothing grows across events.
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    // These values take their memory from the document's allocator, so they must not be used after
    // the document is gone.
    EventObjects objects;
    std::visit(
        [&](const auto& e) {
            objects.event.AddMember("time", Value().SetInt64(nowMilliseconds()), allocator);
            objects.event.AddMember("ip", text(e.header.template get<Header::ip_address_field>(), allocator),
                                    allocator);
            objects.event.AddMember("app_version", text(e.header.template get<Header::version_name_field>(), allocator),
                                    allocator);
            e.walk([&](int, const auto& field) {
                using F = std::decay_t<decltype(field)>;
                Value value;
                // StringRef stores only the pointer to the field's name, which works because the
                // name is a static member of the field type. AddMember moves the value and leaves
                // it null.
                if (fieldValue(field, value, allocator))
                    objects.at(F::place).AddMember(rapidjson::StringRef(F::name), value, allocator);
            });
        },
        event);
    document.AddMember("api_key", text(_apiKey, allocator), allocator);
    document.AddMember("min_id_length", 1, allocator);
    // AddMember and PushBack move their argument and leave it null. The inner objects therefore go
    // in only after the walk has filled them, and the event goes into the array last.
    objects.event.AddMember("user_properties", objects.user, allocator);
    objects.event.AddMember("event_properties", objects.properties, allocator);
    Value events(rapidjson::kArrayType);
    events.PushBack(objects.event, allocator);
    document.AddMember("events", events, allocator);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void AmplitudeREST::pack(const Event& event)
{
    // Checked before encode(), so an event that will not be uploaded costs no JSON work.
    if (!_active || !VRN::AnalyticsSettings::uploadsWith(_apiKey))
        return;
    _queue->push(VRN::AmplitudeRESTWebService::create(encode(event)));
}

} // namespace Pack
} // namespace Tracking

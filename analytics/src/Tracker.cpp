/*
 * Collects header and match data in a Tracker and hands finished events to its packers. Callers
 * fill header and events, then call a send method, which stamps the header, copies it into a new
 * event and takes the group's fields from events. initialize() opens the packers added before it.
 * The free functions make session ids, time texts and connection codes.
 */
#include "analytics/Tracker.h"

#include "VRN/SystemUtils.h"

#include <cstdio>
#include <random>

#include <sys/random.h>

namespace Tracking {

Packer::~Packer() = default;

Tracker::Tracker() = default;

Tracker& Tracker::getInstance()
{
    static Tracker tracker;
    return tracker;
}

void Tracker::initialize()
{
    // Starts from fresh records, so values set earlier are lost and the event count begins again.
    header = HeaderRecord();
    events = EventRecord();
    header.get<Header::unity_sdk_version_field>() = "non-unity";
    header.get<Header::ip_address_field>() = "$remote";
    for (auto& pack : _packs)
        pack->open();
}

void Tracker::addPacker(std::unique_ptr<Packer> pack)
{
    if (pack)
        _packs.push_back(std::move(pack));
}

void Tracker::beginEvent(const std::string& name)
{
    header.get<Header::event_id_field>() += 1;
    header.get<Header::event_type_field>() = name;
    header.get<Header::client_local_time_field>() = localTimeText();
}

void Tracker::clearOnlineMatchFlags()
{
    events.get<Match::is_asynchronous_field>() = FlagNotApplicable;
    events.get<Match::is_private_field>() = FlagNotApplicable;
    events.get<Match::is_ranked_field>() = FlagNotApplicable;
}

void Tracker::sendToPackers(const Event& event)
{
    for (auto& pack : _packs)
        if (pack->isEnabled())
            pack->pack(event);
}

template <class E>
void Tracker::_send()
{
    // Comes before the copy below, so that the event carries its own number, name and time. The
    // number goes up even when no packer is enabled.
    beginEvent(E::name);
    E event;
    event.header = header;
    event.group.fill_from(events);
    sendToPackers(Event(std::move(event)));
}

void Tracker::sendFindMe() { _send<FindMeEvent>(); }
void Tracker::sendAppBoot() { _send<AppBootEvent>(); }
void Tracker::sendHeartbeat() { _send<HeartbeatEvent>(); }
void Tracker::sendMatchStart() { _send<MatchStartEvent>(); }
void Tracker::sendMatchStop() { _send<MatchStopEvent>(); }

namespace {

void randomBytes(unsigned char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // May return fewer bytes than asked for, so the loop goes on from where it stopped.
        ssize_t n = getrandom(out + done, size - done, 0);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done < size) {
        // No system source: still unique enough for an analytics id.
        std::random_device device;
        for (; done < size; ++done)
            out[done] = static_cast<unsigned char>(device());
    }
}

} // namespace

std::string makeSessionId()
{
    unsigned char bytes[16];
    randomBytes(bytes, sizeof bytes);
    // Sets the version and variant bits of a random UUID: 0xff becomes 0x4f here and 0xbf in byte
    // 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
        if (i == 3 || i == 5 || i == 7 || i == 9)
            text += "-";
    }
    // The seconds follow the 36 characters without a separator, so the id is longer than a plain
    // UUID.
    return text + std::to_string(VRN::getCurrentTimeSeconds());
}

std::string localTimeText() { return VRN::currentTimeISOString(); }

std::int32_t connectionTypeForReachability(int status)
{
    switch (status) {
    case 1:
        return ConnectionType::no_connection;
    case 2:
        return ConnectionType::local_area_network;
    case 3:
        return ConnectionType::carrier_data_network;
    default:
        return ConnectionType::unset;
    }
}

} // namespace Tracking

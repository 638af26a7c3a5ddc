/*
 * Publishes a game as a DNS-SD service over multicast DNS, or browses for such services, depending
 * on the current mode. Mode, publication and handler changes are posted to the io_context, so they
 * take effect there in the order they were posted. Publishing builds its messages once and repeats
 * them on a timer with growing gaps, which a matching query restarts. Browsing sends a short run
 * of queries, turns responses into added and removed callbacks, and keeps a table of expiry times
 * to report hosts that fall silent. Asynchronous handlers hold weak references, so pending work
 * does not keep the manager alive.
 */
#include "vrnlocal/mdns/MdnsManager.h"

#include "LocalLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace mdns {

namespace {

// DNS names compare without regard to case, so the table of live labels uses this as its key. The
// cast to unsigned char is needed because std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Seconds on the wire. The records tied to the host's address and port (SRV, A and the host's
// NSEC) take the short one, so stale copies leave caches sooner; the others take the long one.
constexpr uint32_t kTtlLong = 4500;
constexpr uint32_t kTtlShort = 120;

} // namespace

Name makeServiceType(const std::string& serviceName) { return makeName({"_" + serviceName, "_tcp", "local"}); }

// The records form a chain that a browser follows: the service type's PTR names the instance, the
// instance's SRV gives port and host, and the host's A records give the addresses.
// receivedVrnResponse walks the same chain, so names and links must change on both sides together.
Message makeAnnouncement(const std::string& serviceName, const MdnsPublishInfo& publication,
                         const std::vector<asio::ip::address_v4>& addresses)
{
    const Name serviceType = makeServiceType(serviceName);
    const Name instance = makeName({publication.name, "_" + serviceName, "_tcp", "local"});
    const Name host = makeNameFromText(publication.name + ".local");

    Message m({HeaderFlag::QR, HeaderFlag::AA});
    ResourceRecord txt(instance, kTypeTXT, true, kTtlLong);
    for (const auto& kv : publication.txt)
        txt.strings.push_back(kv.first + "=" + kv.second);
    // The display name travels as an ordinary TXT pair that the receiver takes out again. Being
    // pushed last, it wins over a publication key that is also "_d".
    txt.strings.push_back("_d=" + publication.displayName);

    ResourceRecord services(makeServiceEnumerationName(), kTypePTR, false, kTtlLong);
    services.ptrTarget = serviceType;
    ResourceRecord ptr(serviceType, kTypePTR, false, kTtlLong);
    ptr.ptrTarget = instance;
    ResourceRecord srv(instance, kTypeSRV, true, kTtlShort);
    srv.port = publication.port;
    srv.srvTarget = host;
    m.addAnswers({txt, services, ptr, srv});

    ResourceRecord nsecHost(host, kTypeNSEC, true, kTtlShort);
    // Lists A as the host's one record type, which tells resolvers not to wait for others such as
    // AAAA.
    nsecHost.setNsec(host, {kTypeA});
    ResourceRecord nsecInstance(instance, kTypeNSEC, true, kTtlLong);
    nsecInstance.setNsec(instance, {kTypeSRV});
    std::vector<ResourceRecord> additionals{nsecHost, nsecInstance};
    for (const auto& a : addresses) {
        ResourceRecord rr(host, kTypeA, true, kTtlShort);
        rr.address = a.to_bytes();
        additionals.push_back(rr);
    }
    m.addAdditionals(additionals);
    return m;
}

Name makeServiceEnumerationName() { return makeName({"_services", "_dns-sd", "_udp", "local"}); }

Message makeServiceTypeAnswer(const std::string& serviceName)
{
    Message m({HeaderFlag::QR, HeaderFlag::AA});
    ResourceRecord services(makeServiceEnumerationName(), kTypePTR, false, kTtlLong);
    services.ptrTarget = makeServiceType(serviceName);
    m.addAnswers({services});
    return m;
}

// A TTL of 0 withdraws the record. The target must equal the one in makeAnnouncement, since the
// receiver identifies the departed service by its first label.
Message makeGoodbye(const std::string& serviceName, const MdnsPublishInfo& publication)
{
    Message m({HeaderFlag::QR, HeaderFlag::AA});
    ResourceRecord ptr(makeServiceType(serviceName), kTypePTR, false, 0);
    ptr.ptrTarget = makeName({publication.name, "_" + serviceName, "_tcp", "local"});
    m.addAnswers({ptr});
    return m;
}

// ---------------------------------------------------------------- Impl

MdnsManagerImpl::MdnsManagerImpl(asio::io_context& io, std::string serviceName) : fIo(io), fName(std::move(serviceName))
{}

// Stops the old mode, stores the new one, then starts it. The store has to come before the start
// because sendResponse picks its message by fMode. Setting the current mode again is a full
// restart, which is how a changed publication gets announced.
void MdnsManagerImpl::setMode(int mode)
{
    std::weak_ptr<MdnsManager> weak = shared_from_this();
    asio::post(fIo, [weak, mode]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto* self = static_cast<MdnsManagerImpl*>(base.get());
        if (self->fMode == kModePublishing)
            self->_stopPublish();
        else if (self->fMode == kModeBrowsing)
            self->_stopBrowse();
        self->fMode = mode;
        if (mode == kModePublishing) {
            // Addresses are captured when publishing starts and go into the announcement built
            // there; a later interface change is not seen until the mode is set again.
            self->fLocalAddresses.clear();
            for (const auto& net : self->_localNetworks())
                self->fLocalAddresses.push_back(net.address);
            self->_startPublish();
        } else if (mode == kModeBrowsing) {
            self->_startBrowse();
        }
    });
}

// Post this before setMode(kModePublishing): _startPublish builds its messages from fPublication
// and reports failures to this handler. A later call changes the stored data but not the messages
// already built.
void MdnsManagerImpl::setPublication(const MdnsPublishInfo& publication, MdnsErrorHandler onError)
{
    std::weak_ptr<MdnsManager> weak = shared_from_this();
    asio::post(fIo, [weak, publication, onError = std::move(onError)]() mutable {
        if (auto base = weak.lock()) {
            auto* self = static_cast<MdnsManagerImpl*>(base.get());
            self->fPublication = std::move(publication);
            self->fPublishOnError = std::move(onError);
        }
    });
}

// Post this before browsing starts. Without onAdded, deliverAdded discards what it finds, and
// without onError a missing network goes unreported.
void MdnsManagerImpl::setBrowseHandlers(MdnsAddedHandler onAdded, MdnsRemovedHandler onRemoved,
                                        MdnsErrorHandler onError)
{
    std::weak_ptr<MdnsManager> weak = shared_from_this();
    asio::post(fIo, [weak, onAdded = std::move(onAdded), onRemoved = std::move(onRemoved),
                     onError = std::move(onError)]() mutable {
        if (auto base = weak.lock()) {
            auto* self = static_cast<MdnsManagerImpl*>(base.get());
            self->fOnAdded = std::move(onAdded);
            self->fOnRemoved = std::move(onRemoved);
            self->fBrowseOnError = std::move(onError);
        }
    });
}

// ---------------------------------------------------------------- Generic

MdnsManagerGeneric::MdnsManagerGeneric(asio::io_context& io, const std::string& serviceName)
    : MdnsManagerImpl(io, serviceName), fResponseTimer(io), fServiceType(makeServiceType(serviceName)),
      fServiceEnumeration(makeServiceEnumerationName()), fServiceTypeAnswer(makeServiceTypeAnswer(serviceName)),
      fExpiryTimer(io)
{
    // An empty flag list leaves QR unset, which marks the message as a query. It depends on the
    // service type alone, so one copy serves every send.
    fQuery = Message(std::vector<HeaderFlag>{});
    fQuery.addQuestions({Question(fServiceType, kTypePTR, false)});
}

// The manager has to be owned by a shared_ptr from the start, because setMode and the timers call
// shared_from_this, which throws on an object without such an owner.
std::shared_ptr<MdnsManagerGeneric> MdnsManagerGeneric::create(asio::io_context& io, const std::string& serviceName)
{
    return std::shared_ptr<MdnsManagerGeneric>(new MdnsManagerGeneric(io, serviceName));
}

void MdnsManagerGeneric::setInterfaceProviderForTesting(std::function<std::vector<LocalNetwork>()> provider)
{
    fInterfaceProvider = std::move(provider);
}

void MdnsManagerGeneric::setTimeUnitForTesting(std::chrono::milliseconds unit) { fUnit = unit; }

// The provider, when set, replaces the system's interfaces for publishing, for the check before
// browsing and for the address filter in deliverAdded.
std::vector<LocalNetwork> MdnsManagerGeneric::_localNetworks()
{
    return fInterfaceProvider ? fInterfaceProvider() : getLocalInterfaces();
}

Message MdnsManagerGeneric::buildAnnouncement() const { return makeAnnouncement(fName, fPublication, fLocalAddresses); }

Message MdnsManagerGeneric::buildGoodbye() const { return makeGoodbye(fName, fPublication); }

void MdnsManagerGeneric::makeSockets()
{
    std::error_code ec;
    fSend = MdnsSend::create(fIo, ec);
    fReceive = MdnsReceive::create(fIo, ec);
    // A strong reference here would form a cycle, as the manager owns the sockets and they hold
    // the handler.
    std::weak_ptr<MdnsManager> weak = shared_from_this();
    auto handler = [weak](Message&& message, std::string&& address, uint16_t port) {
        if (auto base = weak.lock())
            static_cast<MdnsManagerGeneric*>(base.get())->handleMessage(std::move(message), address, port);
    };
    if (fReceive)
        fReceive->listen(handler);
    // Peers may answer this machine alone, at the port it sends from.
    if (fSend)
        fSend->listen(handler);
}

// Cancels the pending repeat and rewinds the counters, so the next sendResponse begins a new
// series of eight. Without the cancel, an old series could run on beside the new one.
void MdnsManagerGeneric::resetSchedule()
{
    fResponseTimer.cancel();
    fSendCount = 0;
    fInterval = 1;
    fMaxSends = 8;
}

void MdnsManagerGeneric::_startPublish()
{
    makeSockets();
    if (fLocalAddresses.empty()) {
        if (fPublishOnError)
            fPublishOnError(std::error_code(ENETDOWN, std::system_category()));
        return;
    }
    try {
        // Built now rather than at the stop, so the withdrawal names the instance announced here
        // even if setPublication replaces fPublication in the meantime.
        fGoodbye = buildGoodbye();
        fAnnouncement = buildAnnouncement();
        // Refuse now what could not be written later (over-long labels or TXT strings).
        fAnnouncement.toBinary();
    } catch (const std::exception& e) {
        LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::_startPublish - cannot publish: " << e.what();
        // Clears both messages so that a partly built pair is not kept; sendResponse passes over a
        // message without answers.
        fGoodbye = Message();
        fAnnouncement = Message();
        if (fPublishOnError)
            fPublishOnError(std::make_error_code(std::errc::invalid_argument));
        return;
    }
    // A series left from an earlier stop may still be running and would otherwise carry its count
    // and interval into this one.
    resetSchedule();
    sendResponse();
}

// Drops the receiver but keeps fSend, because the new series of sends still needs a socket after
// this returns.
void MdnsManagerGeneric::_stopPublish()
{
    LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::_stopPublish";
    fReceive.reset();
    resetSchedule();
    sendResponse();
}

void MdnsManagerGeneric::_startBrowse()
{
    LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::_startBrowse";
    if (_localNetworks().empty()) {
        if (fBrowseOnError)
            fBrowseOnError(std::error_code(ENETDOWN, std::system_category()));
        return;
    }
    makeSockets();
    // Counts 3, 2, 1, 0: four queries, one time unit apart, in case some are lost on the link.
    sendQuery(3);
}

void MdnsManagerGeneric::_stopBrowse()
{
    LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::_stopBrowse";
    fReceive.reset();
}

// Sends one query and arms a timer that calls it again with n - 1. The wait after n = 0 ends
// without another send. A failed send is logged and does not break the run.
void MdnsManagerGeneric::sendQuery(int n)
{
    LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::sendQuery: " << n;
    if (fSend) {
        fSend->sendMessage(fQuery, [n](const std::error_code& ec) {
            if (ec)
                LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendQuery " << ec.message();
            else
                LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::sendQuery OK: " << n;
        });
    } else {
        LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendQuery - no sending socket";
    }
    auto timer = std::make_shared<asio::system_timer>(fIo, units(1));
    std::weak_ptr<MdnsManager> weak = shared_from_this();
    // The handler holds the timer's shared_ptr, since nothing else does once this function returns
    // and destroying the timer would cancel the wait.
    timer->async_wait([weak, timer, n](const std::error_code& ec) {
        auto base = weak.lock();
        if (!base)
            return;
        if (ec) {
            LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric sendQuery: " << ec.category().name() << ":" << ec.value();
            return;
        }
        if (n >= 1)
            static_cast<MdnsManagerGeneric*>(base.get())->sendQuery(n - 1);
    });
}

// Sends the message for the current mode and schedules the next repeat. The mode is read again at
// each send, so a series that outlives a mode change switches message with it.
void MdnsManagerGeneric::sendResponse()
{
    LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::sendResponse: " << (fMode == kModePublishing ? "up" : "down") << " : "
                         << fSendCount;
    const int k = fSendCount;
    ++fSendCount;
    // The first send leaves the interval at 1; the second makes it 2, and the seventh 64. The
    // eighth reaches fMaxSends and schedules nothing.
    if (fSendCount >= 2)
        fInterval *= 2;
    const Message& message = fMode == kModePublishing ? fAnnouncement : fGoodbye;
    if (fSend && message.answerCount > 0) {
        fSend->sendMessage(message, [k](const std::error_code& ec) {
            if (ec)
                LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendResponse " << ec.category().name() << ":"
                                      << ec.value() << " -- " << ec.message();
            else
                LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::sendResponse OK: " << k;
        });
    } else if (!fSend) {
        LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendResponse - no sending socket";
    }
    if (fSendCount < fMaxSends) {
        // Waits of 1, 2, 4, ... units: sends at 0, 1, 3, 7, ... 127.
        fResponseTimer.expires_after(units(fInterval));
        std::weak_ptr<MdnsManager> weak = shared_from_this();
        fResponseTimer.async_wait([weak](const std::error_code& ec) {
            auto base = weak.lock();
            if (!base)
                return;
            // Cancellation is the normal outcome of resetSchedule, so it is logged as information
            // and ends this chain.
            if (ec == asio::error::operation_aborted) {
                LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::sendResponse timer canceled";
                return;
            }
            if (ec) {
                LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendResponse timer " << ec.message();
                return;
            }
            static_cast<MdnsManagerGeneric*>(base.get())->sendResponse();
        });
    }
}

void MdnsManagerGeneric::handleMessage(Message&& message, const std::string& address, uint16_t port)
{
    LOCAL_MDNS_LOG(trace) << "MdnsManager::startListening: from " << address << ":" << port << " "
                          << message.toString();
    // The QR bit decides the route: responses feed browsing and queries feed publishing.
    if (message.isResponse())
        onResponse(message);
    else
        onQuery(message);
}

// A query for our type is answered at once and restarts the whole series from its shortest gap. A
// service enumeration query gets a single answer and leaves the schedule alone.
void MdnsManagerGeneric::onQuery(const Message& message)
{
    LOCAL_MDNS_LOG(trace) << "MdnsManager::onResponseReceived";
    // Checks the header's count and the vector's size, so a count larger than what is stored
    // cannot index past the end. The loops over answers and additionals do the same.
    for (std::size_t i = 0; i < message.questionCount && i < message.questions.size(); ++i) {
        const Question& q = message.questions[i];
        if (q.type == kTypePTR && namesEqual(q.name, fServiceType)) {
            LOCAL_MDNS_LOG(trace) << "MdnsManager::receivedVrnQuery";
            if (fMode == kModePublishing) {
                resetSchedule();
                sendResponse();
            }
        } else if (q.type == kTypePTR && namesEqual(q.name, fServiceEnumeration)) {
            LOCAL_MDNS_LOG(trace) << "MdnsManager::receivedServiceTypeQuery";
            if (fMode == kModePublishing)
                sendServiceType();
        }
    }
}

// DNS-SD service-type enumeration (RFC 6763, section 9): browsers that list
// every type on the link learn ours while a game is published.
void MdnsManagerGeneric::sendServiceType()
{
    if (!fSend) {
        LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendServiceType - no sending socket";
        return;
    }
    fSend->sendMessage(fServiceTypeAnswer, [](const std::error_code& ec) {
        if (ec)
            LOCAL_MDNS_LOG(error) << "MdnsManagerGeneric::sendServiceType " << ec.message();
        else
            LOCAL_MDNS_LOG(info) << "MdnsManagerGeneric::sendServiceType OK";
    });
}

void MdnsManagerGeneric::onResponse(const Message& message)
{
    LOCAL_MDNS_LOG(trace) << "MdnsManager::onResponseReceived";
    for (std::size_t i = 0; i < message.answerCount && i < message.answers.size(); ++i) {
        const ResourceRecord& rr = message.answers[i];
        if (rr.type == kTypePTR && namesEqual(rr.name, fServiceType)) {
            // The added and removed callbacks run inside this call, so a std::exception thrown by
            // one of them is also caught and logged here.
            try {
                receivedVrnResponse(message);
            } catch (const std::exception& e) {
                // Labels this model cannot hold (or names it cannot build) are skipped.
                LOCAL_MDNS_LOG(error) << "MdnsManager::receivedVrnResponse - " << e.what();
            }
        }
    }
}

// Takes the first PTR for our service type and resolves it within this one message: PTR to
// instance, SRV to host and port, then A and TXT. Nothing is remembered from earlier packets
// except the expiry time.
void MdnsManagerGeneric::receivedVrnResponse(const Message& message)
{
    LOCAL_MDNS_LOG(trace) << "MdnsManager::receivedVrnResponse";
    const ResourceRecord* ptr = nullptr;
    for (std::size_t i = 0; i < message.answerCount && i < message.answers.size(); ++i) {
        const ResourceRecord& rr = message.answers[i];
        if (rr.type == kTypePTR && namesEqual(rr.name, fServiceType)) {
            ptr = &rr;
            break;
        }
    }
    if (!ptr)
        return;
    const std::string label = firstLabel(ptr->ptrTarget);
    // A goodbye. The label leaves the table before the callback, so the expiry timer does not
    // report it a second time.
    if (ptr->ttl == 0) {
        LOCAL_MDNS_LOG(debug) << "MdnsManager::receivedVrnResponse REMOVED: " << label;
        noteGone(label);
        if (fOnRemoved)
            fOnRemoved(MdnsRemovedInfo{label});
        return;
    }

    MdnsAddedInfo info;
    info.name = label;
    const Name instance = makeName({label, "_" + fName, "_tcp", "local"});
    // Visits the answers and then the additionals, as a sender may put SRV, TXT and A in either
    // section. Returning true from the visitor ends the walk, and false goes on.
    auto records = [&message](auto&& visit) {
        for (std::size_t i = 0; i < message.answerCount && i < message.answers.size(); ++i)
            if (visit(message.answers[i]))
                return;
        for (std::size_t i = 0; i < message.additionalCount && i < message.additionals.size(); ++i)
            if (visit(message.additionals[i]))
                return;
    };
    const ResourceRecord* srv = nullptr;
    records([&](const ResourceRecord& rr) {
        if (rr.type == kTypeSRV && namesEqual(rr.name, instance)) {
            srv = &rr;
            return true;
        }
        return false;
    });
    // Without an SRV record the service is still reported, but with no addresses or TXT pairs, as
    // these are gathered inside this branch.
    if (srv) {
        info.port = srv->port;
        // A second pass is needed because an A record can come before the SRV that names its host.
        records([&](const ResourceRecord& rr) {
            if (rr.type == kTypeA && namesEqual(rr.name, srv->srvTarget))
                info.addresses.push_back(asio::ip::address_v4(rr.address));
            return false;
        });
        TxtPairs pairs;
        records([&](const ResourceRecord& rr) {
            if (rr.type == kTypeTXT && namesEqual(rr.name, instance)) {
                for (const auto& s : rr.strings) {
                    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". A string
                    // without '=' is skipped.
                    auto eq = s.find('=');
                    if (eq == std::string::npos)
                        continue;
                    std::string key = s.substr(0, eq);
                    std::string value = s.substr(eq + 1);
                    if (key == "_d")
                        info.displayName = value;
                    else
                        pairs.emplace_back(std::move(key), std::move(value));
                }
            }
            return false;
        });
        info.txt = std::move(pairs);
    }
    LOCAL_MDNS_LOG(debug) << "MdnsManager::receivedVrnResponse ADDED: " << label;
    noteAlive(label, ptr->ttl);
    deliverAdded(std::move(info));
}

void MdnsManagerGeneric::deliverAdded(MdnsAddedInfo&& info)
{
    if (!fOnAdded)
        return;
    // Read anew for each delivery, so interfaces that came up since browsing began are counted.
    const auto networks = _localNetworks();
    std::vector<asio::ip::address_v4> kept;
    for (const auto& a : info.addresses) {
        if (std::find(kept.begin(), kept.end(), a) != kept.end())
            continue;
        for (const auto& net : networks) {
            if (net.contains(a)) {
                kept.push_back(a);
                break;
            }
        }
    }
    info.addresses = std::move(kept);
    fOnAdded(info);
}

// Adds the service or pushes its deadline back. The lower-case key merges spellings of one label,
// while the stored label keeps the latest spelling for the removal callback. A TTL of 4500 lasts
// 4500 time units from now.
void MdnsManagerGeneric::noteAlive(const std::string& label, uint32_t ttl)
{
    fAlive[lower(label)] = {label, std::chrono::steady_clock::now() + units(1) * static_cast<int64_t>(ttl)};
    armExpiry();
}

void MdnsManagerGeneric::noteGone(const std::string& label) { fAlive.erase(lower(label)); }

// One timer serves the whole table, set to the earliest deadline. Call it after adding or
// refreshing an entry, since that can move the earliest deadline.
void MdnsManagerGeneric::armExpiry()
{
    if (fAlive.empty())
        return;
    auto earliest = std::chrono::steady_clock::time_point::max();
    for (const auto& kv : fAlive)
        earliest = std::min(earliest, kv.second.second);
    // Setting a new time cancels the previous wait, whose handler then gets an error and returns.
    // An erased entry may leave the timer set too early, which is harmless: onExpiry finds nothing
    // due and arms it again.
    fExpiryTimer.expires_at(earliest);
    std::weak_ptr<MdnsManager> weak = shared_from_this();
    fExpiryTimer.async_wait([weak](const std::error_code& ec) {
        if (ec)
            return;
        if (auto base = weak.lock())
            static_cast<MdnsManagerGeneric*>(base.get())->onExpiry();
    });
}

void MdnsManagerGeneric::onExpiry()
{
    // A host whose pointer record outlived its TTL without a refresh is gone,
    // even though its goodbye never arrived.
    const auto now = std::chrono::steady_clock::now();
    // Collects the labels first and calls back after the loop, so the callbacks run while no
    // iterator into fAlive is in use.
    std::vector<std::string> expired;
    for (auto it = fAlive.begin(); it != fAlive.end();) {
        if (it->second.second <= now) {
            expired.push_back(it->second.first);
            it = fAlive.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& label : expired) {
        LOCAL_MDNS_LOG(debug) << "MdnsManager::receivedVrnResponse EXPIRED: " << label;
        if (fOnRemoved)
            fOnRemoved(MdnsRemovedInfo{label});
    }
    // Arms the timer for the entries that remain; with an empty table this does nothing until
    // noteAlive adds one.
    armExpiry();
}

} // namespace mdns

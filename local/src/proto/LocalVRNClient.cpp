/*
 * Plays the client's part in a locally hosted game: it browses for hosts, joins one by uuid,
 * exchanges protobuf messages with it and passes the results to listeners. Public calls mostly
 * queue their work on the io_context through _dispatch or _post, while the seat key has a mutex
 * and the colour index is set directly. Browsing fills fServers, connect looks the host up there,
 * a hello is sent, and the welcome that answers it supplies the setup and state. Transport, name,
 * uuid and listeners have to be set before joining, because the hello and the handlers read them
 * as they stand at that moment.
 */
#include "vrnlocal/LocalVRNClient.h"

#include "vrnlocal/LocalError.h"
#include "VRN/PeerName.h"

#include <localGame.pb.h>

#include <boost/algorithm/hex.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>

namespace VRN {

namespace pbl = com::vornhale::local;

#define LOCALCLIENT_LOG(lvl) BOOST_LOG_TRIVIAL(lvl) << "LocalGame LocalVRNClientImpl::"

namespace {
LocalVRNClient::Bytes toBytes(const std::string& s) { return LocalVRNClient::Bytes(s.begin(), s.end()); }

constexpr std::chrono::milliseconds kWelcomeTimeout{5000};
// Kept as a plain count of milliseconds in an atomic, so it can be replaced while another thread
// reads it. It is shared by all clients in the process.
std::atomic<std::chrono::milliseconds::rep> welcomeTimeoutMs{kWelcomeTimeout.count()};
} // namespace

LocalVRNClientImpl::LocalVRNClientImpl(asio::io_context& io) : fIo(io), fRetryTimer(io), fWelcomeTimer(io) {}

std::chrono::milliseconds LocalVRNClientImpl::welcomeTimeout()
{
    return std::chrono::milliseconds(welcomeTimeoutMs.load());
}

void LocalVRNClientImpl::setWelcomeTimeoutForTesting(std::chrono::milliseconds timeout)
{
    welcomeTimeoutMs = timeout.count();
}

// Drops queued reactions and the callbacks waiting for a reaction or for the state. The connection
// and fWelcomed stay as they are. Being posted, it takes effect after the caller returns.
void LocalVRNClientImpl::forgetGame()
{
    _post([](LocalVRNClientImpl& self) {
        self.fPendingReactions.clear();
        self.fReactionCallback = nullptr;
        self.fPendingStateCallback = nullptr;
    });
}

// The object has to belong to a shared_ptr from the start, because _dispatch and _post call
// shared_from_this.
std::shared_ptr<LocalVRNClientImpl> LocalVRNClientImpl::create(asio::io_context& io)
{
    return std::shared_ptr<LocalVRNClientImpl>(new LocalVRNClientImpl(io));
}

// Runs the work at once when the caller is already inside a handler of fIo, and queues it
// otherwise. Code that relies on the caller having returned first must use _post.
template <typename F>
void LocalVRNClientImpl::_dispatch(F&& work)
{
    // Queued work does not keep the client alive: if it is gone by then, the work is skipped.
    std::weak_ptr<LocalVRNClient> weak = shared_from_this();
    asio::dispatch(fIo, [weak, work = std::forward<F>(work)]() mutable {
        if (auto base = weak.lock())
            work(static_cast<LocalVRNClientImpl&>(*base));
    });
}

// Never runs the work inside the call, even from a handler of fIo. Reactions, state requests and
// forgetGame all come this way, which keeps them in one queue relative to each other.
template <typename F>
void LocalVRNClientImpl::_post(F&& work)
{
    std::weak_ptr<LocalVRNClient> weak = shared_from_this();
    asio::post(fIo, [weak, work = std::forward<F>(work)]() mutable {
        if (auto base = weak.lock())
            work(static_cast<LocalVRNClientImpl&>(*base));
    });
}

// ---------------------------------------------------------------- settings

void LocalVRNClientImpl::setLocalClient(std::shared_ptr<LocalClient> client)
{
    _dispatch([client](LocalVRNClientImpl& self) {
        // The list holds peer IDs found by the former transport, and _connect would hand them to
        // the new one.
        self.fServers.clear();
        self.fTransport = client;
    });
}

void LocalVRNClientImpl::setServiceName(const std::string& name)
{
    _dispatch([name](LocalVRNClientImpl& self) { self.fServiceName = name; });
}

void LocalVRNClientImpl::setMyName(const std::string& name)
{
    _dispatch([name](LocalVRNClientImpl& self) { self.fMyName = name; });
}

void LocalVRNClientImpl::setMyUuid(const std::string& uuid)
{
    _dispatch([uuid](LocalVRNClientImpl& self) { self.fMyUuid = uuid; });
}

// Written without going through fIo. The host may overrule the value later, in
// _onConnectedPlayers.
void LocalVRNClientImpl::setMyColorIndex(int32_t index) { fMyColorIndex = index; }

void LocalVRNClientImpl::setVariantVersions(const std::vector<std::string>& versions)
{
    _dispatch([versions](LocalVRNClientImpl& self) { self.fVariantVersions = versions; });
}

void LocalVRNClientImpl::setMyPicture(const PlayerPicture& picture)
{
    _dispatch([picture](LocalVRNClientImpl& self) { self.fMyPicture = picture; });
}

// Only one key is remembered, together with the host it belongs to, so storing a key for another
// host replaces it. The mutex lets this be called off the io_context.
void LocalVRNClientImpl::setSeatKey(const std::string& serverUuid, const std::string& key)
{
    std::lock_guard<std::mutex> lock(fSeatKeyMutex);
    fSeatKeyServer = serverUuid;
    fSeatKey = key;
}

// With a key stored for host A, asking for A returns it and asking for B returns an empty string,
// so one host's key is not sent to another.
std::string LocalVRNClientImpl::getSeatKey(const std::string& serverUuid) const
{
    std::lock_guard<std::mutex> lock(fSeatKeyMutex);
    return serverUuid == fSeatKeyServer ? fSeatKey : std::string();
}

void LocalVRNClientImpl::setAvailableServersChangeListener(const ServersListener& listener)
{
    _dispatch([listener](LocalVRNClientImpl& self) { self.fAvailableServersChangeListener = listener; });
}

void LocalVRNClientImpl::setConnectedPlayersListener(const PlayersListener& listener)
{
    _dispatch([listener](LocalVRNClientImpl& self) { self.fConnectedPlayersListener = listener; });
}

void LocalVRNClientImpl::setDisconnectionListener(const ErrorCallback& listener)
{
    _dispatch([listener](LocalVRNClientImpl& self) { self.fDisconnectionListener = listener; });
}

void LocalVRNClientImpl::setOutgameMessagesListener(const OutgameMessagesListener& listener)
{
    _dispatch([listener](LocalVRNClientImpl& self) { self.fOutgameMessagesListener = listener; });
}

// The callback serves for one game start: _onGameStarted clears it before calling it, so it must
// be set again for the next game.
void LocalVRNClientImpl::setGameStartedListener(const SetupCallback& callback)
{
    _post([callback](LocalVRNClientImpl& self) { self.fGameStartedCallback = callback; });
}

void LocalVRNClientImpl::setGameUpdatedListener(const UpdatedListener& listener)
{
    _dispatch([listener](LocalVRNClientImpl& self) { self.fGameUpdatedListener = listener; });
}

void LocalVRNClientImpl::setGameStateListener(const BytesCallback& callback)
{
    _dispatch([callback](LocalVRNClientImpl& self) { self.fGameStateCallback = callback; });
}

void LocalVRNClientImpl::setNewerProtocolListener(const std::function<void()>& listener)
{
    _dispatch([listener](LocalVRNClientImpl& self) { self.fNewerProtocolCallback = listener; });
}

// ---------------------------------------------------------------- browsing

void LocalVRNClientImpl::startBrowsing()
{
    LOCALCLIENT_LOG(debug) << "startBrowsing";
    _dispatch([](LocalVRNClientImpl& self) {
        // Hosts from an earlier browse must not be matched by connect. The list stays empty until
        // the transport reports again, and without a transport nothing more happens.
        self.fServers.clear();
        if (!self.fTransport)
            return;
        std::weak_ptr<LocalVRNClient> weak = self.shared_from_this();
        self.fTransport->setAvailableChangeListener(
            [weak](const std::vector<LocalClient::ServerInfo>& servers, const std::error_code& ec) {
                BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalClientImpl::fAvailableChangeListener";
                if (auto base = weak.lock())
                    static_cast<LocalVRNClientImpl&>(*base)._serversUpdated(servers, ec);
            });
        self.fTransport->startBrowsing();
    });
}

// Reads the advertised status and turns a missing, unreadable or unknown one into 0. For example
// "2" gives 2, while "7" and "abc" give 0.
int32_t LocalVRNClientImpl::getGameStatus(const std::map<std::string, std::string>& records)
{
    auto it = records.find("gameStatus");
    if (it == records.end())
        return 0;
    int32_t status = 0;
    try {
        // stoi throws out_of_range for a number too big for int and invalid_argument when no
        // digits lead the text. Both are caught here because the record comes from another device.
        status = std::stoi(it->second);
    } catch (const std::out_of_range&) {
        BOOST_LOG_TRIVIAL(error) << "getGameStatus: couldn't parse " << it->second << ": stoi argument out of range";
        return 0;
    } catch (const std::exception&) {
        BOOST_LOG_TRIVIAL(error) << "getGameStatus: couldn't parse " << it->second << ": invalid stoi argument";
        return 0;
    }
    return status >= 1 && status <= 3 ? status : 0;
}

void LocalVRNClientImpl::_serversUpdated(const std::vector<LocalClient::ServerInfo>& servers, const std::error_code& ec)
{
    // On an error the listener gets an empty list, but fServers keeps the last good one, so
    // connect can still find a host in it.
    if (ec) {
        LOCALCLIENT_LOG(debug) << "_serversUpdated error = " << ec.message();
        if (fAvailableServersChangeListener)
            fAvailableServersChangeListener({}, ec);
        return;
    }
    LOCALCLIENT_LOG(debug) << "_serversUpdated without error";
    // The whole list is stored, before the filter below, so connect can reach a host that the
    // listener is not shown.
    fServers = servers;
    if (!fAvailableServersChangeListener)
        return;
    std::vector<AdvertizedInfo> kept;
    for (const auto& s : servers) {
        AdvertizedInfo info;
        info.name = s.peerID ? sanitizePeerName(s.peerID->getDisplayName()) : std::string();
        auto find = [&s](const char* key) -> const std::string* {
            auto it = s.discoveryInfo.find(key);
            return it == s.discoveryInfo.end() ? nullptr : &it->second;
        };
        if (auto v = find("uuid"))
            info.uuid = *v;
        if (auto v = find("opaque")) {
            try {
                // Two hex digits make one byte, so "0aff" gives 10 and 255. An odd length or any
                // other character throws, which leaves this host out of the list shown.
                boost::algorithm::unhex(v->begin(), v->end(), std::back_inserter(info.opaque));
            } catch (const std::exception&) {
                // One host's bad record must not hide the others.
                LOCALCLIENT_LOG(error) << "_serversUpdated malformed opaque summary of " << info.name << ": ignored";
                continue;
            }
        }
        info.compatible = s.compatible;
        if (auto v = find("version"))
            info.version = *v;
        // A plain substring search for this player's uuid in the record. An empty fMyUuid would be
        // found in any text, so the uuid must be set before browsing.
        if (auto v = find("expectedPlayers"))
            info.expected = v->find(fMyUuid) != std::string::npos;
        info.status = getGameStatus(s.discoveryInfo);
        // Hosts with status 1 are shown to everybody. With another status, such as 2 or the
        // fallback 0, a host is shown only to a player it expects.
        if (info.status == 1 || info.expected)
            kept.push_back(std::move(info));
    }
    fAvailableServersChangeListener(kept, std::error_code());
}

// ---------------------------------------------------------------- joining

void LocalVRNClientImpl::connect(const std::string& serverUuid, const ErrorCallback& completion)
{
    BOOST_LOG_TRIVIAL(info) << "LocalGame LocalVRNClientImpl::connect iServerUid = " << serverUuid;
    // Keeps trying while the host is not listed: the attempt is repeated every second, without
    // limit, until it appears or disconnect cancels the timer. The completion is called only for
    // other errors, and success is just logged here.
    _dispatch([serverUuid, completion](LocalVRNClientImpl& self) {
        std::weak_ptr<LocalVRNClient> weak = self.shared_from_this();
        self._connect(serverUuid, [weak, serverUuid, completion](const std::error_code& ec) {
            auto base = weak.lock();
            if (!base)
                return;
            auto& me = static_cast<LocalVRNClientImpl&>(*base);
            if (ec == make_local_error_code(kLocalNoMatchingServerUuid)) {
                // Listed since it was asked (the host's own player: its list comes
                // a moment after the browse): at once, before any quick joiner.
                if (me.fTransport && me._listed(serverUuid)) {
                    me.connect(serverUuid, completion);
                    return;
                }
                // Setting a new expiry cancels a wait still pending, so there is at most one
                // retry. An older connect then ends in the operation_aborted branch below without
                // calling its completion.
                me.fRetryTimer.expires_after(std::chrono::seconds(1));
                me.fRetryTimer.async_wait([weak, serverUuid, completion](const std::error_code& wait) {
                    if (wait == asio::error::operation_aborted) {
                        BOOST_LOG_TRIVIAL(info) << "LocalGame LocalVRNClientImpl::_connect[completion] cancelled";
                        return;
                    }
                    if (auto again = weak.lock())
                        again->connect(serverUuid, completion);
                });
            } else if (!ec) {
                BOOST_LOG_TRIVIAL(info) << "LocalGame LocalVRNClientImpl::_connect[completion] OK";
            } else {
                BOOST_LOG_TRIVIAL(error) << "LocalGame LocalVRNClientImpl::_connect[completion] error = "
                                         << ec.message();
                if (completion)
                    completion(ec);
            }
        });
    });
}

bool LocalVRNClientImpl::_listed(const std::string& uuid) const
{
    return std::any_of(fServers.begin(), fServers.end(), [&](const LocalClient::ServerInfo& s) {
        auto it = s.discoveryInfo.find("uuid");
        return it != s.discoveryInfo.end() && it->second == uuid;
    });
}

// Starts one attempt. Clearing fWelcomed makes getOpaqueState wait for the new host's welcome, and
// fServerUuid decides which seat key the hello will carry.
void LocalVRNClientImpl::_connect(const std::string& uuid, const ErrorCallback& completion)
{
    LOCALCLIENT_LOG(debug) << "_connect";
    fWelcomed = false;
    fServerUuid = uuid;
    const LocalClient::ServerInfo* match = nullptr;
    for (const auto& s : fServers) {
        // There is no break after a match, so if two entries share a uuid the later one is used.
        auto it = s.discoveryInfo.find("uuid");
        if (it != s.discoveryInfo.end() && it->second == uuid)
            match = &s;
    }
    if (!match || !fTransport) {
        // Posted rather than called, so that list updates already queued can run before connect
        // looks at fServers again.
        _post([completion](LocalVRNClientImpl&) { completion(make_local_error_code(kLocalNoMatchingServerUuid)); });
        return;
    }
    std::weak_ptr<LocalVRNClient> weak = shared_from_this();
    // Installed before connecting, so a drop during the join is noticed too.
    fTransport->setDisconnectedListener([weak]() {
        auto base = weak.lock();
        if (!base)
            return;
        auto& self = static_cast<LocalVRNClientImpl&>(*base);
        if (self.fDisconnectionListener) {
            // Emptied before the listener runs. An empty list is also what lets
            // _onConnectedPlayers size it afresh for the next host.
            self.fPlayers.clear();
            self.fDisconnectionListener(make_local_error_code(kLocalClientDisconnected));
        }
    });
    fTransport->connectToServer(match->peerID, [weak, completion](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalClientImpl::connectToServer[completion]";
        auto base = weak.lock();
        if (!base)
            return;
        if (ec) {
            BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalClientImpl::connectToServer[completion] error = "
                                     << ec.message();
            completion(ec);
            return;
        }
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalClientImpl::connectToServer[completion] without error";
        static_cast<LocalVRNClientImpl&>(*base)._onConnect(completion);
    });
}

// Success here means only that the connection is up and the hello has been sent. Whether the
// player gets in is decided by the welcome, or by the timer armed here.
void LocalVRNClientImpl::_onConnect(const ErrorCallback& completion)
{
    LOCALCLIENT_LOG(debug) << "_onConnect";
    fTransport->stopBrowsing();
    _sendHello();
    _receiveNext();
    _armWelcomeTimer();
    completion(std::error_code());
}

// A peer that takes the connection but never answers the hello would
// otherwise keep the player waiting for good.
void LocalVRNClientImpl::_armWelcomeTimer()
{
    fWelcomeTimer.expires_after(welcomeTimeout());
    std::weak_ptr<LocalVRNClient> weak = shared_from_this();
    fWelcomeTimer.async_wait([weak](const std::error_code& ec) {
        auto base = weak.lock();
        // A cancelled wait arrives with an error: _onWelcome and disconnect both cancel this
        // timer.
        if (ec || !base)
            return;
        static_cast<LocalVRNClientImpl&>(*base)._onWelcomeTimeout();
    });
}

void LocalVRNClientImpl::_onWelcomeTimeout()
{
    // Cancelling cannot recall a handler that was already queued as expired, so the flag is
    // checked as well.
    if (fWelcomed)
        return;
    LOCALCLIENT_LOG(warning) << "_onWelcomeTimeout: no welcome from the host " << fServerUuid << " within "
                             << welcomeTimeout().count() << " ms, leaving it";
    // Reported once: the disconnection that follows is this same failure.
    auto listener = std::move(fDisconnectionListener);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly before
    // the transport disconnects.
    fDisconnectionListener = nullptr;
    fPlayers.clear();
    if (fTransport)
        fTransport->disconnect();
    // Called last, from the local copy, once the client has finished leaving, so the listener may
    // start a new attempt.
    if (listener)
        listener(make_local_error_code(kLocalTimedOut));
}

// Without a transport the message is dropped silently.
void LocalVRNClientImpl::_send(const std::string& bytes)
{
    if (fTransport)
        fTransport->sendDataToServer(toBytes(bytes));
}

// Takes a snapshot of the settings. A name or version list changed afterwards does not reach this
// host until the next join.
void LocalVRNClientImpl::_sendHello()
{
    LOCALCLIENT_LOG(debug) << "_sendHello";
    pbl::LocalQuery query;
    auto* hello = query.mutable_hello();
    hello->set_my_name(fMyName);
    hello->set_uuid(fMyUuid);
    hello->set_my_color_index(fMyColorIndex.load());
    // _onWelcome holds the host to the same number and leaves one that states a different version.
    hello->set_vrn_proto_version(1);
    for (const auto& v : fVariantVersions)
        hello->add_variant_versions(v);
    // Set even when empty: it tells the host that this player keeps a key.
    hello->set_seat_key(getSeatKey(fServerUuid));
    _send(query.SerializeAsString());
}

void LocalVRNClientImpl::disconnect()
{
    LOCALCLIENT_LOG(debug) << "disconnect";
    _dispatch([](LocalVRNClientImpl& self) {
        // Ends the retry loop of connect, which would otherwise go on to join the host after the
        // player has left.
        self.fRetryTimer.cancel();
        self.fWelcomeTimer.cancel();
        if (self.fTransport)
            self.fTransport->disconnect();
        self.fPlayers.clear();
    });
}

// ---------------------------------------------------------------- receiving

void LocalVRNClientImpl::_receiveNext()
{
    LOCALCLIENT_LOG(debug) << "_receiveNext";
    if (!fTransport)
        return;
    std::weak_ptr<LocalVRNClient> weak = shared_from_this();
    fTransport->setReceiveFromServerListener([weak](const Bytes& bytes) {
        auto base = weak.lock();
        if (!base)
            return;
        auto& self = static_cast<LocalVRNClientImpl&>(*base);
        // The message is handled completely before the listener is registered again, on whichever
        // transport fTransport holds by then.
        self._onReceive(bytes);
        self._receiveNext();
    });
}

void LocalVRNClientImpl::_onReceive(const Bytes& bytes)
{
    LOCALCLIENT_LOG(debug) << "_onReceive";
    pbl::LocalResponse response;
    response.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    // One message leads to one action: the first field found in this order wins, and a message
    // with none of them is ignored.
    if (response.has_welcome())
        _onWelcome(response.welcome());
    else if (response.has_game_updated())
        _onGameUpdated(response.game_updated());
    else if (response.has_game_started())
        _onGameStarted();
    else if (response.has_outgame_messages())
        _onOutgameMessagesReceived(response.outgame_messages());
    else if (response.has_connected_players())
        _onConnectedPlayers(response.connected_players());
    else if (response.has_action())
        _onGameReaction(response.action());
    else if (response.has_kick_out())
        _onKickOut();
    else if (response.has_game_state()) {
        // Stored even when no callback is set. It is separate from fOpaqueState, which comes from
        // the welcome.
        fLastGameState = toBytes(response.game_state());
        if (fGameStateCallback)
            fGameStateCallback(fLastGameState);
    }
}

void LocalVRNClientImpl::_onWelcome(const pbl::WelcomeEvent& welcome)
{
    LOCALCLIENT_LOG(debug) << "_onWelcome";
    // The host has answered, even if it refuses, so the timeout must no longer fire.
    fWelcomeTimer.cancel();
    // Fields left out become empty bytes, so nothing of a former host's setup remains.
    fOpaqueOptions = welcome.has_options() ? toBytes(welcome.options()) : Bytes();
    fOpaqueSummary = welcome.has_summary() ? toBytes(welcome.summary()) : Bytes();
    fServerColorIndex = welcome.server_color_index();
    fOpaqueState = toBytes(welcome.state());
    const bool resuming = welcome.has_is_resuming() && welcome.is_resuming();
    // A refusal does not replace the key already held. The key is filed under this host's uuid,
    // and the next hello to the same host presents it.
    if (welcome.has_seat_key() && !welcome.has_error())
        setSeatKey(fServerUuid, welcome.seat_key());
    if (welcome.has_vrn_proto_version()) {
        // Example: 2 calls the newer-protocol callback and leaves the host, 0 leaves without that
        // call, and 1 carries on. A welcome that states no version skips the check.
        if (welcome.vrn_proto_version() > 1 && fNewerProtocolCallback)
            fNewerProtocolCallback();
        if (welcome.vrn_proto_version() != 1) {
            LOCALCLIENT_LOG(warning) << "_onWelcome: the host speaks protocol version " << welcome.vrn_proto_version()
                                     << ", leaving it";
            fPlayers.clear();
            // Dropped before disconnecting, so that leaving over the version is not also reported
            // as a lost connection.
            fDisconnectionListener = nullptr;
            if (fTransport)
                fTransport->disconnect();
        }
    }
    if (welcome.has_error()) {
        LOCALCLIENT_LOG(warning) << "_onWelcome: refused by the host " << fServerUuid << " ("
                                 << pbl::WelcomeEvent::Error_Name(welcome.error()) << ")";
        if (welcome.error() == pbl::WelcomeEvent::UNKNOW) {
            if (fDisconnectionListener) {
                fPlayers.clear();
                fDisconnectionListener(make_local_error_code(kLocalUnknown));
            }
            if (fTransport)
                fTransport->disconnect();
        } else if (welcome.error() == pbl::WelcomeEvent::NO_MORE_SEAT) {
            if (fDisconnectionListener) {
                fPlayers.clear();
                // The copy keeps the callable alive while it runs, even if it replaces the member.
                // The member is then emptied before the transport disconnects, so the player hears
                // of the refusal once.
                auto listener = fDisconnectionListener;
                listener(make_local_error_code(kLocalNoMoreAvailableSeat));
                fDisconnectionListener = nullptr;
            }
            if (fTransport)
                fTransport->disconnect();
        }
    }
    // Answers a getOpaqueState call made before the welcome, once, with the state that has just
    // arrived.
    if (fPendingStateCallback) {
        auto callback = std::move(fPendingStateCallback);
        fPendingStateCallback = nullptr;
        callback(fOpaqueState);
    }
    // From here on getOpaqueState answers without waiting, and an expired welcome timer does
    // nothing.
    fWelcomed = true;
    // The welcome doubles as the first setup update. It is the only place where the resuming flag
    // can be true, as _onGameUpdated passes false.
    if (fGameUpdatedListener)
        fGameUpdatedListener(CommitedSetup{fOpaqueOptions, fOpaqueSummary}, resuming);
}

void LocalVRNClientImpl::_onKickOut()
{
    LOCALCLIENT_LOG(warning) << "_onKickOut: the host " << fServerUuid << " took this player's seat away";
    if (fDisconnectionListener) {
        fPlayers.clear();
        fDisconnectionListener(make_local_error_code(kLocalKickedOut));
    }
    if (fTransport)
        fTransport->disconnect();
}

// The first event fixes the number of seats: 4 gives 4 entries, 1000 gives 64, and 0 or less
// leaves the list empty. Later events refill the same entries until fPlayers is cleared, and seat
// indexes outside it are ignored.
void LocalVRNClientImpl::_onConnectedPlayers(const pbl::ConnectedPlayersEvent& event)
{
    LOCALCLIENT_LOG(debug) << "_onConnectedPlayers";
    // Sized by the host's seat count, which has no reason to be large.
    if (fPlayers.empty() && event.nbr_seats() > 0)
        fPlayers.resize(static_cast<std::size_t>(std::min<int32_t>(event.nbr_seats(), 64)));
    for (std::size_t i = 0; i < fPlayers.size(); ++i) {
        const pbl::ConnectedPlayersEvent::ConnectedPlayer* found = nullptr;
        // Players may come in any order, so each seat is looked up by its index. If an index
        // occurs twice, the first player listed gets the seat.
        for (const auto& p : event.connected_player()) {
            if (p.seat_index() == static_cast<int32_t>(i)) {
                found = &p;
                break;
            }
        }
        PlayerInfo& entry = fPlayers[i];
        if (!found) {
            // Nobody holds this seat in the event, so the former occupant's details are wiped.
            entry = PlayerInfo();
            continue;
        }
        entry.uuid = found->uuid();
        entry.name = sanitizePeerName(found->name());
        entry.botType = found->bot_type();
        entry.connected = found->connected();
        entry.master = found->is_master();
        entry.taken = true;
        // Colour and picture are overwritten only when the event carries them. Otherwise the entry
        // keeps what an earlier event set.
        if (found->has_color_index()) {
            entry.colorIndex = found->color_index();
            // The colour the host assigns replaces the one this player chose, and the next hello
            // will send it.
            if (found->uuid() == fMyUuid)
                fMyColorIndex = found->color_index();
        }
        if (found->has_picture_data()) {
            entry.picture.data = found->picture_data();
            entry.picture.length = found->picture_length();
            entry.picture.format = found->picture_format();
            entry.picture.width = found->picture_width();
            entry.picture.height = found->picture_height();
        }
        // The player's own picture comes from the local copy. This must follow the block above to
        // override what the host sent.
        if (found->uuid() == fMyUuid)
            entry.picture = fMyPicture;
        entry.variantVersions.assign(found->variant_versions().begin(), found->variant_versions().end());
    }
    if (fConnectedPlayersListener)
        fConnectedPlayersListener(fPlayers, static_cast<int16_t>(event.modified_seat()));
}

// Hands over the setup stored by the latest welcome or update, as the start message itself carries
// none. The callback is taken out of the member first, so a repeated start message does not call
// it again.
void LocalVRNClientImpl::_onGameStarted()
{
    LOCALCLIENT_LOG(debug) << "_onGameStarted";
    if (fGameStartedCallback) {
        auto callback = std::move(fGameStartedCallback);
        fGameStartedCallback = nullptr;
        callback(CommitedSetup{fOpaqueOptions, fOpaqueSummary});
    }
}

void LocalVRNClientImpl::_onGameUpdated(const pbl::GameUpdatedEvent& event)
{
    LOCALCLIENT_LOG(debug) << "_onGameUpdated";
    // Replaces the stored setup entirely: a field missing from the event is emptied, not kept from
    // before.
    fOpaqueOptions = event.has_options() ? toBytes(event.options()) : Bytes();
    fOpaqueSummary = event.has_summary() ? toBytes(event.summary()) : Bytes();
    if (fGameUpdatedListener)
        fGameUpdatedListener(CommitedSetup{fOpaqueOptions, fOpaqueSummary}, false);
}

// The bytes are copied out of the message because the posted work runs after the message is gone.
// If no callback is registered by then, the reaction waits in fPendingReactions.
void LocalVRNClientImpl::_onGameReaction(const pbl::FromServerAction& action)
{
    LOCALCLIENT_LOG(debug) << "_onGameReaction";
    Bytes data = toBytes(action.data());
    const uint32_t index = action.action_index();
    _post([data = std::move(data), index](LocalVRNClientImpl& self) {
        // The callback stays registered after a call, so later reactions go straight to it until
        // it is replaced or forgetGame clears it.
        if (self.fReactionCallback)
            self.fReactionCallback(data, index);
        else
            self.fPendingReactions.emplace_back(data, index);
    });
}

// Values under the three keys that carry a player's name are sanitized before they are shown, and
// the others pass through unchanged. If a key is repeated, its last value counts.
void LocalVRNClientImpl::_onOutgameMessagesReceived(const pbl::OutgameMessagesEvent& event)
{
    LOCALCLIENT_LOG(debug) << "_onOutgameMessagesReceived";
    OutgameMessages map;
    for (const auto& m : event.outgame_message()) {
        const bool name = m.key() == LocalKeys::kPlayerName || m.key() == LocalKeys::kNewHumanPlayer ||
                          m.key() == LocalKeys::kNoMoreAvailableSeat;
        map[m.key()] = name ? sanitizePeerName(m.value()) : m.value();
    }
    if (fOutgameMessagesListener)
        fOutgameMessagesListener(map, std::string());
}

// ---------------------------------------------------------------- sending

void LocalVRNClientImpl::sendOpaqueData(const Bytes& data, uint32_t index)
{
    LOCALCLIENT_LOG(debug) << "sendOpaqueData";
    _dispatch([data, index](LocalVRNClientImpl& self) { self._sendGameEvent(data, index); });
}

void LocalVRNClientImpl::_sendGameEvent(const Bytes& data, uint32_t index)
{
    LOCALCLIENT_LOG(debug) << "_sendGameEvent";
    pbl::LocalQuery query;
    query.mutable_action()->set_data(std::string(data.begin(), data.end()));
    query.mutable_action()->set_action_index(index);
    _send(query.SerializeAsString());
}

// Serves the oldest queued reaction if there is one, and registers the callback only when the
// queue is empty. With two reactions waiting, the first two calls take one each and the third is
// registered, so a caller has to ask again after each queued one.
void LocalVRNClientImpl::receiveOpaqueData(const ReactionCallback& callback)
{
    LOCALCLIENT_LOG(debug) << "receiveOpaqueData";
    _post([callback](LocalVRNClientImpl& self) {
        if (!self.fPendingReactions.empty()) {
            auto reaction = std::move(self.fPendingReactions.front());
            // The reaction is removed even when the callback is empty, so such a call discards it.
            self.fPendingReactions.pop_front();
            if (callback)
                callback(reaction.first, reaction.second);
            return;
        }
        self.fReactionCallback = callback;
    });
}

// Gives the state received with the welcome, which later game updates do not refresh. Before the
// welcome only one request can wait, and a newer one replaces it.
void LocalVRNClientImpl::getOpaqueState(const BytesCallback& callback)
{
    LOCALCLIENT_LOG(debug) << "getOpaqueState";
    _post([callback](LocalVRNClientImpl& self) {
        if (self.fWelcomed) {
            self.fPendingStateCallback = nullptr;
            if (callback)
                callback(self.fOpaqueState);
        } else {
            self.fPendingStateCallback = callback;
        }
    });
}

void LocalVRNClientImpl::sendOutgameMessages(const OutgameMessages& messages)
{
    _dispatch([messages](LocalVRNClientImpl& self) { self._sendOutgameMessages(messages); });
}

// Adds this player's uuid to the messages, so it must have been set before anything is sent.
void LocalVRNClientImpl::_sendOutgameMessages(const OutgameMessages& messages)
{
    LOCALCLIENT_LOG(debug) << "sendOutgameMessages";
    pbl::LocalQuery query;
    auto* event = query.mutable_outgame_messages();
    event->set_uuid(fMyUuid);
    for (const auto& kv : messages) {
        auto* m = event->add_outgame_message();
        m->set_key(kv.first);
        m->set_value(kv.second);
    }
    _send(query.SerializeAsString());
    LOCALCLIENT_LOG(debug) << "sendOutgameMessages OUT";
}

// Travels as an ordinary out-of-game message with the number as decimal text, so 12 is sent as
// "12".
void LocalVRNClientImpl::sendTrophyUnlocked(int32_t trophy)
{
    sendOutgameMessages({{"TrophyUnlocked", std::to_string(trophy)}});
}

} // namespace VRN

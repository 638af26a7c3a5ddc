/*
 * Hosts a local game: it admits players to seats, keeps the seat list, and passes game actions and
 * lobby messages between the clients of a LocalServer transport. Public setters and commands queue
 * or run their work on the io_context, where the underscore methods change the shared seats,
 * colour pools and expected players. Incoming bytes go from _onReceive to _processServerEvent,
 * which picks the hello, action or outgame handler. Seat changes end in _sendConnectedPlayers,
 * which tells the clients. The transport, the seat count and the opaque data have to be set before
 * startLoopback and startServer, since the advertised records are built from them.
 */
#include "vrnlocal/LocalVRNServer.h"

#include "vrnlocal/LocalError.h"
#include "VRN/PeerName.h"

#include <localGame.pb.h>

#include <boost/algorithm/hex.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>
#include <random>

#include <sys/random.h>

namespace VRN {

namespace pbl = com::vornhale::local;

namespace {

// Decimal text as the standard integer conversion reads it.
bool parseInt(const std::string& text, int32_t& out)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "12abc" gives 12. Text without a number, or a value too large for an int, throws and gives
    // false, with out left as it was.
    try {
        out = std::stoi(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The buffer is sized from ByteSizeLong first, because SerializeToArray writes into memory it is
// given and does not grow it.
std::vector<uint8_t> serialize(const pbl::LocalResponse& response)
{
    std::vector<uint8_t> bytes(response.ByteSizeLong());
    response.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// Removes one occurrence at most, and does nothing when the value is absent, so callers need not
// check beforehand.
void eraseFirst(std::vector<int32_t>& list, int32_t value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

bool contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// 128 bits from the system's random source.
std::string newSeatKey()
{
    std::string key(16, '\0');
    // The key is raw bytes, zeros included, so its length must come from size() and never from a
    // terminator. A short or failed read falls through to random_device, which then fills the
    // whole key again, one draw per byte.
    if (getrandom(&key[0], key.size(), 0) == static_cast<ssize_t>(key.size()))
        return key;
    std::random_device device;
    for (char& c : key)
        c = static_cast<char>(device());
    return key;
}

// Compares in a time that does not tell how much of the key was right.
bool sameKey(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits are gathered over the full length instead of returning at the first mismatch.
    // One differing pair such as 0x41 and 0x43 leaves 0x02 in the result, and later equal bytes
    // cannot clear it.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

#define LOCALGAME_LOG(lvl) BOOST_LOG_TRIVIAL(lvl) << "LocalGame LocalVRNServerImpl::"

LocalVRNServerImpl::LocalVRNServerImpl(asio::io_context& io) : fIo(io) {}

// The object has to be owned by a shared_ptr from the start, because _dispatch, _post and the
// listener setup call shared_from_this.
std::shared_ptr<LocalVRNServerImpl> LocalVRNServerImpl::create(asio::io_context& io)
{
    return std::shared_ptr<LocalVRNServerImpl>(new LocalVRNServerImpl(io));
}

// Runs the work at once when the caller is already on the io_context, otherwise queues it. Only a
// weak pointer travels with the work, so a queued task does not keep the server alive and is
// dropped if the server is gone by then. The pointer is of the base type, hence the cast back.
template <typename F>
void LocalVRNServerImpl::_dispatch(F&& work)
{
    std::weak_ptr<LocalVRNServer> weak = shared_from_this();
    asio::dispatch(fIo, [weak, work = std::forward<F>(work)]() mutable {
        if (auto base = weak.lock())
            work(static_cast<LocalVRNServerImpl&>(*base));
    });
}

// Unlike _dispatch, this queues even when called from the io_context itself, so the work never
// runs inside the caller. Handlers can therefore ask for a change without having the seats altered
// under them.
template <typename F>
void LocalVRNServerImpl::_post(F&& work)
{
    std::weak_ptr<LocalVRNServer> weak = shared_from_this();
    asio::post(fIo, [weak, work = std::forward<F>(work)]() mutable {
        if (auto base = weak.lock())
            work(static_cast<LocalVRNServerImpl&>(*base));
    });
}

// Writes two upper-case digits per byte: the bytes 10 and 255 become "0AFF". That keeps binary
// data printable in the discovery records.
std::string LocalVRNServerImpl::toHex(const Bytes& bytes)
{
    std::string out;
    boost::algorithm::hex(bytes.begin(), bytes.end(), std::back_inserter(out));
    return out;
}

// Gives the peer of the host's own loopback player. It is null when no transport is set or when
// the transport is not a LocalServerImpl, so callers test it before comparing.
std::shared_ptr<LocalPeerID> LocalVRNServerImpl::_ownPeer() const
{
    auto impl = std::dynamic_pointer_cast<LocalServerImpl>(fLocalServer);
    return impl ? impl->peerID() : nullptr;
}

// Maps a sender to its seat index, or -1 for a null peer or one without a connected seat. This is
// the check by which handlers decide whether a sender takes part, so a seat waiting for its
// player's return does not count.
int LocalVRNServerImpl::_seatOf(const std::shared_ptr<LocalPeerID>& peer) const
{
    if (!peer)
        return -1;
    for (std::size_t i = 0; i < fSeats.size(); ++i) {
        const Seat& s = fSeats[i];
        if (s.taken && s.connected && s.peer && s.peer->isEqual(peer))
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- configuration

void LocalVRNServerImpl::setLocalServer(std::shared_ptr<LocalServer> server)
{
    _post([server](LocalVRNServerImpl& self) { self.fLocalServer = server; });
}

void LocalVRNServerImpl::setOpaqueOptions(Bytes options)
{
    LOCALGAME_LOG(debug) << "setOpaqueOptions";
    _dispatch([options = std::move(options)](LocalVRNServerImpl& self) { self.fOpaqueOptions = options; });
}

void LocalVRNServerImpl::setOpaqueState(Bytes state)
{
    LOCALGAME_LOG(debug) << "setOpaqueState";
    _dispatch([state = std::move(state)](LocalVRNServerImpl& self) { self.fOpaqueState = state; });
}

void LocalVRNServerImpl::setServerColorIndex(int32_t index)
{
    _dispatch([index](LocalVRNServerImpl& self) { self.fServerColorIndex = index; });
}

// Existing seats below the new count keep their contents and added ones start in their default
// state. The keys are published again so that seatKeys() has one entry per seat.
void LocalVRNServerImpl::setNbrSeats(uint16_t count)
{
    LOCALGAME_LOG(debug) << "setNbrSeats";
    _dispatch([count](LocalVRNServerImpl& self) {
        self.fSeats.resize(count);
        self._publishSeatKeys();
    });
}

void LocalVRNServerImpl::setOpaqueSummary(const Bytes& summary)
{
    _dispatch([summary](LocalVRNServerImpl& self) { self.fOpaqueSummary = summary; });
}

void LocalVRNServerImpl::setServerUuid(const std::string& uuid)
{
    _dispatch([uuid](LocalVRNServerImpl& self) { self.fServerUuid = uuid; });
}

void LocalVRNServerImpl::setServerVersion(const std::string& version)
{
    _dispatch([version](LocalVRNServerImpl& self) { self.fServerVersion = version; });
}

// Installs a fresh pool, and the list of taken colours starts empty with it. From then on a colour
// moves between the two lists as seats take and release it.
void LocalVRNServerImpl::setAvailableColorIndexes(std::vector<int32_t> indexes)
{
    _dispatch([indexes = std::move(indexes)](LocalVRNServerImpl& self) {
        self.fAvailableColorIndexes = indexes;
        self.fTakenColorIndexes.clear();
    });
}

void LocalVRNServerImpl::setServerIsObserver(bool observer)
{
    _dispatch([observer](LocalVRNServerImpl& self) { self.fServerIsObserver = observer; });
}

void LocalVRNServerImpl::setOutgameMessagesListener(const OutgameMessagesListener& listener)
{
    _dispatch([listener](LocalVRNServerImpl& self) { self.fOutgameMessagesListener = listener; });
}

void LocalVRNServerImpl::setPlayerReturnedListener(const PlayerReturnedListener& listener)
{
    _dispatch([listener](LocalVRNServerImpl& self) { self.fPlayerReturnedListener = listener; });
}

void LocalVRNServerImpl::setNewerProtocolListener(const NewerProtocolListener& listener)
{
    _dispatch([listener](LocalVRNServerImpl& self) { self.fNewerProtocolListener = listener; });
}

// Any status other than 1 makes _processHello turn away unknown players, so a finished game takes
// back its own players but admits no new ones. Only the field changes here; the discovery records
// are not touched.
void LocalVRNServerImpl::setGameOver()
{
    _dispatch([](LocalVRNServerImpl& self) { self.fGameStatus = 3; });
}

// Rebuilds the seats from a saved list. An empty list puts the game back to status 1, where
// newcomers may sit down; otherwise the status is 2 and only the listed players can return.
// setNbrSeats has to come first, as entries beyond the current seat count are logged and skipped.
void LocalVRNServerImpl::setCommitedPlayers(const std::vector<CommitedPlayer>& players)
{
    _dispatch([players](LocalVRNServerImpl& self) {
        LOCALGAME_LOG(debug) << "setCommitedPlayers";
        // Each seat is released first, so one that the list does not mention ends up free rather
        // than keeping its former player.
        for (Seat& s : self.fSeats) {
            s.taken = false;
            s.key.clear();
            s.colorIndex = -1;
            s.picture.data.clear();
        }
        if (players.empty()) {
            self.fGameStatus = 1;
            self._publishSeatKeys();
            return;
        }
        self.fGameStatus = 2;
        for (const auto& p : players) {
            if (p.seatIndex >= self.fSeats.size()) {
                LOCALGAME_LOG(error) << "setCommitedPlayers seat index out of range: " << p.seatIndex;
                continue;
            }
            Seat& s = self.fSeats[p.seatIndex];
            s.taken = true;
            // Saved by an older version, the name may be anything a peer sent.
            s.name = sanitizePeerName(p.name);
            // A seat given with a key is taken back only with it, also after a restart.
            s.key = p.key;
            s.uuid = p.uuid;
            s.botType = p.botType;
            // Computer players are present at once. A human seat stays taken but unconnected until
            // a hello with the same uuid reclaims it.
            s.connected = !p.botType.empty();
            s.peer.reset();
            s.colorIndex = p.colorIndex;
            s.picture = p.picture;
            s.variantVersions = p.variantVersions;
            // Everybody but the host's own player has to come back: browsers see them expected.
            const bool awaited = p.botType.empty() && !p.uuid.empty() && p.uuid != self.fServerUuid;
            // The uuid is added only if it is not listed yet, so applying the same saved list
            // twice does not make a player expected twice.
            if (awaited && std::find(self.fExpectedPlayers.begin(), self.fExpectedPlayers.end(), p.uuid) ==
                               self.fExpectedPlayers.end())
                self.fExpectedPlayers.push_back(p.uuid);
        }
        self._publishSeatKeys();
    });
}

// Returns a copy under the mutex, so a caller on another thread never reads fSeats, which belongs
// to the io_context. Entries follow the seat order, and a seat without a key has an empty string.
std::vector<std::string> LocalVRNServerImpl::seatKeys() const
{
    std::lock_guard<std::mutex> lock(fSeatKeysMutex);
    return fSeatKeys;
}

// Has to be called after each change to a seat's key or to the number of seats, or seatKeys()
// keeps returning the former snapshot. The copy is built before locking, so the mutex is held just
// for the move.
void LocalVRNServerImpl::_publishSeatKeys()
{
    std::vector<std::string> keys;
    for (const Seat& s : fSeats)
        keys.push_back(s.key);
    std::lock_guard<std::mutex> lock(fSeatKeysMutex);
    fSeatKeys = std::move(keys);
}

// ---------------------------------------------------------------- lifecycle

std::map<std::string, std::string> LocalVRNServerImpl::advertisedRecords() const
{
    // The summary is binary and goes out as hex text, the status as a decimal number.
    std::map<std::string, std::string> records{{"opaque", toHex(fOpaqueSummary)},
                                               {"uuid", fServerUuid},
                                               {"version", fServerVersion},
                                               {"gameStatus", std::to_string(fGameStatus)}};
    // Each uuid is followed by a semicolon, the last one too: "a" and "b" give "a;b;". With nobody
    // expected the record is left out altogether.
    if (!fExpectedPlayers.empty()) {
        std::string joined;
        for (const auto& u : fExpectedPlayers)
            joined += u + ";";
        records["expectedPlayers"] = joined;
    }
    return records;
}

// Queued like setLocalServer, so a transport handed over just before is in place when this runs.
void LocalVRNServerImpl::startLoopback()
{
    LOCALGAME_LOG(debug) << "startLoopback";
    _post([](LocalVRNServerImpl& self) { self._startLoopback(); });
}

void LocalVRNServerImpl::_startLoopback()
{
    LOCALGAME_LOG(debug) << "_startLoopback";
    if (!fLocalServer)
        return;
    fLocalServer->setDiscoveryInfo(advertisedRecords());
    // The transport keeps this listener while the server holds the transport. A strong pointer in
    // the capture would make the two own each other, and neither would be freed.
    std::weak_ptr<LocalVRNServer> weak = shared_from_this();
    fLocalServer->setReceiveFromClientListener([weak](const Bytes& bytes, std::shared_ptr<LocalPeerID> sender) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalServerImpl::fReceiveFromClientListener: "
                                 << (sender ? sender->getDisplayName() : std::string());
        if (auto base = weak.lock())
            static_cast<LocalVRNServerImpl&>(*base)._onReceive(bytes, sender);
    });
}

void LocalVRNServerImpl::startServer(const StartCallback& callback)
{
    LOCALGAME_LOG(debug) << "startServer";
    _post([callback](LocalVRNServerImpl& self) { self._startServer(callback); });
}

// Without a transport nothing is started and the callback is not called. The disconnect listener
// is installed before start(), so that a client leaving early is not missed.
void LocalVRNServerImpl::_startServer(const StartCallback& callback)
{
    LOCALGAME_LOG(debug) << "_startServer";
    if (!fLocalServer)
        return;
    std::weak_ptr<LocalVRNServer> weak = shared_from_this();
    fLocalServer->setClientDisconnectedListener([weak](std::shared_ptr<LocalPeerID> peer) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalServerImpl::fClientDisconnectedListener";
        if (auto base = weak.lock())
            static_cast<LocalVRNServerImpl&>(*base)._onClientDisconnected(peer);
    });
    // The transport's result is passed on unchanged, but only while this server still exists;
    // after its destruction the callback stays silent.
    fLocalServer->start([weak, callback](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalAdvertizerGeneric::fDidNotStartListner";
        if (weak.lock() && callback)
            callback(ec);
    });
}

void LocalVRNServerImpl::stopServer()
{
    LOCALGAME_LOG(debug) << "stopServer";
    _stopServer();
}

// One post, queued in the order of the calls: a stop must reach the
// transport it was meant for, before a restart hands a new one (a stop
// behind it would silence the game just started).
void LocalVRNServerImpl::_stopServer()
{
    LOCALGAME_LOG(debug) << "_stopServer";
    _post([](LocalVRNServerImpl& self) {
        if (!self.fLocalServer)
            return;
        // Receiving is cut off first, so that messages arriving while the clients are being
        // disconnected no longer change seats or get relayed.
        self.fLocalServer->setReceiveFromClientListener({});
        self.fLocalServer->stopAdvertising();
        self.fLocalServer->disconnectAll();
    });
}

// ---------------------------------------------------------------- receiving and admission

void LocalVRNServerImpl::_onReceive(const Bytes& bytes, const std::shared_ptr<LocalPeerID>& sender)
{
    // The handlers behind this rely on the check: _processGameEvent uses fLocalServer without
    // testing it again.
    if (!fLocalServer)
        return;
    pbl::LocalQuery query;
    query.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    _processServerEvent(query, sender);
}

// Routes by the field that is present. A query with none of the three is dropped without a reply.
void LocalVRNServerImpl::_processServerEvent(const pbl::LocalQuery& query, const std::shared_ptr<LocalPeerID>& sender)
{
    LOCALGAME_LOG(debug) << "_processServerEvent";
    if (query.has_hello())
        _processHello(query.hello(), sender);
    else if (query.has_action())
        _processGameEvent(query.action(), sender);
    else if (query.has_outgame_messages())
        _processOutgameMessagesEvent(query.outgame_messages(), sender);
}

// Checks run from the most to the least decisive: protocol version, uuid, a seat already held
// under that uuid, game status, then the first free seat. The known uuid must be looked up before
// the status, or players could not return to a running game.
void LocalVRNServerImpl::_processHello(const pbl::HelloEvent& hello, const std::shared_ptr<LocalPeerID>& sender)
{
    LOCALGAME_LOG(debug) << "_processHello";
    if (hello.has_vrn_proto_version()) {
        if (hello.vrn_proto_version() > 1 && fNewerProtocolListener)
            fNewerProtocolListener();
        // A hello that carries no version field skips this check and goes on. Version 2 would both
        // call the listener and be turned away; version 0 is just turned away. The answer has no
        // error, but names version 1 as the one spoken here.
        if (hello.vrn_proto_version() != 1) {
            LOCALGAME_LOG(warning) << "_processHello: a player speaks protocol version " << hello.vrn_proto_version()
                                   << ", no seat for it";
            _sendWelcome(sender, std::error_code(), false);
            return;
        }
    }
    if (hello.uuid().empty()) {
        // Free and computer seats have no uuid: a player without one would take them.
        LOCALGAME_LOG(warning) << "_processHello without a uuid refused";
        _sendWelcome(sender, make_local_error_code(kLocalUnknown), false);
        return;
    }
    const std::string name = sanitizePeerName(hello.my_name());
    // Searches taken seats only, since a released seat may still hold the uuid of its last player.
    for (std::size_t i = 0; i < fSeats.size(); ++i) {
        const Seat& s = fSeats[i];
        if (!s.taken || s.uuid != hello.uuid())
            continue;
        // A failed claim ends the hello here. Going on to the free seats would put the same uuid
        // on two seats.
        if (!_mayReclaim(s, hello, sender)) {
            _sendWelcome(sender, make_local_error_code(kLocalUnknown), false);
            return;
        }
        // A player back without a name keeps the one the seat knew.
        _seatPlayer(static_cast<uint16_t>(i), hello, name.empty() ? s.name : name, sender, true);
        if (fPlayerReturnedListener)
            fPlayerReturnedListener(static_cast<uint16_t>(i));
        return;
    }
    // From here on the player is unknown, and newcomers are admitted only while the status is 1.
    if (fGameStatus != 1) {
        LOCALGAME_LOG(warning) << "_processHello refused " << name << ": the game has already started";
        _sendWelcome(sender, make_local_error_code(kLocalGameAlreadyStarted), false);
        return;
    }
    for (std::size_t i = 0; i < fSeats.size(); ++i) {
        if (fSeats[i].taken)
            continue;
        _seatPlayer(static_cast<uint16_t>(i), hello, name, sender, false);
        // Sent after seating, so the clients have already received the new seat list when they
        // read about the player.
        _sendOutgameMessagesToAll({{"NewHumanPlayer", name}});
        return;
    }
    _refuse(name, sender);
}

// Decides whether a hello may have the seat that its uuid names. The same peer saying hello again
// passes the first test, as does anyone when the seat is unconnected. The key is compared only if
// the seat has one, which is not so for a player whose hello had no seat_key field.
bool LocalVRNServerImpl::_mayReclaim(const Seat& seat, const pbl::HelloEvent& hello,
                                     const std::shared_ptr<LocalPeerID>& sender) const
{
    // A player still connected keeps the seat: somebody else using the same
    // uuid does not take it over.
    if (seat.connected && seat.peer && !seat.peer->isEqual(sender)) {
        LOCALGAME_LOG(warning) << "_processHello uuid of a connected player refused: " << hello.uuid();
        return false;
    }
    // Every peer knows the uuid; only the seat's player was given its key.
    if (!seat.key.empty() && !sameKey(seat.key, hello.seat_key())) {
        LOCALGAME_LOG(warning) << "_processHello uuid without its seat's key refused: " << hello.uuid();
        return false;
    }
    return true;
}

void LocalVRNServerImpl::_seatPlayer(uint16_t index, const pbl::HelloEvent& hello, const std::string& name,
                                     const std::shared_ptr<LocalPeerID>& sender, bool resuming)
{
    // A player that keeps keys gets one, or keeps the one it came back with.
    std::string key;
    // The mere presence of the field asks for a key, even if it is empty. A newcomer gets a fresh
    // one, a returning player the one on the seat, and a returning player whose seat had none gets
    // a fresh one too. Without the field the key stays empty.
    if (hello.has_seat_key())
        key = resuming && !fSeats[index].key.empty() ? fSeats[index].key : newSeatKey();
    // The welcome goes out before _setHumanSeat broadcasts the seat list, so the client learns
    // that it was admitted before it sees the players. The key sent here must be the one stored
    // below, or the player could not reclaim the seat.
    _sendWelcome(sender, std::error_code(), resuming, key);
    const std::vector<std::string> variants(hello.variant_versions().begin(), hello.variant_versions().end());
    _setHumanSeat(index, name, hello.uuid(), sender, hello.my_color_index(), variants, key);
}

// Answers and announces a refusal once per peer. A peer still on the list that says hello again
// gets no second reply and causes no second broadcast.
void LocalVRNServerImpl::_refuse(const std::string& name, const std::shared_ptr<LocalPeerID>& sender)
{
    for (const auto& p : fRefusedPeers)
        if (p->isEqual(sender))
            return;
    LOCALGAME_LOG(warning) << "_processHello refused " << name << ": no seat is free";
    // The list is bounded by kMaxRefusedPeers and loses its oldest entry first. A peer pushed out
    // this way would be answered again at its next hello.
    fRefusedPeers.push_back(sender);
    if (fRefusedPeers.size() > kMaxRefusedPeers)
        fRefusedPeers.pop_front();
    _sendWelcome(sender, make_local_error_code(kLocalNoMoreAvailableSeat), false);
    _sendOutgameMessagesToAll({{"NoMoreAvailableSeat", name}});
}

// Options, summary and the server's colour go out with a refusal as well; the opaque state is
// added only when there is no error. The seat key is included only if there is one.
void LocalVRNServerImpl::_sendWelcome(const std::shared_ptr<LocalPeerID>& peer, const std::error_code& error,
                                      bool resuming, const std::string& seatKey)
{
    LOCALGAME_LOG(debug) << "_sendWelcome";
    pbl::LocalResponse response;
    auto* welcome = response.mutable_welcome();
    welcome->set_is_resuming(resuming);
    welcome->set_options(std::string(fOpaqueOptions.begin(), fOpaqueOptions.end()));
    welcome->set_summary(std::string(fOpaqueSummary.begin(), fOpaqueSummary.end()));
    welcome->set_server_color_index(fServerColorIndex);
    welcome->set_vrn_proto_version(1);
    if (!seatKey.empty())
        welcome->set_seat_key(seatKey);
    if (error) {
        LOCALGAME_LOG(debug) << "_sendWelcome error = " << error.message();
        // The wire format distinguishes a lack of seats from everything else, so a game already
        // started reaches the client as UNKNOW.
        welcome->set_error(error == make_local_error_code(kLocalNoMoreAvailableSeat) ? pbl::WelcomeEvent::NO_MORE_SEAT
                                                                                     : pbl::WelcomeEvent::UNKNOW);
    } else {
        LOCALGAME_LOG(debug) << "_sendWelcome without errors.\nSend opaque state (" << fOpaqueState.size()
                             << " bytes) ? " << (resuming ? 0 : 1);
        welcome->set_state(std::string(fOpaqueState.begin(), fOpaqueState.end()));
    }
    if (fLocalServer)
        fLocalServer->sendDataToOneClient(serialize(response), peer);
}

void LocalVRNServerImpl::_sendKickOut(const std::shared_ptr<LocalPeerID>& peer)
{
    LOCALGAME_LOG(debug) << "_sendKickOut";
    pbl::LocalResponse response;
    // Accessing the mutable field is enough to mark it as present, though nothing is filled in.
    // The same is done for game_started in commitSetup.
    response.mutable_kick_out();
    if (fLocalServer && peer)
        fLocalServer->sendDataToOneClient(serialize(response), peer);
}

// Also forgets a refusal of this peer, so that it is answered again if it comes back.
void LocalVRNServerImpl::_onClientDisconnected(const std::shared_ptr<LocalPeerID>& peer)
{
    LOCALGAME_LOG(debug) << "_onClientDisconnected";
    fRefusedPeers.erase(std::remove_if(fRefusedPeers.begin(), fRefusedPeers.end(),
                                       [&](const std::shared_ptr<LocalPeerID>& p) { return p->isEqual(peer); }),
                        fRefusedPeers.end());
    // The uuids are copied out before anything is changed, because _clientDisconnected resets the
    // peer that this search compares and may alter other seats.
    std::vector<std::string> uuids;
    for (const Seat& s : fSeats)
        if (s.peer && s.peer == peer)
            uuids.push_back(s.uuid);
    for (const auto& u : uuids)
        _clientDisconnected(u);
}

void LocalVRNServerImpl::_clientDisconnected(const std::string& uuid)
{
    LOCALGAME_LOG(debug) << "_clientDisconnected: " << uuid;
    for (std::size_t i = 0; i < fSeats.size(); ++i) {
        if (!fSeats[i].taken || fSeats[i].uuid != uuid)
            continue;
        _changeSeatConnection(static_cast<uint16_t>(i), false);
        // Once the game has left status 1, the seat is kept and its player is listed as expected,
        // at most once. In status 1 the seat has just been freed, so nobody is waited for.
        if (fGameStatus != 1) {
            if (std::find(fExpectedPlayers.begin(), fExpectedPlayers.end(), uuid) == fExpectedPlayers.end())
                fExpectedPlayers.push_back(uuid);
            _updateExpectedPlayersInfo();
        }
        return;
    }
}

// ---------------------------------------------------------------- seats

void LocalVRNServerImpl::_takeFirstFreeColor(Seat& seat)
{
    // The pool must not be empty, which callers check, as front() on an empty vector is undefined.
    // With 3 and 5 available and 1 taken, the seat gets 3, leaving 5 available and 1 and 3 taken.
    seat.colorIndex = fAvailableColorIndexes.front();
    fTakenColorIndexes.push_back(seat.colorIndex);
    fAvailableColorIndexes.erase(fAvailableColorIndexes.begin());
}

// Does nothing for a seat without a colour (-1) or while the pool is not in use. The colour goes
// to the back of the list, so those already waiting are handed out before it.
void LocalVRNServerImpl::_releaseColor(Seat& seat)
{
    if (seat.colorIndex == -1 || !_poolInUse())
        return;
    fAvailableColorIndexes.push_back(seat.colorIndex);
    eraseFirst(fTakenColorIndexes, seat.colorIndex);
    seat.colorIndex = -1;
}

// Fills the seat for a new or returning player, settles master and colour, and broadcasts the
// result. The index must be valid, as it is not checked here.
void LocalVRNServerImpl::_setHumanSeat(uint16_t index, const std::string& name, const std::string& uuid,
                                       const std::shared_ptr<LocalPeerID>& peer, int32_t colorIndex,
                                       const std::vector<std::string>& variantVersions, const std::string& key)
{
    LOCALGAME_LOG(debug) << "_setHumanSeat";
    // An observing host gets no seat: this returns before anything is changed or broadcast.
    if (fServerIsObserver && uuid == fServerUuid) {
        LOCALGAME_LOG(debug) << "_setHumanSeat server is only observer -> no seat for the client who is with server";
        return;
    }
    // A player becomes master unless another connected player already is. The first to arrive
    // therefore gets the role, and a former master who returns after it was passed on does not get
    // it back.
    bool master = true;
    for (const Seat& s : fSeats)
        if (s.taken && s.connected && s.master && s.uuid != uuid)
            master = false;
    Seat& seat = fSeats[index];
    seat.taken = true;
    seat.name = name;
    seat.peer = peer;
    seat.uuid = uuid;
    seat.botType.clear();
    seat.master = master;
    seat.connected = true;
    seat.variantVersions = variantVersions;
    seat.key = key;
    _publishSeatKeys();

    // A wish of -1, or for the colour the seat already has, changes nothing. Otherwise the wished
    // colour is taken if it is free, else the first free one. For a seat without a colour and a
    // pool of 2 and 4, a wish for 4 leaves 2 available, while a wish for 7 is logged and yields 2.
    if (colorIndex != -1 && colorIndex != seat.colorIndex && _poolInUse()) {
        if (contains(fAvailableColorIndexes, colorIndex)) {
            seat.colorIndex = colorIndex;
            fTakenColorIndexes.push_back(colorIndex);
            eraseFirst(fAvailableColorIndexes, colorIndex);
        } else {
            if (contains(fTakenColorIndexes, colorIndex))
                LOCALGAME_LOG(info) << "_setHumanSeat color index already taken for player " << name;
            else
                LOCALGAME_LOG(error) << "_setHumanSeat color index invalid for player " << name;
            if (fAvailableColorIndexes.empty())
                LOCALGAME_LOG(error) << "_setHumanSeat no color has been assigned to player " << name;
            else
                _takeFirstFreeColor(seat);
        }
    }
    // Back in the game, whatever colour it asked for: no longer expected.
    auto it = std::find(fExpectedPlayers.begin(), fExpectedPlayers.end(), uuid);
    // The last entry is moved into the gap and the list shortened, so the order is not kept:
    // removing "a" from a, b, c leaves c, b. The records are then published again.
    if (it != fExpectedPlayers.end()) {
        *it = fExpectedPlayers.back();
        fExpectedPlayers.pop_back();
        _updateExpectedPlayersInfo();
    }
    // 14 is 2 + 4 + 8, the name, colour and picture bits together, so the clients get the full
    // picture of a newly seated player.
    _sendConnectedPlayers(index, 14);
}

// Puts a computer player of the given type on the seat, or frees the seat if the type is empty.
// Queued, because a message handler calls it too.
void LocalVRNServerImpl::setSeatPlayer(uint16_t seatIndex, const std::string& botType)
{
    LOCALGAME_LOG(debug) << "setSeatPlayer";
    _post([seatIndex, botType](LocalVRNServerImpl& self) { self._setBotAt(seatIndex, botType); });
}

// The index is checked here, once for both _setBotSeat and _emptySeat, which use it directly.
void LocalVRNServerImpl::_setBotAt(uint16_t index, const std::string& botType)
{
    LOCALGAME_LOG(debug) << "_setBotAt";
    if (index >= fSeats.size())
        return;
    Seat& seat = fSeats[index];
    // The player has to be told before the seat changes, since both branches below reset the peer
    // the message is sent to. Computer players have an empty uuid and are passed over.
    if (seat.taken && seat.connected && !seat.uuid.empty())
        _sendKickOut(seat.peer);
    if (!botType.empty())
        _setBotSeat(index, botType);
    else
        _emptySeat(index);
}

// Name, peer, uuid and key of a former human are wiped. If the key or uuid stayed, that player's
// next hello would be matched against a computer's seat.
void LocalVRNServerImpl::_setBotSeat(uint16_t index, const std::string& botType)
{
    LOCALGAME_LOG(debug) << "_setBotSeat";
    Seat& seat = fSeats[index];
    seat.taken = true;
    seat.name.clear();
    seat.peer.reset();
    seat.uuid.clear();
    seat.key.clear();
    _publishSeatKeys();
    seat.botType = botType;
    seat.connected = true;
    // A colour left from the seat's former occupant is kept. If both lists are empty there are no
    // colours to give, so the missing colour is an error only when others have taken them.
    if (seat.colorIndex == -1) {
        if (!fAvailableColorIndexes.empty())
            _takeFirstFreeColor(seat);
        else if (!fTakenColorIndexes.empty())
            LOCALGAME_LOG(error) << "_setBotSeat no color has been assigned to bot " << botType;
    }
    _sendConnectedPlayers(index, 0);
}

// Returns the seat to the state in which _processHello can hand it out, and gives its colour back
// to the pool.
void LocalVRNServerImpl::_emptySeat(uint16_t index)
{
    LOCALGAME_LOG(debug) << "_emptySeat";
    Seat& seat = fSeats[index];
    seat.taken = false;
    seat.name.clear();
    seat.uuid.clear();
    seat.key.clear();
    _publishSeatKeys();
    seat.botType.clear();
    seat.peer.reset();
    seat.connected = false;
    _releaseColor(seat);
    seat.picture.data.clear();
    seat.variantVersions.clear();
    _sendConnectedPlayers(index, 0);
}

// Updates a seat when its player's connection changes. The connected flag is set first because the
// search for a new master below must not find the player who is leaving.
void LocalVRNServerImpl::_changeSeatConnection(uint16_t index, bool connected)
{
    LOCALGAME_LOG(debug) << "_changeSeatConnection";
    Seat& seat = fSeats[index];
    seat.connected = connected;
    // Before the game starts, a seat belongs to its player only while connected. Later it stays
    // taken, so that the player can return to it.
    if (fGameStatus == 1)
        seat.taken = connected;
    if (!connected) {
        // The connection is gone: its peer must not match a later sender.
        seat.peer.reset();
        _releaseColor(seat);
        if (seat.master) {
            seat.master = false;
            // The role passes to the connected human with the lowest seat index. If the master on
            // seat 0 leaves, seat 1 is a computer and seat 2 a connected human, seat 2 becomes
            // master. If no human is left, nobody is master until one sits down.
            const bool anyMaster = std::any_of(fSeats.begin(), fSeats.end(), [](const Seat& s) { return s.master; });
            if (!anyMaster) {
                for (Seat& s : fSeats) {
                    if (s.taken && s.connected && !s.uuid.empty()) {
                        s.master = true;
                        break;
                    }
                }
            }
        }
        seat.picture.data.clear();
    }
    _sendConnectedPlayers(index, 0);
}

// ---------------------------------------------------------------- outgame messages

void LocalVRNServerImpl::_processOutgameMessagesEvent(const pbl::OutgameMessagesEvent& event,
                                                      const std::shared_ptr<LocalPeerID>& sender)
{
    LOCALGAME_LOG(debug) << "_processOutgameMessagesEvent";
    // The host's own player may speak for any uuid and needs no seat, as it may only be observing.
    // Everyone else must hold a connected seat and name its uuid.
    const auto own = _ownPeer();
    const bool fromOwnPlayer = own && sender && own->isEqual(sender);
    const int senderSeat = _seatOf(sender);
    if (!fromOwnPlayer && senderSeat < 0) {
        LOCALGAME_LOG(warning) << "_processOutgameMessagesEvent from a peer without a seat: ignored";
        return;
    }
    // Players speak for their own seat only, whatever uuid they claim.
    const std::string uuid = fromOwnPlayer || senderSeat < 0 ? event.uuid() : fSeats[senderSeat].uuid;
    if (!fromOwnPlayer && event.uuid() != uuid) {
        LOCALGAME_LOG(warning) << "_processOutgameMessagesEvent uuid of another player: ignored";
        return;
    }

    // Bits collect what has changed: 2 for the name, 4 for the colour, 8 for the picture. An event
    // with several entries thus leads to one broadcast after the loop.
    int flags = 0;
    uint16_t modifiedSeat = static_cast<uint16_t>(fSeats.size());
    OutgameMessages map;
    for (const auto& m : event.outgame_message()) {
        // The sanitized name is used for both the seat and the map, so the listener and the
        // clients see the same text.
        const std::string value = m.key() == "PlayerName" ? sanitizePeerName(m.value()) : m.value();
        map[m.key()] = value;
        // This key turns the event into a request to arrange seats. The handler reads the event
        // from its beginning and the listener is not called.
        if (m.key() == "SeatIndex") {
            _handleSeatModifiedOutgameMessage(event, sender);
            return;
        }
        // A uuid without a seat, as with an observing host, changes no seat, but its entries still
        // reach the listener through the map.
        auto it = std::find_if(fSeats.begin(), fSeats.end(), [&](const Seat& s) { return s.uuid == uuid; });
        if (it == fSeats.end())
            continue;
        modifiedSeat = static_cast<uint16_t>(it - fSeats.begin());
        if (m.key() == "PlayerName") {
            it->name = value;
            flags |= 2;
        } else if (m.key() == "PlayerColorIndex") {
            if (_handleColorUpdateOutgameMessages(m.value(), *it))
                flags |= 4;
        } else if (m.key() == "DataPicture") {
            // The handler gets the whole event, because a picture's format, length and dimensions
            // are separate entries next to its data.
            if (_handlePictureUpdateOutgameMessage(*it, event))
                flags |= 8;
        }
    }
    if (flags != 0)
        _sendConnectedPlayers(modifiedSeat, flags);
    if (fOutgameMessagesListener)
        fOutgameMessagesListener(map, uuid);
}

// The result tells whether the seat's colour should be broadcast. It is true even if the seat
// already had the colour asked for, so the client still gets a confirmation.
bool LocalVRNServerImpl::_handleColorUpdateOutgameMessages(const std::string& value, Seat& seat)
{
    if (!_poolInUse())
        return false;
    int32_t number = 0;
    if (!parseInt(value, number)) {
        LOCALGAME_LOG(error) << "_handleColorUpdateOutgameMessages invalid color index: ignored";
        return false;
    }
    if (number == seat.colorIndex)
        return true;
    // The former colour goes back to the pool before the new one is taken. A seat with 1 asking
    // for 3, with 3 and 5 available, leaves 5 and 1 available.
    if (contains(fAvailableColorIndexes, number)) {
        if (seat.colorIndex != -1) {
            fAvailableColorIndexes.push_back(seat.colorIndex);
            eraseFirst(fTakenColorIndexes, seat.colorIndex);
        }
        fTakenColorIndexes.push_back(number);
        eraseFirst(fAvailableColorIndexes, number);
        seat.colorIndex = number;
        return true;
    }
    // A colour held by another seat is exchanged, not refused: if this seat has 1 and the other 3,
    // they end with 3 and 1. Both colours remain in use, so the two lists need no change.
    for (Seat& other : fSeats) {
        if (&other != &seat && other.colorIndex == number) {
            other.colorIndex = seat.colorIndex;
            break;
        }
    }
    seat.colorIndex = number;
    return true;
}

bool LocalVRNServerImpl::_handlePictureUpdateOutgameMessage(Seat& seat, const pbl::OutgameMessagesEvent& event)
{
    // Collected in a local copy, so that a malformed number leaves the seat's present picture as
    // it was.
    PlayerPicture p;
    // For the three numbers the parsing happens inside the condition, which also stores the value;
    // the branch itself is entered only when parsing fails.
    for (const auto& m : event.outgame_message()) {
        if (m.key() == "DataPicture") {
            p.data = m.value();
        } else if (m.key() == "DataFormat") {
            p.format = m.value();
        } else if (m.key() == "DataLength" && !parseInt(m.value(), p.length)) {
            LOCALGAME_LOG(error) << "_handlePictureUpdateOutgameMessage invalid data length: ignored";
            return false;
        } else if (m.key() == "DataWidth" && !parseInt(m.value(), p.width)) {
            LOCALGAME_LOG(error) << "_handlePictureUpdateOutgameMessage invalid data width: ignored";
            return false;
        } else if (m.key() == "DataHeight" && !parseInt(m.value(), p.height)) {
            LOCALGAME_LOG(error) << "_handlePictureUpdateOutgameMessage invalid data height: ignored";
            return false;
        }
    }
    // The seat's picture is replaced as a whole or not at all: data and format must not be empty
    // and none of the numbers may be -1.
    if (!p.data.empty() && !p.format.empty() && p.length != -1 && p.width != -1 && p.height != -1)
        seat.picture = p;
    return true;
}

void LocalVRNServerImpl::_handleSeatModifiedOutgameMessage(const pbl::OutgameMessagesEvent& event,
                                                           const std::shared_ptr<LocalPeerID>& sender)
{
    // Seats are arranged by the master (or the host's own player), nobody else.
    const auto own = _ownPeer();
    const int senderSeat = _seatOf(sender);
    // The seat is looked at only once its index is known not to be -1.
    const bool allowed = (own && sender && own->isEqual(sender)) || (senderSeat >= 0 && fSeats[senderSeat].master);
    if (!allowed) {
        LOCALGAME_LOG(warning) << "_handleSeatModifiedOutgameMessage from a player who is not master: ignored";
        return;
    }
    int32_t seat = -1;
    std::string name;
    // A name counts only after a valid index has been read, so SeatIndex must come before SeatName
    // in the event.
    for (const auto& m : event.outgame_message()) {
        if (m.key() == "SeatIndex") {
            if (!parseInt(m.value(), seat)) {
                LOCALGAME_LOG(error) << "_handleSeatModifiedOutgameMessage invalid seat index: ignored";
                return;
            }
        } else if (m.key() == "SeatName" && seat != -1) {
            name = m.value();
        }
    }
    // The upper limit protects the conversion to 16 bits below, where 65536 would turn into seat
    // 0. Whether the seat exists is checked later, in _setBotAt.
    if (seat < 0 || seat > 0xFFFF || name.empty())
        return;
    // The word "empty" becomes an empty type, which frees the seat; another name is taken as the
    // type of computer player. The change is queued and happens after this event is done.
    setSeatPlayer(static_cast<uint16_t>(seat), name == "empty" ? std::string() : name);
}

// Sends the list of taken seats to the clients. modifiedSeat names the seat that caused it, and
// flags what changed there, with 0 for a general update. Names and connection states are always
// included; colours and pictures depend on the flags.
void LocalVRNServerImpl::_sendConnectedPlayers(uint16_t modifiedSeat, int flags)
{
    LOCALGAME_LOG(debug) << "_sendConnectedPlayers";
    if (!fLocalServer)
        return;
    pbl::LocalResponse response;
    auto* event = response.mutable_connected_players();
    event->set_modified_seat(modifiedSeat);
    event->set_nbr_seats(static_cast<int32_t>(fSeats.size()));
    int pictureEntry = -1;
    const Seat* pictureSeat = nullptr;
    for (std::size_t i = 0; i < fSeats.size(); ++i) {
        const Seat& s = fSeats[i];
        if (!s.taken)
            continue;
        // Free seats are skipped, so an entry's position is not its seat index: with seats 0 and 2
        // taken, the second entry is seat 2. Clients need seat_index for that reason.
        auto* p = event->add_connected_player();
        p->set_uuid(s.uuid);
        p->set_name(s.name);
        p->set_connected(s.connected);
        p->set_bot_type(s.botType);
        p->set_seat_index(static_cast<int32_t>(i));
        p->set_is_master(s.master);
        // Colours go out in general updates and when bit 4 is set. A mere change of name, flags 2,
        // leaves them out.
        if (s.colorIndex != -1 && (flags == 0 || (flags & 4)))
            p->set_color_index(s.colorIndex);
        for (const auto& v : s.variantVersions)
            p->add_variant_versions(v);
        if (!s.picture.data.empty() && (flags == 14 || ((flags & 8) && i == modifiedSeat))) {
            // The entry's position is noted rather than the picture added now, because the message
            // first goes to the remote clients without it. The pointer stays valid, as fSeats is
            // not resized before its use.
            pictureEntry = event->connected_player_size() - 1;
            pictureSeat = &s;
        }
    }
    auto impl = std::dynamic_pointer_cast<LocalServerImpl>(fLocalServer);
    // Another kind of transport has no loopback client to treat separately, so everybody gets the
    // same message, without picture data.
    if (!impl) {
        fLocalServer->sendDataToAllClients(serialize(response));
        return;
    }
    impl->sendDataToAllButOneClient(serialize(response), impl->peerID());
    // Added only after the remote clients were served, so the picture data goes to the host's own
    // player alone. Moving this above the previous send would put it into each remote message.
    if (pictureSeat) {
        auto* p = event->mutable_connected_player(pictureEntry);
        p->set_picture_data(pictureSeat->picture.data);
        p->set_picture_length(pictureSeat->picture.length);
        p->set_picture_format(pictureSeat->picture.format);
        p->set_picture_width(pictureSeat->picture.width);
        p->set_picture_height(pictureSeat->picture.height);
    }
    impl->sendDataToLoopbackClient(serialize(response));
}

// ---------------------------------------------------------------- relay

void LocalVRNServerImpl::_processGameEvent(const pbl::ToServerAction& action,
                                           const std::shared_ptr<LocalPeerID>& sender)
{
    LOCALGAME_LOG(debug) << "_processGameEvent";
    // Only seated, connected players (and the host's own player) take part in the game.
    const auto own = _ownPeer();
    if (!(own && sender && own->isEqual(sender)) && _seatOf(sender) < 0) {
        LOCALGAME_LOG(warning) << "_processGameEvent from a peer without a seat: ignored";
        return;
    }
    pbl::LocalResponse response;
    auto* out = response.mutable_action();
    // The data is passed on as it came, without being interpreted, together with its index.
    out->set_data(action.data());
    out->set_action_index(action.action_index());
    // The sender is left out and does not get its own action back.
    fLocalServer->sendDataToAllButOneClient(serialize(response), sender);
}

// Starts the game for everybody. The status is changed first, so hellos handled after this are
// refused unless their uuid has a seat; then the discovery record and the connected clients are
// told.
void LocalVRNServerImpl::commitSetup()
{
    LOCALGAME_LOG(debug) << "commitSetup";
    _post([](LocalVRNServerImpl& self) {
        if (!self.fLocalServer)
            return;
        self.fGameStatus = 2;
        self.fLocalServer->modifyDiscovery({{"gameStatus", "2"}});
        pbl::LocalResponse response;
        response.mutable_game_started();
        self.fLocalServer->sendDataToAllClients(serialize(response));
    });
}

// Sends what setOpaqueOptions and setOpaqueSummary have stored by the time the queued work runs,
// so both must be called before it. The summary also goes into the discovery record; the options
// reach connected clients only.
void LocalVRNServerImpl::commitUpdatedOpaqueOptions()
{
    LOCALGAME_LOG(debug) << "commitUpdatedOpaqueOptions";
    _post([](LocalVRNServerImpl& self) {
        if (!self.fLocalServer)
            return;
        self.fLocalServer->modifyDiscovery({{"opaque", toHex(self.fOpaqueSummary)}});
        pbl::LocalResponse response;
        auto* updated = response.mutable_game_updated();
        updated->set_options(std::string(self.fOpaqueOptions.begin(), self.fOpaqueOptions.end()));
        updated->set_summary(std::string(self.fOpaqueSummary.begin(), self.fOpaqueSummary.end()));
        self.fLocalServer->sendDataToAllClients(serialize(response));
    });
}

// An empty list is published as an empty text, unlike in advertisedRecords. This is needed to
// overwrite the former record once the last expected player is back.
void LocalVRNServerImpl::_updateExpectedPlayersInfo()
{
    std::string joined;
    for (const auto& u : fExpectedPlayers)
        joined += u + ";";
    BOOST_LOG_TRIVIAL(debug) << "_updateExpectedPlayersInfo: " << joined;
    if (fLocalServer)
        fLocalServer->modifyDiscovery({{"expectedPlayers", joined}, {"gameStatus", std::to_string(fGameStatus)}});
}

namespace {
std::vector<uint8_t> outgameResponse(const OutgameMessages& messages)
{
    pbl::LocalResponse response;
    auto* event = response.mutable_outgame_messages();
    for (const auto& kv : messages) {
        auto* m = event->add_outgame_message();
        m->set_key(kv.first);
        m->set_value(kv.second);
    }
    return serialize(response);
}
} // namespace

// Sends directly, without queuing, for handlers already running on the io_context. Outside callers
// go through sendOutgameMessages, which dispatches to it.
void LocalVRNServerImpl::_sendOutgameMessagesToAll(const OutgameMessages& messages)
{
    if (!fLocalServer)
        return;
    LOCALGAME_LOG(debug) << "sendOutgameMessages";
    fLocalServer->sendDataToAllClients(outgameResponse(messages));
    LOCALGAME_LOG(debug) << "sendOutgameMessages OUT";
}

void LocalVRNServerImpl::sendOutgameMessages(const OutgameMessages& messages)
{
    _dispatch([messages](LocalVRNServerImpl& self) { self._sendOutgameMessagesToAll(messages); });
}

// Reaches one seat's player. A computer player, a player who has disconnected and an index out of
// range have no peer to send to, so nothing is sent.
void LocalVRNServerImpl::sendOutgameMessages(uint16_t seatIndex, const OutgameMessages& messages)
{
    _dispatch([seatIndex, messages](LocalVRNServerImpl& self) {
        if (!self.fLocalServer)
            return;
        LOCALGAME_LOG(debug) << "sendOutgameMessages with iSeatIndex: " << seatIndex;
        if (seatIndex < self.fSeats.size() && self.fSeats[seatIndex].peer)
            self.fLocalServer->sendDataToOneClient(outgameResponse(messages), self.fSeats[seatIndex].peer);
        LOCALGAME_LOG(debug) << "sendOutgameMessages OUT with iSeatIndex: " << seatIndex;
    });
}

// Gives one player the current game state, for example after a return. The seat is looked up when
// the work runs, not at the call, so a player who has left by then is skipped.
void LocalVRNServerImpl::sendResumeGame(uint16_t seatIndex, const Bytes& state)
{
    LOCALGAME_LOG(debug) << "sendResumeGame";
    _dispatch([seatIndex, state](LocalVRNServerImpl& self) {
        if (!self.fLocalServer || seatIndex >= self.fSeats.size() || !self.fSeats[seatIndex].peer)
            return;
        pbl::LocalResponse response;
        response.set_game_state(std::string(state.begin(), state.end()));
        self.fLocalServer->sendDataToOneClient(serialize(response), self.fSeats[seatIndex].peer);
    });
}

} // namespace VRN

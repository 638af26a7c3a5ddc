/*
 * Runs a local multiplayer session behind one object, whether this device hosts the game or joins
 * another's. Calls from the application set up a protocol client and, for a host, a protocol
 * server, both built on one io_context that a dedicated thread runs. A host also plays as a client
 * of its own server over a loopback, so seat tables, options and messages come back through the
 * same client callbacks in both roles. Those callbacks refresh the cached state here first and
 * then call the application's listeners. Seats and options are swapped atomically as whole
 * immutable objects, while names, uuids, listeners and lists sit behind a mutex.
 */
#include "vrnlocal/LocalService.h"

#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalFactory.h"
#include "VRN/PeerName.h"
#include "vrnlocal/LocalServer.h"
#include "vrnlocal/LocalVRNServer.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <VRN/PlayerColor.h>

#include <localGame.pb.h>

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace VRN {

#define LOCALSERVICE_LOG(lvl) BOOST_LOG_TRIVIAL(lvl) << "LocalGame LocalServiceImpl::"

// Whether the player is local is not part of the client's record: the caller works it out by
// comparing the record's uuid with this device's.
LocalGamePlayerImpl::LocalGamePlayerImpl(const LocalVRNClient::PlayerInfo& info, bool local)
    : fLocal(local), fName(info.name), fBotType(info.botType), fConnected(info.connected), fMaster(info.master),
      fUuid(info.uuid), fColorIndex(info.colorIndex), fPicture(info.picture), fVariantVersions(info.variantVersions)
{}

// The availability comes from the caller, because it depends on this application's minimum host
// version as well as on the advertisement. _onAvailableServersChange explains the values.
LocalServerInfoImpl::LocalServerInfoImpl(const LocalVRNClient::AdvertizedInfo& info, int32_t availability)
    : fUuid(info.uuid), fOpaque(info.opaque), fName(info.name), fVersionText(info.version),
      fCompatible(info.compatible), fExpected(info.expected), fGameStatus(info.status), fAvailability(availability)
{}

namespace {

// The one implementation of LocalService, hidden in an unnamed namespace and reached through the
// create functions at the end. The callbacks it hands to the client and server capture a bare
// `this`, so both objects have to be released, with the loop stopped, before the service is gone.
class LocalServiceImpl : public LocalService {
public:
    LocalServiceImpl(const std::string& serviceName, const std::string& myUuid, const Version& appVersion,
                     const Version& minHostVersion, std::function<void()> threadStart);
    ~LocalServiceImpl() override;

    void resetService() override;
    void reservedOperation() override {}
    void startServer(const Bytes& options, const Bytes& summary, const PlayerColor* color, int32_t seats) override;
    void setSeatAssignmentListener(const SeatAssignmentListener& listener) override;
    void updateSeatAssignment(int16_t modifiedSeat) override;
    LocalSeatList getSeatPlayers() override;
    // The argument of count picks the kind: 0 for every taken seat, 1 for seats without a bot
    // type, 2 for seats with one.
    int32_t getPlayerCount() override { return count(0); }
    int32_t getHumanPlayerCount() override { return count(1); }
    int32_t getBotPlayerCount() override { return count(2); }
    void setAvailableServersListener(const AvailableServersListener& listener) override;
    void startBrowsing() override;
    void connectToServer(const std::shared_ptr<const LocalServerInfo>& server) override;
    void commitSetup() override;
    void setSetupCommitedListener(const SetupCommitedListener& listener) override;
    bool commitGameUpdate() override;
    void setGameUpdatedListener(const GameUpdatedListener& listener) override;
    void sendOpaqueData(const Bytes& data, int32_t) override;
    void receiveOpaqueData(const LocalVRNClient::ReactionCallback& callback) override;
    void sendOutgameMessagesToServer(const OutgameMessages& messages) override;
    void sendOutgameMessagesToAllClients(const OutgameMessages& messages) override;
    void sendOutgameMessagesToClient(uint16_t seatIndex, const OutgameMessages& messages) override;
    void setOutgameMessagesListener(const OutgameListener& listener) override;
    void setResumeGameListener(const ResumeGameListener& listener) override;
    void setPlayerReturnedListener(const std::function<void(uint16_t)>& listener) override;
    Bytes getOpaqueSummary() override;
    Bytes getSavedOpaqueState() override;
    Bytes getOpaqueOptions() override;
    bool setOpaqueState(const Bytes& state) override;
    void getOpaqueState(const LocalVRNClient::BytesCallback& callback) override;
    bool isServer() override { return fIsServer; }
    void setPlayerName(const std::string& name) override;
    void setColorIndex(int32_t index) override { fMyColorIndex = index; }
    void setPicture(const PlayerPicture& picture) override;
    int32_t getColorIndex() override { return fMyColorIndex; }
    const std::vector<std::string>& getVariantVersions() override { return fVariantVersions; }
    void setVariantVersions(const std::vector<std::string>& versions) override;
    void pauseNetwork() override;
    void resumeNetwork() override;
    void resumeBrowsing() override;
    std::string getServerName() override;
    const std::string& getServerUuid() override;
    const PlayerColor* getServerColor() override;
    Bytes saveService() override;
    void loadService(const Bytes& saved, const Bytes& opaqueState) override;
    void setSeatPlayer(uint16_t seatIndex, const std::string& botType) override;
    void setPlatformSpecific(bool platformSpecific) override
    {
        // A wish for the platform transport is dropped when the factory does not offer it, so the
        // flag can be trusted later by _factory without another check.
        fPlatformSpecific = platformSpecific && isPlatformSpecificAvailable();
    }
    // Transport 0 is the platform's own and 1 the generic one, the same numbers that _factory
    // passes to create.
    bool isPlatformSpecificAvailable() override { return LocalFactory::isPlatformAvailable(0); }
    bool isPlatformSpecific() override { return fPlatformSpecific; }
    bool updateOpaqueOptionsAndSummary(const Bytes& options, const Bytes& summary) override;
    void setAvailableColorIndexes(const std::vector<int32_t>& indexes) override;
    void notifyGameStateReady(uint16_t seatIndex, const Bytes& state) override;
    // Goes out through the client, so it works for a guest as well as for a host, whereas
    // setGameOver speaks to the server object.
    void sendTrophyUnlocked(int32_t trophy) override { fLocalVRNClient->sendTrophyUnlocked(trophy); }
    void setNewerProtocolListener(const NewerProtocolListener& listener) override;
    void setConnectionEventListener(const ConnectionEventListener&) override {}
    void setGameOver() override { fLocalVRNServer->setGameOver(); }
    std::shared_ptr<const LocalGamePlayer> getMyPlayer() override;
    void setServerIsObserver(bool observer) override;
    bool getServerIsObserver() override;

private:
    void _threadBody();
    void _startServer(const Bytes& opaqueState);
    void _startBrowsing();
    void _connect(const std::string& uuid);
    void _onAvailableServersChange(const std::vector<LocalVRNClient::AdvertizedInfo>& servers,
                                   const std::error_code& ec);
    void _onConnectionChange(const std::vector<LocalVRNClient::PlayerInfo>& table, int16_t modifiedSeat);
    void _onDisconnectedFromServer(const std::error_code& ec);
    void _onOutgameMessagesReceived(const OutgameMessages& messages, const std::string& senderUuid);
    void _onGameUpdated(const LocalVRNClient::CommitedSetup& setup, bool resuming);
    std::shared_ptr<LocalFactory> _factory();
    int32_t count(int which);
    // Hands out a snapshot: the list behind the pointer is const and is replaced rather than
    // edited, so a reader can walk it without a lock while another thread installs a new one.
    std::shared_ptr<const LocalSeatList> seats() const { return std::atomic_load(&fSeats); }
    // Replaces the whole table in one step. Readers that loaded the former list keep it alive
    // through their own pointer until they finish.
    void setSeats(LocalSeatList list)
    {
        std::atomic_store(&fSeats, std::make_shared<const LocalSeatList>(std::move(list)));
    }
    std::string myName();
    std::string myUuid();

    // Declared before the guard, which is built from it in the constructor's initializer list, and
    // so also destroyed after it.
    asio::io_context fIo;
    // Counts as outstanding work, so run() does not return while the service is merely idle
    // between network events.
    asio::executor_work_guard<asio::io_context::executor_type> fGuard;
    // Optional hook, called once on the service thread before the loop starts; it may be empty.
    std::function<void()> fThreadStart;
    std::thread fThread;
    const std::string fServiceName;
    // Not const like the service name: loadService replaces it with the uuid stored in the save,
    // so that the player is recognised as the same one.
    std::string fMyUuid;
    const Version fAppVersion;
    const Version fMinHostVersion;
    std::shared_ptr<LocalVRNClientImpl> fLocalVRNClient;
    std::shared_ptr<LocalVRNServerImpl> fLocalVRNServer;
    SeatAssignmentListener fSeatAssignmentListener;
    AvailableServersListener fAvailableServersListener;
    OutgameListener fOutgameMessagesListener;
    GameUpdatedListener fGameUpdatedListener;
    // Indexed by seat, with null for an empty seat. Go through seats() and setSeats(), which use
    // the atomic functions; a plain read or write here would race with the other thread.
    std::shared_ptr<const LocalSeatList> fSeats;
    // Accessed with std::atomic_load and std::atomic_store like fSeats. It stays null until
    // something is first stored, which getOpaqueOptions and _startServer turn into empty bytes.
    std::shared_ptr<const Bytes> fOpaqueOptions;
    Bytes fOpaqueSummary;
    Bytes fSavedOpaqueState;
    std::atomic<bool> fIsServer{false};
    // -1 stands for no colour, and getServerColor returns null for it.
    std::atomic<int32_t> fServerColorIndex{-1};
    std::atomic<int32_t> fServerNbrSeats{0};
    // Tells _startServer whether the current seats belong to a game already under way and must be
    // handed to the server as committed players.
    std::atomic<bool> fSetupCommited{false};
    // The keys a resumed host gave its seats' players, by seat (under fMutex).
    std::vector<std::string> fSavedSeatKeys;
    std::string fMyName;
    std::atomic<int32_t> fMyColorIndex{-1};
    PlayerPicture fMyPicture;
    std::string fServerName;
    // Empty means there is no server to go back to; resumeNetwork and loadService then browse
    // without connecting.
    std::string fServerUUID;
    std::atomic<bool> fPlatformSpecific{false};
    // One cached identity for each kind of transport. _startServer reuses it until the player's
    // display name changes.
    std::shared_ptr<LocalPeerID> fPlatformPeerID;
    std::shared_ptr<LocalPeerID> fGenericPeerID;
    std::shared_ptr<mdns::MdnsManager> fMdnsManager;
    std::vector<int32_t> fAvailableColorIndexes;
    std::vector<std::string> fVariantVersions;
    bool fServerIsObserver = false;
    // Guards the plain members that both threads read: names, uuids,
    // summary, listeners and lists.
    mutable std::recursive_mutex fMutex;
};

LocalServiceImpl::LocalServiceImpl(const std::string& serviceName, const std::string& myUuid, const Version& appVersion,
                                   const Version& minHostVersion, std::function<void()> threadStart)
    : fGuard(asio::make_work_guard(fIo)), fThreadStart(std::move(threadStart)), fServiceName(serviceName),
      fMyUuid(myUuid), fAppVersion(appVersion), fMinHostVersion(minHostVersion)
{
    // The objects used on the loop are created before the thread that runs it.
    fMdnsManager = mdns::MdnsManagerGeneric::create(fIo, fServiceName);
    fLocalVRNServer = LocalVRNServerImpl::create(fIo);
    fLocalVRNClient = LocalVRNClientImpl::create(fIo);
    // Started in the body rather than in the initializer list, since fMutex and other members
    // declared after fThread must be constructed before the thread can touch them.
    fThread = std::thread([this] { _threadBody(); });
}

LocalServiceImpl::~LocalServiceImpl()
{
    // Stop the loop first: nothing may run on the service thread while the
    // objects it uses are released.
    fIo.stop();
    // A thread cannot join itself, so the service has to be destroyed from some other thread, not
    // from inside one of its own listeners running on the service thread.
    if (fThread.joinable())
        fThread.join();
    fLocalVRNServer.reset();
    fLocalVRNClient.reset();
    fMdnsManager.reset();
    fPlatformPeerID.reset();
    fGenericPeerID.reset();
    // The guard has no part in ending the loop, since stop() above did that. Handlers still queued
    // at that point are not run.
    fGuard.reset();
}

// Keeps the loop alive across exceptions. One thrown by a handler leaves run(), is logged, and the
// for loop enters run() again, so a single failing handler does not end networking for the whole
// service.
void LocalServiceImpl::_threadBody()
{
    // The system limits a thread name to 15 characters plus the terminator; this one has 12. A
    // longer name would be refused and the thread would keep its old one.
    pthread_setname_np(pthread_self(), "LocalService");
    if (fThreadStart)
        fThreadStart();
    for (;;) {
        try {
            // With the work guard held until after the join, a normal return from here means that
            // the destructor called stop(). asio allows run() to be called again after an
            // exception without a restart().
            fIo.run();
            BOOST_LOG_TRIVIAL(trace) << "LocalGame LocalService thread finished";
            return;
        } catch (const std::system_error& e) {
            BOOST_LOG_TRIVIAL(error) << "LocalGame caught system_error with code " << e.code().category().name() << ":"
                                     << e.code().value() << " meaning " << e.what() << " in LocalService thread";
        } catch (...) {
            BOOST_LOG_TRIVIAL(error) << "LocalGame caught unknown error in LocalService thread";
        }
        // Covers a stop() that arrived while a handler was throwing: the thread ends here instead
        // of going round once more.
        if (fIo.stopped())
            return;
    }
}

// Returns a copy made under the lock, so the caller can use the name after another thread has
// changed it.
std::string LocalServiceImpl::myName()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fMyName;
}

std::string LocalServiceImpl::myUuid()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fMyUuid;
}

// ---------------------------------------------------------------- seats

void LocalServiceImpl::setSeatAssignmentListener(const SeatAssignmentListener& listener)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fSeatAssignmentListener = listener;
    }
    // Gives the new listener the present table at once instead of leaving it to wait for the next
    // change. -1 means that no particular seat was modified.
    updateSeatAssignment(-1);
}

// Moves the notification onto the service thread, whoever calls. Both the listener and the seats
// are read when the handler runs, not when it is posted, so two quick changes may each deliver the
// newer table, and a listener replaced in between gets the call.
void LocalServiceImpl::updateSeatAssignment(int16_t modifiedSeat)
{
    LOCALSERVICE_LOG(debug) << "updateSeatAssignment";
    asio::post(fIo, [this, modifiedSeat]() {
        SeatAssignmentListener listener;
        {
            std::lock_guard<std::recursive_mutex> lock(fMutex);
            // The copy lets the listener run without the lock. Otherwise a slow listener would
            // block every getter that needs fMutex on other threads.
            listener = fSeatAssignmentListener;
        }
        if (listener)
            listener(getSeatPlayers(), modifiedSeat, std::error_code());
    });
}

LocalSeatList LocalServiceImpl::getSeatPlayers()
{
    // Null until the first setSeats, which callers see as an empty table. The result is a copy of
    // the list, but the player objects in it are shared.
    auto list = seats();
    return list ? *list : LocalSeatList();
}

// Empty seats are skipped for all three kinds. With a human, an empty seat and a bot in the table,
// kinds 0, 1 and 2 give 2, 1 and 1.
int32_t LocalServiceImpl::count(int which)
{
    int32_t n = 0;
    for (const auto& p : getSeatPlayers()) {
        if (!p)
            continue;
        const bool bot = !p->getBotType().empty();
        if (which == 0 || (which == 1 && !bot) || (which == 2 && bot))
            ++n;
    }
    return n;
}

// Finds the first seat whose record carried this device's uuid. Null means that the player has no
// seat, for example while browsing.
std::shared_ptr<const LocalGamePlayer> LocalServiceImpl::getMyPlayer()
{
    for (const auto& p : getSeatPlayers())
        if (p && p->isLocal())
            return p;
    return nullptr;
}

void LocalServiceImpl::setSeatPlayer(uint16_t seatIndex, const std::string& botType)
{
    LOCALSERVICE_LOG(debug) << "setSeatPlayer";
    // fSeats is not changed here; it follows when the client reports a new table to
    // _onConnectionChange.
    fLocalVRNServer->setSeatPlayer(seatIndex, botType);
}

// ---------------------------------------------------------------- hosting, browsing, joining

std::shared_ptr<LocalFactory> LocalServiceImpl::_factory()
{
    // The flag is read afresh for each new transport, so setPlatformSpecific affects the next
    // start or browse and leaves the running transport as it is.
    return LocalFactory::create(fPlatformSpecific ? 0 : 1, fMdnsManager);
}

void LocalServiceImpl::startServer(const Bytes& options, const Bytes& summary, const PlayerColor* color, int32_t seats)
{
    LOCALSERVICE_LOG(debug) << "startServer";
    // All the fields below are set before _startServer, which reads them back rather than taking
    // them as arguments; loadService fills the same fields from a save and then shares that
    // method.
    fIsServer = true;
    fServerColorIndex = color ? color->getIndex() : -1;
    fServerNbrSeats = seats;
    std::atomic_store(&fOpaqueOptions, std::make_shared<const Bytes>(options));
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fOpaqueSummary = summary;
        // A hosted game goes by its player's name as it is at this moment.
        fServerName = fMyName;
        fServerUUID.clear();
    }
    // Must be false for a new game, or _startServer would pass seated players on as those of a
    // running one.
    fSetupCommited = false;
    setSeats({});
    // Drops what the client remembers of an earlier game before the new server is attached.
    fLocalVRNClient->forgetGame();
    // The empty state marks a fresh game; loadService passes the saved state instead.
    _startServer({});
}

// Builds one transport and hangs both halves on it: the server directly, the client through the
// transport's loopback. Both are fully configured before the server is started, and the host's
// client connects last.
void LocalServiceImpl::_startServer(const Bytes& opaqueState)
{
    LOCALSERVICE_LOG(debug) << "_startServer";
    auto factory = _factory();
    auto transport = LocalServerImpl::create(fIo, factory);
    // Read once, so that the peer identity and the client carry the same name even if
    // setPlayerName is called meanwhile.
    const std::string name = myName();
    const std::string uuid = myUuid();
    std::shared_ptr<LocalPeerID> peer;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        auto& cached = fPlatformSpecific ? fPlatformPeerID : fGenericPeerID;
        // A new identity is made only for the first use or after a change of name; otherwise
        // restarts keep presenting the same one.
        if (!cached || cached->getDisplayName() != name)
            cached = factory->createPeerID(name);
        peer = cached;
    }
    transport->setPeerID(peer);
    transport->setServiceName(fServiceName);

    auto options = std::atomic_load(&fOpaqueOptions);
    std::vector<CommitedPlayer> committed;
    std::vector<std::string> keys;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        // Swapping takes the keys out of the member, so keys loaded from a save serve one start
        // only and cannot leak into a later game.
        keys.swap(fSavedSeatKeys);
    }
    // Without loaded keys, those the server object already holds are taken, before it is
    // reconfigured below.
    if (keys.empty())
        keys = fLocalVRNServer->seatKeys();
    // Only a committed setup hands over its seats. A new game starts with an empty list and fills
    // up as players arrive.
    if (fSetupCommited) {
        const auto list = getSeatPlayers();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i])
                continue;
            CommitedPlayer c;
            c.name = list[i]->getName();
            c.uuid = list[i]->getUuid();
            c.botType = list[i]->getBotType();
            // Empty seats are left out of the list, so each player must carry the original
            // position: a table of A, empty, B yields two entries with seat indexes 0 and 2.
            c.seatIndex = static_cast<uint16_t>(i);
            c.colorIndex = list[i]->getColorIndex();
            // The key list may be shorter than the table; a seat beyond its end gets an empty key.
            c.key = i < keys.size() ? keys[i] : std::string();
            committed.push_back(c);
        }
    }
    {
        // Held across the setters because the summary, the colour indexes and the observer flag
        // are guarded members read while filling the server.
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fLocalVRNServer->setLocalServer(transport);
        fLocalVRNServer->setOpaqueOptions(options ? *options : Bytes());
        fLocalVRNServer->setServerColorIndex(fServerColorIndex);
        // A negative count becomes 0 first. Cast directly, -1 would turn into 65535 seats.
        fLocalVRNServer->setNbrSeats(static_cast<uint16_t>(std::max(0, fServerNbrSeats.load())));
        fLocalVRNServer->setOpaqueState(opaqueState);
        // The host's player uuid doubles as the server's uuid, which is why _connect further down
        // can use the same value to reach this very server.
        fLocalVRNServer->setServerUuid(uuid);
        fLocalVRNServer->setOpaqueSummary(fOpaqueSummary);
        fLocalVRNServer->setServerVersion(fAppVersion.toString());
        fLocalVRNServer->setAvailableColorIndexes(fAvailableColorIndexes);
        fLocalVRNServer->setServerIsObserver(fServerIsObserver);
    }
    fLocalVRNServer->setCommitedPlayers(committed);
    fLocalVRNServer->setOutgameMessagesListener([this](const OutgameMessages& m, const std::string& sender) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNServerImpl::startServer fOutgameMessagesListener";
        _onOutgameMessagesReceived(m, sender);
    });
    fLocalVRNServer->startLoopback();

    // From here on the host's client talks to the server through the loopback end of the transport
    // built above, so the host's own seat is handled like a guest's.
    fLocalVRNClient->setLocalClient(transport->getLoopbackClient());
    fLocalVRNClient->setServiceName(fServiceName);
    fLocalVRNClient->setMyName(name);
    fLocalVRNClient->setConnectedPlayersListener([this](const std::vector<LocalVRNClient::PlayerInfo>& t, int16_t s) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fConnectedPlayersListener";
        _onConnectionChange(t, s);
    });
    fLocalVRNClient->setGameUpdatedListener([this](const LocalVRNClient::CommitedSetup& setup, bool resuming) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fGameUpdatedListener";
        _onGameUpdated(setup, resuming);
    });
    fLocalVRNClient->setOutgameMessagesListener([this](const OutgameMessages& m, const std::string& sender) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVrnClientImpl::fOutgameMessagesListener";
        _onOutgameMessagesReceived(m, sender);
    });
    fLocalVRNClient->setMyUuid(uuid);
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        // Replaces the cleared or loaded value, so that resumeNetwork finds the way back to this
        // server after a pause.
        fServerUUID = uuid;
    }
    fLocalVRNClient->startBrowsing();
    // Listening first: the host's own player, seated at once, is announced to a session.
    fLocalVRNServer->startServer([this](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalAdvertizerGeneric::fDidNotStartListner";
        _onDisconnectedFromServer(ec);
    });
    _connect(uuid);
}

// Clears what remains of an earlier hosted or joined game before looking for servers, so that the
// getters do not go on describing the old one.
void LocalServiceImpl::startBrowsing()
{
    LOCALSERVICE_LOG(debug) << "startBrowsing";
    fIsServer = false;
    setSeats({});
    // Stores an empty value rather than null; getOpaqueOptions gives empty bytes either way.
    std::atomic_store(&fOpaqueOptions, std::make_shared<const Bytes>());
    fServerColorIndex = -1;
    fSetupCommited = false;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fServerUUID.clear();
        fServerName.clear();
    }
    fLocalVRNClient->forgetGame();
    _startBrowsing();
}

// Gives the client a new transport and the player's current details, then begins the search. Also
// used by loadService for a guest, which keeps the state it has just loaded because the clearing
// is done in startBrowsing.
void LocalServiceImpl::_startBrowsing()
{
    LOCALSERVICE_LOG(debug) << "_startBrowsing";
    auto factory = _factory();
    const std::string name = myName();
    // Only the client protocol uses it, and only on the service thread.
    auto transport = LocalClientImpl::create(fIo, factory, fServiceName, name);
    PlayerPicture picture;
    std::vector<std::string> variants;
    {
        // The picture and the variants are copied under the lock, so the client's setters can be
        // called after it is released.
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        picture = fMyPicture;
        variants = fVariantVersions;
    }
    fLocalVRNClient->setLocalClient(transport);
    fLocalVRNClient->setServiceName(fServiceName);
    fLocalVRNClient->setMyName(name);
    fLocalVRNClient->setMyColorIndex(fMyColorIndex);
    fLocalVRNClient->setMyPicture(picture);
    fLocalVRNClient->setVariantVersions(variants);
    fLocalVRNClient->setConnectedPlayersListener([this](const std::vector<LocalVRNClient::PlayerInfo>& t, int16_t s) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fConnectedPlayersListener";
        _onConnectionChange(t, s);
    });
    fLocalVRNClient->setGameUpdatedListener([this](const LocalVRNClient::CommitedSetup& setup, bool resuming) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fGameUpdatedListener";
        _onGameUpdated(setup, resuming);
    });
    fLocalVRNClient->setMyUuid(myUuid());
    fLocalVRNClient->setAvailableServersChangeListener(
        [this](const std::vector<LocalVRNClient::AdvertizedInfo>& l, const std::error_code& ec) {
            BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fAvailableServersChangeListener";
            _onAvailableServersChange(l, ec);
        });
    fLocalVRNClient->setDisconnectionListener([this](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fDisconnectionListener";
        _onDisconnectedFromServer(ec);
    });
    fLocalVRNClient->setOutgameMessagesListener([this](const OutgameMessages& m, const std::string& sender) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fOutgameMessagesListener";
        _onOutgameMessagesReceived(m, sender);
    });
    // Comes last, so that the first servers found already meet their listener.
    fLocalVRNClient->startBrowsing();
}

void LocalServiceImpl::connectToServer(const std::shared_ptr<const LocalServerInfo>& server)
{
    // A null server is ignored and leaves the present state untouched.
    if (!server)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        // Noted before the attempt, so that a pause and resume goes back to the chosen server.
        fServerUUID = server->getUuid();
    }
    LOCALSERVICE_LOG(debug) << "connectToServer fServerUUID = " << server->getUuid()
                            << ", fServerName = " << server->getName();
    // The hello carries the name the player has now, not the one browsing began with.
    fLocalVRNClient->setMyName(myName());
    _connect(server->getUuid());
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // The advertised summary serves until the host sends an update; _onGameUpdated then replaces
    // it.
    fOpaqueSummary = server->getOpaqueData();
    fServerName = server->getName();
}

void LocalServiceImpl::_connect(const std::string& uuid)
{
    LOCALSERVICE_LOG(debug) << "_connect iServerUid = " << uuid;
    // The completion's code goes on to the seat listener with an empty table, by the same route as
    // a later loss of the connection.
    fLocalVRNClient->connect(uuid, [this](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::connect[completion] error = " << ec.message();
        _onDisconnectedFromServer(ec);
    });
}

// Translates advertisements into the application's server list and rates each one. The list is
// rebuilt in full on every call, so a server that has gone simply no longer appears.
void LocalServiceImpl::_onAvailableServersChange(const std::vector<LocalVRNClient::AdvertizedInfo>& servers,
                                                 const std::error_code& ec)
{
    LOCALSERVICE_LOG(debug) << "_onAvailableServersChange";
    AvailableServersListener listener;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        listener = fAvailableServersListener;
    }
    if (!listener)
        return;
    LocalServerList list;
    for (const auto& s : servers) {
        LOCALSERVICE_LOG(debug) << "_onAvailableServersChange server available name = " << s.name;
        // 0 means that the server can be joined, 1 that its version is below the minimum for
        // hosts, 2 that it is not compatible. The second test overrides the first: with a minimum
        // of 3.0, an incompatible server at 2.5 gets 2, not 1.
        int32_t availability = 0;
        if (Version(s.version) < fMinHostVersion)
            availability = 1;
        if (!s.compatible)
            availability = 2;
        list.push_back(std::make_shared<const LocalServerInfoImpl>(s, availability));
    }
    listener(list, ec);
}

// Turns the client's table into player objects and installs it. List position is the seat index,
// so an untaken record has to become a null entry rather than be left out.
void LocalServiceImpl::_onConnectionChange(const std::vector<LocalVRNClient::PlayerInfo>& table, int16_t modifiedSeat)
{
    LOCALSERVICE_LOG(debug) << "_onConnectionChange";
    const std::string uuid = myUuid();
    LocalSeatList list;
    for (const auto& record : table) {
        // The comparison of uuids decides who is local, and getMyPlayer relies on that mark.
        if (record.taken)
            list.push_back(std::make_shared<const LocalGamePlayerImpl>(record, record.uuid == uuid));
        else
            list.push_back(nullptr);
    }
    setSeats(std::move(list));
    // The client's colours replace those held here, so a colour set with setColorIndex lasts only
    // until the next table arrives.
    fServerColorIndex = fLocalVRNClient->getServerColorIndex();
    fMyColorIndex = fLocalVRNClient->getMyColorIndex();
    // Must follow setSeats, because the posted handler reads the table again when it runs.
    updateSeatAssignment(modifiedSeat);
}

// Tells the listener of an empty table and the reason, but leaves fSeats as it was. getSeatPlayers
// therefore still returns the last known players, and resumeNetwork can rebuild the table from
// them. The listener is called directly on the current thread, not posted.
void LocalServiceImpl::_onDisconnectedFromServer(const std::error_code& ec)
{
    LOCALSERVICE_LOG(debug) << "_onDisconnectedFromServer";
    SeatAssignmentListener listener;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        listener = fSeatAssignmentListener;
    }
    if (listener)
        listener({}, -1, ec);
}

void LocalServiceImpl::_onOutgameMessagesReceived(const OutgameMessages& messages, const std::string& senderUuid)
{
    LOCALSERVICE_LOG(debug) << "_onOutgameMessagesReceived";
    OutgameListener listener;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        listener = fOutgameMessagesListener;
    }
    if (!listener)
        return;
    // No sender uuid means that the messages belong to no player; the listener gets them once with
    // a null player.
    if (senderUuid.empty()) {
        listener(messages, nullptr, std::error_code());
        return;
    }
    // The sender is looked up among the present seats. Messages from a uuid that holds no seat
    // reach no listener.
    for (const auto& p : getSeatPlayers())
        if (p && p->getUuid() == senderUuid)
            listener(messages, p, std::error_code());
}

void LocalServiceImpl::_onGameUpdated(const LocalVRNClient::CommitedSetup& setup, bool resuming)
{
    // Options and summary are stored before the listener is called, so a listener that asks for
    // them gets the new values.
    std::atomic_store(&fOpaqueOptions, std::make_shared<const Bytes>(setup.options));
    GameUpdatedListener listener;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fOpaqueSummary = setup.summary;
        listener = fGameUpdatedListener;
    }
    if (listener)
        listener(resuming);
}

// ---------------------------------------------------------------- reset, pause, resume

void LocalServiceImpl::resetService()
{
    LOCALSERVICE_LOG(debug) << "resetService";
    if (fLocalVRNClient) {
        // The listeners are removed before disconnecting, so that a deliberate reset is not
        // reported to the application as a lost server.
        fLocalVRNClient->setAvailableServersChangeListener({});
        fLocalVRNClient->setConnectedPlayersListener({});
        fLocalVRNClient->setDisconnectionListener({});
        fLocalVRNClient->setOutgameMessagesListener({});
        fLocalVRNClient->disconnect();
        fLocalVRNClient->setLocalClient(nullptr);
        // The next game's first data must wait for its own engine.
        fLocalVRNClient->forgetGame();
    } else {
        LOCALSERVICE_LOG(error) << "resetService fLocalVRNClient is nullptr";
    }
    if (fLocalVRNServer) {
        // Only a host has a running server to stop, but the transport is detached below in both
        // roles.
        if (fIsServer) {
            fLocalVRNServer->setOutgameMessagesListener({});
            fLocalVRNServer->stopServer();
        }
        fLocalVRNServer->setLocalServer(nullptr);
    } else {
        LOCALSERVICE_LOG(error) << "resetService fLocalVRNServer is nullptr";
    }
    // Idle: the next set-up starts from no seats (a saved game loads its own).
    setSeats({});
}

// Closes the connections but keeps the seats, the server uuid and the transports, which is what
// resumeNetwork needs to pick up the same game.
void LocalServiceImpl::pauseNetwork()
{
    LOCALSERVICE_LOG(debug) << "pauseNetwork";
    // Removed first: the application asked for the pause, so the disconnect that follows must not
    // look like a failure. resumeNetwork and resumeBrowsing put the listener back.
    fLocalVRNClient->setDisconnectionListener({});
    fLocalVRNClient->disconnect();
    fLocalVRNServer->stopServer();
}

// Shows the kept players again, then rejoins the server known before the pause. A host also starts
// its server again, with the setup it already holds.
void LocalServiceImpl::resumeNetwork()
{
    LOCALSERVICE_LOG(debug) << "resumeNetwork";
    std::vector<LocalVRNClient::PlayerInfo> table;
    for (const auto& p : getSeatPlayers()) {
        // A fresh record for each seat. Only the fields filled below survive; the connected and
        // master marks, picture and variants fall back to their defaults until the client reports
        // a new table.
        LocalVRNClient::PlayerInfo info;
        if (p) {
            info.uuid = p->getUuid();
            info.name = p->getName();
            info.botType = p->getBotType();
            info.colorIndex = p->getColorIndex();
            info.taken = true;
        }
        // Done for empty seats too, as an untaken record, to keep every later player at the right
        // index.
        table.push_back(info);
    }
    _onConnectionChange(table, -1);
    fLocalVRNClient->setDisconnectionListener([this](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fDisconnectionListener";
        _onDisconnectedFromServer(ec);
    });
    fLocalVRNClient->startBrowsing();
    std::string serverUuid;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        serverUuid = fServerUUID;
    }
    // No server was hosted or chosen before the pause, so browsing is all there is to resume.
    if (serverUuid.empty())
        return;
    // The host's own client connects over the loopback, so that end is opened before the attempt.
    if (fIsServer)
        fLocalVRNServer->startLoopback();
    _connect(serverUuid);
    if (fIsServer) {
        fLocalVRNServer->startServer([this](const std::error_code& ec) {
            BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalAdvertizerGeneric::fDidNotStartListner";
            _onDisconnectedFromServer(ec);
        });
    }
}

void LocalServiceImpl::resumeBrowsing()
{
    // Restores the listener that pauseNetwork removed. Unlike resumeNetwork, this neither touches
    // the seats nor connects to a known server.
    fLocalVRNClient->setDisconnectionListener([this](const std::error_code& ec) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalVRNClientImpl::fDisconnectionListener";
        _onDisconnectedFromServer(ec);
    });
    fLocalVRNClient->startBrowsing();
}

// ---------------------------------------------------------------- listeners and data

void LocalServiceImpl::setAvailableServersListener(const AvailableServersListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fAvailableServersListener = listener;
}

void LocalServiceImpl::setOutgameMessagesListener(const OutgameListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fOutgameMessagesListener = listener;
}

void LocalServiceImpl::setGameUpdatedListener(const GameUpdatedListener& listener)
{
    // Posted rather than set at once: handlers already queued still see the former listener, and
    // the new one is not yet in force when this method returns.
    asio::post(fIo, [this, listener]() {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fGameUpdatedListener = listener;
    });
}

void LocalServiceImpl::setSetupCommitedListener(const SetupCommitedListener& listener)
{
    // The wrapper does more than forward: besides loadService, it is the only place that sets
    // fSetupCommited. It therefore has to be installed before a game starts, and it does its work
    // even when the given listener is empty.
    fLocalVRNClient->setGameStartedListener([this, listener](const LocalVRNClient::CommitedSetup& setup) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalServiceImpl::fSetupCommitedTrigger";
        std::atomic_store(&fOpaqueOptions, std::make_shared<const Bytes>(setup.options));
        fSetupCommited = true;
        if (listener)
            listener(getSeatPlayers());
    });
}

void LocalServiceImpl::setResumeGameListener(const ResumeGameListener& listener)
{
    // The client is given a callable wrapper even for an empty listener; the check inside makes
    // the call do nothing.
    fLocalVRNClient->setGameStateListener([listener](const Bytes& state) {
        BOOST_LOG_TRIVIAL(debug) << "LocalGame LocalServiceImpl::ResumeGameListener";
        if (listener)
            listener(state);
    });
}

void LocalServiceImpl::setPlayerReturnedListener(const std::function<void(uint16_t)>& listener)
{
    fLocalVRNServer->setPlayerReturnedListener(listener);
}

void LocalServiceImpl::setNewerProtocolListener(const NewerProtocolListener& listener)
{
    // The flag tells the application which side noticed the newer protocol: false when it was the
    // client, true when it was the server.
    fLocalVRNClient->setNewerProtocolListener([listener]() {
        if (listener)
            listener(false);
    });
    fLocalVRNServer->setNewerProtocolListener([listener]() {
        if (listener)
            listener(true);
    });
}

void LocalServiceImpl::commitSetup()
{
    LOCALSERVICE_LOG(debug) << "commitSetup";
    // Only asks the server to commit. fSetupCommited changes later, when the client's game-started
    // trigger runs.
    fLocalVRNServer->commitSetup();
}

bool LocalServiceImpl::commitGameUpdate()
{
    if (!fIsServer)
        return false;
    LOCALSERVICE_LOG(debug) << "commitGameUpdate";
    // Publishes the options that updateOpaqueOptionsAndSummary gave to the server earlier, so that
    // call has to come first. A guest gets false and nothing is sent.
    fLocalVRNServer->commitUpdatedOpaqueOptions();
    return true;
}

bool LocalServiceImpl::updateOpaqueOptionsAndSummary(const Bytes& options, const Bytes& summary)
{
    LOCALSERVICE_LOG(debug) << "updateOpaqueOptionsAndSummary";
    // The copies kept here are updated in both roles. False therefore means that no server was
    // told, not that nothing changed.
    std::atomic_store(&fOpaqueOptions, std::make_shared<const Bytes>(options));
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fOpaqueSummary = summary;
    }
    if (!fIsServer)
        return false;
    fLocalVRNServer->setOpaqueOptions(options);
    fLocalVRNServer->setOpaqueSummary(summary);
    return true;
}

bool LocalServiceImpl::setOpaqueState(const Bytes& state)
{
    if (!fIsServer)
        return false;
    // Given to the server only; fSavedOpaqueState keeps the state that came with loadService.
    fLocalVRNServer->setOpaqueState(state);
    return true;
}

void LocalServiceImpl::getOpaqueState(const LocalVRNClient::BytesCallback& callback)
{
    fLocalVRNClient->getOpaqueState(callback);
}

void LocalServiceImpl::sendOpaqueData(const Bytes& data, int32_t index)
{
    LOCALSERVICE_LOG(debug) << "sendOpaqueData";
    // A negative index wraps in the cast: -1 goes out as 4294967295.
    fLocalVRNClient->sendOpaqueData(data, static_cast<uint32_t>(index));
}

void LocalServiceImpl::receiveOpaqueData(const LocalVRNClient::ReactionCallback& callback)
{
    LOCALSERVICE_LOG(debug) << "receiveOpaqueData";
    fLocalVRNClient->receiveOpaqueData(callback);
}

void LocalServiceImpl::sendOutgameMessagesToServer(const OutgameMessages& messages)
{
    LOCALSERVICE_LOG(debug) << "sendOutgameMessagesToServer";
    fLocalVRNClient->sendOutgameMessages(messages);
}

void LocalServiceImpl::sendOutgameMessagesToAllClients(const OutgameMessages& messages)
{
    LOCALSERVICE_LOG(debug) << "sendOutgameMessagesToAllClients";
    fLocalVRNServer->sendOutgameMessages(messages);
}

void LocalServiceImpl::sendOutgameMessagesToClient(uint16_t seatIndex, const OutgameMessages& messages)
{
    LOCALSERVICE_LOG(debug) << "sendOutgameMessagesToClient";
    fLocalVRNServer->sendOutgameMessages(seatIndex, messages);
}

void LocalServiceImpl::notifyGameStateReady(uint16_t seatIndex, const Bytes& state)
{
    // Logs only the size of the state, not its content.
    BOOST_LOG_TRIVIAL(debug) << "LocalServiceImpl::notifyGameStateReady: iSeatIndex(" << seatIndex << "), state("
                             << state.size() << " bytes)";
    fLocalVRNServer->sendResumeGame(seatIndex, state);
}

LocalService::Bytes LocalServiceImpl::getOpaqueSummary()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fOpaqueSummary;
}

LocalService::Bytes LocalServiceImpl::getSavedOpaqueState()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // Set by loadService alone, so this is the state the service was restored with, and empty
    // bytes if nothing was loaded.
    return fSavedOpaqueState;
}

LocalService::Bytes LocalServiceImpl::getOpaqueOptions()
{
    auto options = std::atomic_load(&fOpaqueOptions);
    return options ? *options : Bytes();
}

void LocalServiceImpl::setPlayerName(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // Only stored: the client is told at the next start, browse or connect, and the peer identity
    // is renewed at the next server start.
    fMyName = name;
}

void LocalServiceImpl::setPicture(const PlayerPicture& picture)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        // Kept for the client's next setup in _startBrowsing, besides being passed on at once
        // below.
        fMyPicture = picture;
    }
    fLocalVRNClient->setMyPicture(picture);
}

void LocalServiceImpl::setVariantVersions(const std::vector<std::string>& versions)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // Takes effect with the next _startBrowsing, which hands the list to the client.
    fVariantVersions = versions;
}

void LocalServiceImpl::setAvailableColorIndexes(const std::vector<int32_t>& indexes)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // Read by _startServer, so a change made while hosting waits for the next start. The same
    // holds for the observer flag below.
    fAvailableColorIndexes = indexes;
}

void LocalServiceImpl::setServerIsObserver(bool observer)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fServerIsObserver = observer;
}

bool LocalServiceImpl::getServerIsObserver()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fServerIsObserver;
}

std::string LocalServiceImpl::getServerName()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fServerName;
}

const std::string& LocalServiceImpl::getServerUuid()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fServerUUID;
}

const PlayerColor* LocalServiceImpl::getServerColor()
{
    // Read once into a local, so the value tested below is the one looked up even if the service
    // thread changes the colour in between.
    const int32_t index = fServerColorIndex;
    auto* colors = PlayerColors::getInstance();
    if (index < 0 || !colors)
        return nullptr;
    return colors->getColorAt(static_cast<unsigned>(index));
}

// ---------------------------------------------------------------- saving

LocalService::Bytes LocalServiceImpl::saveService()
{
    LOCALSERVICE_LOG(debug) << "saveService";
    // Gathers the state into one protobuf record that loadService reads back. The game state
    // itself is not in it; the application keeps that and passes it to loadService separately.
    com::vornhale::local::LocalService record;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        record.set_is_server(fIsServer);
        record.set_server_uuid(fServerUUID);
        record.set_my_player_uuid(fMyUuid);
        record.set_opaque_summary(std::string(fOpaqueSummary.begin(), fOpaqueSummary.end()));
        const std::string key = fLocalVRNClient->getSeatKey(fServerUUID);
        // Left unset when there is no key, because loadService tests for the field's presence.
        if (!key.empty())
            record.set_my_seat_key(key);
    }
    // The host keeps the keys it gave; its own seat is taken back over loopback.
    const std::vector<std::string> keys = fIsServer ? fLocalVRNServer->seatKeys() : std::vector<std::string>();
    const auto players = getSeatPlayers();
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& p = players[i];
        // Added before the test for a player, so that an empty seat still takes up a record. A
        // table of A, empty, B is saved as three records, the middle one without a name, and
        // loadService takes a missing name to mean an empty seat.
        auto* seat = record.add_seat();
        if (!p)
            continue;
        seat->set_name(p->getName());
        seat->set_uuid(p->getUuid());
        seat->set_is_connected(p->isConnected());
        if (!p->getBotType().empty())
            seat->set_bot_type(p->getBotType());
        // For a guest the key list is empty, so the first test already keeps this field out of the
        // save.
        if (i < keys.size() && !keys[i].empty() && p->getUuid() != myUuid())
            seat->set_seat_key(keys[i]);
    }
    record.set_platform_specific(fPlatformSpecific);
    const Bytes options = getOpaqueOptions();
    record.set_opaque_options(std::string(options.begin(), options.end()));
    record.set_server_color_index(fServerColorIndex);
    record.set_server_nbr_seats(fServerNbrSeats);
    // Sized from the record itself, so the serialized bytes fill the buffer exactly.
    Bytes out(record.ByteSizeLong());
    record.SerializeToArray(out.data(), static_cast<int>(out.size()));
    return out;
}

void LocalServiceImpl::loadService(const Bytes& saved, const Bytes& opaqueState)
{
    // Restores the role, identity, seats and options first and touches the network last, because
    // _startServer and _startBrowsing read all of it from the members.
    LOCALSERVICE_LOG(debug) << "loadService";
    com::vornhale::local::LocalService record;
    if (!record.ParseFromArray(saved.data(), static_cast<int>(saved.size())))
        LOCALSERVICE_LOG(error) << "loadService - the saved service does not parse completely";
    fIsServer = record.is_server();
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        // Has to be in place before the seats are read: the loop below compares against it to find
        // the local player, and a host reuses it as its server uuid.
        fMyUuid = record.my_player_uuid();
        fOpaqueSummary = Bytes(record.opaque_summary().begin(), record.opaque_summary().end());
        fSavedOpaqueState = opaqueState;
    }
    // Only the generic transport exists; a saved wish for another one gets it.
    fPlatformSpecific = record.platform_specific() && isPlatformSpecificAvailable();
    std::atomic_store(&fOpaqueOptions,
                      std::make_shared<const Bytes>(record.opaque_options().begin(), record.opaque_options().end()));
    LocalSeatList list;
    std::vector<std::string> keys;
    const std::string uuid = myUuid();
    std::string savedName;
    for (const auto& seat : record.seat()) {
        // One entry for each seat record, empty seats included, so that the index of a key equals
        // the index of its seat in _startServer.
        keys.push_back(fIsServer ? seat.seat_key() : std::string());
        if (!seat.has_name()) {
            list.push_back(nullptr);
            continue;
        }
        LocalVRNClient::PlayerInfo info;
        info.uuid = seat.uuid();
        info.name = sanitizePeerName(seat.name());
        info.botType = seat.bot_type();
        info.taken = true;
        // Takes the name from the player's own seat, the first one with a name that is not empty,
        // for use below if the application has set none.
        if (info.uuid == uuid && savedName.empty())
            savedName = info.name;
        list.push_back(std::make_shared<const LocalGamePlayerImpl>(info, info.uuid == uuid));
    }
    // Worked out before the list is moved away on the next line. A table with only empty seats
    // does not count as a started game.
    const bool seated = std::any_of(list.begin(), list.end(), [](const auto& p) { return p != nullptr; });
    setSeats(std::move(list));
    {
        // A program started to resume has been told no name yet: the others
        // would see a nameless player come back.
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        // A name that the application has already set wins over the saved one.
        if (fMyName.empty())
            fMyName = savedName;
    }
    // A resumed host takes its saved players back in their seats, as a
    // started game: they return by their uuids, nobody new sits down.
    if (fIsServer && seated)
        fSetupCommited = true;
    {
        // The keys must be stored before _startServer runs, since it takes them from this member.
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fServerUUID = record.server_uuid();
        fSavedSeatKeys = std::move(keys);
    }
    // Handed over before any connection is made, so that the client holds the key for this server
    // when it asks for its seat back.
    if (record.has_my_seat_key())
        fLocalVRNClient->setSeatKey(record.server_uuid(), record.my_seat_key());
    fServerColorIndex = record.server_color_index();
    fServerNbrSeats = record.server_nbr_seats();
    if (fIsServer) {
        // Puts the host's own uuid in fServerUUID, over the value loaded above, and connects the
        // host's client itself, so nothing is left to do here.
        _startServer(opaqueState);
        return;
    }
    _startBrowsing();
    const std::string serverUuid = getServerUuid();
    // Browsing is started before connecting, as in _startServer and resumeNetwork. A save without
    // a server uuid leaves the guest browsing with its seats loaded.
    if (!serverUuid.empty())
        _connect(serverUuid);
}

} // namespace

// The caller owns the service, whose thread is already running when this returns. No hook is
// passed, so that thread goes straight into its loop.
std::unique_ptr<LocalService> createLocalService(const std::string& serviceName, const std::string& myUuid,
                                                 const Version& appVersion, const Version& minHostVersion)
{
    return std::make_unique<LocalServiceImpl>(serviceName, myUuid, appVersion, minHostVersion, nullptr);
}

// Same service with a hook that runs on the service thread ahead of any handler. The hook must not
// throw: it is called outside the try block that protects the loop, and an exception leaving the
// thread would end the program.
std::unique_ptr<LocalService> createLocalServiceForTesting(const std::string& serviceName, const std::string& myUuid,
                                                           const Version& appVersion, const Version& minHostVersion,
                                                           std::function<void()> onServiceThread)
{
    return std::make_unique<LocalServiceImpl>(serviceName, myUuid, appVersion, minHostVersion,
                                              std::move(onServiceThread));
}

} // namespace VRN

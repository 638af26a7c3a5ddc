#pragma once
// Game-protocol host of a local game: admits players, keeps the seat table
// and relays the participants' opaque game data.
//
// Names from players are sanitised (VRN/PeerName.h) before they are kept
// or sent on. A player whose hello carries a seat_key gets a random key to
// its seat in its own welcome; that seat is then taken back only with the
// key, not with the uuid that every peer sees. A hello without a uuid gets
// no seat. Peers refused for want of a seat are remembered (so that their
// retries go unanswered) up to kMaxRefusedPeers, the oldest forgotten first.
#include "vrnlocal/LocalGameTypes.h"
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/LocalServer.h"

#include <asio.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace com::vornhale::local {
class HelloEvent;
class ToServerAction;
class OutgameMessagesEvent;
class LocalQuery;
} // namespace com::vornhale::local

namespace VRN {

class LocalVRNServer : public std::enable_shared_from_this<LocalVRNServer> {
public:
    using Bytes = std::vector<uint8_t>;
    using StartCallback = std::function<void(const std::error_code&)>;
    using OutgameMessagesListener = std::function<void(const OutgameMessages&, const std::string&)>;
    using PlayerReturnedListener = std::function<void(uint16_t)>;
    using NewerProtocolListener = std::function<void()>;

    virtual ~LocalVRNServer() = default;
    virtual void setLocalServer(std::shared_ptr<LocalServer> server) = 0;
    virtual void setOpaqueOptions(Bytes options) = 0;
    virtual void setOpaqueState(Bytes state) = 0;
    virtual void setServerColorIndex(int32_t index) = 0;
    virtual void setNbrSeats(uint16_t count) = 0;
    virtual void setOpaqueSummary(const Bytes& summary) = 0;
    virtual void setServerUuid(const std::string& uuid) = 0;
    virtual void setServerVersion(const std::string& version) = 0;
    virtual void setAvailableColorIndexes(std::vector<int32_t> indexes) = 0;
    virtual void setServerIsObserver(bool observer) = 0;
    virtual void startLoopback() = 0;
    virtual void setCommitedPlayers(const std::vector<CommitedPlayer>& players) = 0;
    virtual void startServer(const StartCallback& callback) = 0;
    virtual void stopServer() = 0;
    virtual void commitSetup() = 0;
    virtual void setSeatPlayer(uint16_t seatIndex, const std::string& botType) = 0;
    virtual void commitUpdatedOpaqueOptions() = 0;
    virtual void setOutgameMessagesListener(const OutgameMessagesListener& listener) = 0;
    virtual void sendOutgameMessages(uint16_t seatIndex, const OutgameMessages& messages) = 0;
    virtual void sendOutgameMessages(const OutgameMessages& messages) = 0;
    virtual void setPlayerReturnedListener(const PlayerReturnedListener& listener) = 0;
    virtual void sendResumeGame(uint16_t seatIndex, const Bytes& state) = 0;
    virtual void setNewerProtocolListener(const NewerProtocolListener& listener) = 0;
    virtual void setGameOver() = 0;
};

// Every operation runs on the service thread, in the order of the calls:
// callers on other threads have their work posted there.
class LocalVRNServerImpl : public LocalVRNServer {
public:
    struct Seat {
        std::string name;
        std::string uuid;
        std::shared_ptr<LocalPeerID> peer;
        std::string botType;
        bool taken = false;
        bool connected = false;
        bool master = false;
        int32_t colorIndex = -1;
        PlayerPicture picture;
        std::vector<std::string> variantVersions;
        // Given to the seat's player alone; empty for players that keep no key.
        std::string key;
    };

    static constexpr std::size_t kMaxRefusedPeers = 32;

    static std::shared_ptr<LocalVRNServerImpl> create(asio::io_context& io);

    void setLocalServer(std::shared_ptr<LocalServer> server) override;
    void setOpaqueOptions(Bytes options) override;
    void setOpaqueState(Bytes state) override;
    void setServerColorIndex(int32_t index) override;
    void setNbrSeats(uint16_t count) override;
    void setOpaqueSummary(const Bytes& summary) override;
    void setServerUuid(const std::string& uuid) override;
    void setServerVersion(const std::string& version) override;
    void setAvailableColorIndexes(std::vector<int32_t> indexes) override;
    void setServerIsObserver(bool observer) override;
    void startLoopback() override;
    void setCommitedPlayers(const std::vector<CommitedPlayer>& players) override;
    void startServer(const StartCallback& callback) override;
    void stopServer() override;
    void commitSetup() override;
    void setSeatPlayer(uint16_t seatIndex, const std::string& botType) override;
    void commitUpdatedOpaqueOptions() override;
    void setOutgameMessagesListener(const OutgameMessagesListener& listener) override;
    void sendOutgameMessages(uint16_t seatIndex, const OutgameMessages& messages) override;
    void sendOutgameMessages(const OutgameMessages& messages) override;
    void setPlayerReturnedListener(const PlayerReturnedListener& listener) override;
    void sendResumeGame(uint16_t seatIndex, const Bytes& state) override;
    void setNewerProtocolListener(const NewerProtocolListener& listener) override;
    void setGameOver() override;

    // Read on the service thread (tests and the service).
    const std::vector<Seat>& seats() const { return fSeats; }
    int32_t gameStatus() const { return fGameStatus; }
    const std::vector<std::string>& expectedPlayers() const { return fExpectedPlayers; }
    std::map<std::string, std::string> advertisedRecords() const;
    std::size_t refusedPeerCount() const { return fRefusedPeers.size(); }
    // The key of each seat (empty for none), read from any thread.
    std::vector<std::string> seatKeys() const;

    // The summary as advertised: two upper-case hexadecimal digits per byte.
    static std::string toHex(const Bytes& bytes);

private:
    explicit LocalVRNServerImpl(asio::io_context& io);
    template <typename F>
    void _dispatch(F&& work);
    template <typename F>
    void _post(F&& work);

    void _startLoopback();
    void _startServer(const StartCallback& callback);
    void _stopServer();
    void _onReceive(const Bytes& bytes, const std::shared_ptr<LocalPeerID>& sender);
    void _processServerEvent(const com::vornhale::local::LocalQuery& query, const std::shared_ptr<LocalPeerID>& sender);
    void _processHello(const com::vornhale::local::HelloEvent& hello, const std::shared_ptr<LocalPeerID>& sender);
    void _processGameEvent(const com::vornhale::local::ToServerAction& action,
                           const std::shared_ptr<LocalPeerID>& sender);
    void _processOutgameMessagesEvent(const com::vornhale::local::OutgameMessagesEvent& event,
                                      const std::shared_ptr<LocalPeerID>& sender);
    void _sendWelcome(const std::shared_ptr<LocalPeerID>& peer, const std::error_code& error, bool resuming,
                      const std::string& seatKey = std::string());
    bool _mayReclaim(const Seat& seat, const com::vornhale::local::HelloEvent& hello,
                     const std::shared_ptr<LocalPeerID>& sender) const;
    void _seatPlayer(uint16_t index, const com::vornhale::local::HelloEvent& hello, const std::string& name,
                     const std::shared_ptr<LocalPeerID>& sender, bool resuming);
    void _refuse(const std::string& name, const std::shared_ptr<LocalPeerID>& sender);
    void _sendKickOut(const std::shared_ptr<LocalPeerID>& peer);
    void _onClientDisconnected(const std::shared_ptr<LocalPeerID>& peer);
    void _clientDisconnected(const std::string& uuid);
    void _setHumanSeat(uint16_t index, const std::string& name, const std::string& uuid,
                       const std::shared_ptr<LocalPeerID>& peer, int32_t colorIndex,
                       const std::vector<std::string>& variantVersions, const std::string& key);
    void _setBotAt(uint16_t index, const std::string& botType);
    void _setBotSeat(uint16_t index, const std::string& botType);
    void _emptySeat(uint16_t index);
    void _changeSeatConnection(uint16_t index, bool connected);
    bool _handleColorUpdateOutgameMessages(const std::string& value, Seat& seat);
    bool _handlePictureUpdateOutgameMessage(Seat& seat, const com::vornhale::local::OutgameMessagesEvent& event);
    void _handleSeatModifiedOutgameMessage(const com::vornhale::local::OutgameMessagesEvent& event,
                                           const std::shared_ptr<LocalPeerID>& sender);
    void _sendConnectedPlayers(uint16_t modifiedSeat, int flags);
    void _updateExpectedPlayersInfo();
    void _sendOutgameMessagesToAll(const OutgameMessages& messages);
    void _takeFirstFreeColor(Seat& seat);
    void _releaseColor(Seat& seat);
    bool _poolInUse() const { return !fAvailableColorIndexes.empty() || !fTakenColorIndexes.empty(); }
    std::shared_ptr<LocalPeerID> _ownPeer() const;
    int _seatOf(const std::shared_ptr<LocalPeerID>& peer) const;

    asio::io_context& fIo;
    Bytes fOpaqueOptions;
    Bytes fOpaqueState;
    Bytes fOpaqueSummary;
    std::string fServerUuid;
    std::string fServerVersion;
    int32_t fServerColorIndex = 0;
    int32_t fGameStatus = 1;
    std::shared_ptr<LocalServer> fLocalServer;
    std::vector<Seat> fSeats;
    OutgameMessagesListener fOutgameMessagesListener;
    PlayerReturnedListener fPlayerReturnedListener;
    NewerProtocolListener fNewerProtocolListener;
    std::vector<int32_t> fAvailableColorIndexes;
    std::vector<int32_t> fTakenColorIndexes;
    std::vector<std::string> fExpectedPlayers;
    std::deque<std::shared_ptr<LocalPeerID>> fRefusedPeers;
    // A copy of the seats' keys for readers on other threads (saving).
    mutable std::mutex fSeatKeysMutex;
    std::vector<std::string> fSeatKeys;
    void _publishSeatKeys();
    bool fServerIsObserver = false;
};

} // namespace VRN

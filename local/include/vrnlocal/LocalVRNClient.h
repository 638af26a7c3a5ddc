#pragma once
// Game-protocol client of a local game: joins a host by its uuid, follows
// the seat table and exchanges opaque game data with the other players.
// Names from the host (seat table, outgame news, advertised host names) are
// sanitised (VRN/PeerName.h) before any listener sees them. The key the
// host gives this player for its seat is kept and sent back in every hello
// to that host, so that the seat can be taken back after a disconnection.
// A host that accepts the connection but sends no welcome within
// welcomeTimeout() is left: the disconnection listener hears "Timed Out"
// once, and nothing more of that attempt. A connect to a host not yet
// listed is tried again each second, and at once when the host was listed
// meanwhile (the host's own player sits down before any joiner).
//
// Peers differ on the index sent with an action: some clients send the data
// only, their callers' index going nowhere, so their actions reach every
// receiver with 0; others send the sender's count of the game's batches as
// the action's index, which the host relays unchanged. This client sends the
// count and takes a missing index as 0, and no receiver relies on it, so it
// plays with peers of either kind.
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalGameTypes.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace com::vornhale::local {
class WelcomeEvent;
class ConnectedPlayersEvent;
class GameUpdatedEvent;
class FromServerAction;
class OutgameMessagesEvent;
} // namespace com::vornhale::local

namespace VRN {

class LocalVRNClient : public std::enable_shared_from_this<LocalVRNClient> {
public:
    using Bytes = std::vector<uint8_t>;

    struct PlayerInfo {
        std::string uuid;
        std::string name;
        std::string botType;
        bool connected = false;
        bool taken = false;
        bool master = false;
        int32_t colorIndex = -1;
        PlayerPicture picture;
        std::vector<std::string> variantVersions;
    };
    struct CommitedSetup {
        Bytes options;
        Bytes summary;
    };
    struct AdvertizedInfo {
        std::string uuid;
        Bytes opaque;
        std::string name;
        std::string version;
        bool compatible = false;
        bool expected = false;
        int32_t status = 0;
    };

    using ErrorCallback = std::function<void(const std::error_code&)>;
    using ServersListener = std::function<void(const std::vector<AdvertizedInfo>&, const std::error_code&)>;
    using PlayersListener = std::function<void(const std::vector<PlayerInfo>&, int16_t)>;
    using ReactionCallback = std::function<void(const Bytes&, uint32_t)>;
    using OutgameMessagesListener = std::function<void(const OutgameMessages&, const std::string&)>;
    using SetupCallback = std::function<void(const CommitedSetup&)>;
    using UpdatedListener = std::function<void(const CommitedSetup&, bool)>;
    using BytesCallback = std::function<void(const Bytes&)>;

    virtual ~LocalVRNClient() = default;
    virtual void setLocalClient(std::shared_ptr<LocalClient> client) = 0;
    virtual void setServiceName(const std::string& name) = 0;
    virtual void setMyName(const std::string& name) = 0;
    virtual void setMyUuid(const std::string& uuid) = 0;
    virtual void setMyColorIndex(int32_t index) = 0;
    virtual int32_t getMyColorIndex() = 0;
    virtual void setVariantVersions(const std::vector<std::string>& versions) = 0;
    virtual void setMyPicture(const PlayerPicture& picture) = 0;
    virtual void setAvailableServersChangeListener(const ServersListener& listener) = 0;
    virtual void setConnectedPlayersListener(const PlayersListener& listener) = 0;
    virtual void startBrowsing() = 0;
    virtual void connect(const std::string& serverUuid, const ErrorCallback& completion) = 0;
    virtual void disconnect() = 0;
    virtual void setDisconnectionListener(const ErrorCallback& listener) = 0;
    // The index (the sender's count of the game's batches) travels with the
    // data to every receiver's ReactionCallback. A peer's client may send
    // none (its receivers then get 0, see above) and no receiver may rely on
    // it: it only helps a device that rejoined pass over the batches it holds.
    virtual void sendOpaqueData(const Bytes& data, uint32_t index = 0) = 0;
    virtual void receiveOpaqueData(const ReactionCallback& callback) = 0;
    virtual void setOutgameMessagesListener(const OutgameMessagesListener& listener) = 0;
    virtual void sendOutgameMessages(const OutgameMessages& messages) = 0;
    virtual void setGameStartedListener(const SetupCallback& callback) = 0;
    virtual void setGameUpdatedListener(const UpdatedListener& listener) = 0;
    virtual void setGameStateListener(const BytesCallback& callback) = 0;
    virtual int32_t getServerColorIndex() = 0;
    virtual void getOpaqueState(const BytesCallback& callback) = 0;
    virtual void sendTrophyUnlocked(int32_t trophy) = 0;
    virtual void setNewerProtocolListener(const std::function<void()>& listener) = 0;

protected:
    std::vector<PlayerInfo> fPlayers; // the seat table, index = seat index
};

// Every operation's work runs on the service thread in the order of the calls.
class LocalVRNClientImpl : public LocalVRNClient {
public:
    static std::shared_ptr<LocalVRNClientImpl> create(asio::io_context& io);

    void setLocalClient(std::shared_ptr<LocalClient> client) override;
    void setServiceName(const std::string& name) override;
    void setMyName(const std::string& name) override;
    void setMyUuid(const std::string& uuid) override;
    void setMyColorIndex(int32_t index) override;
    int32_t getMyColorIndex() override { return fMyColorIndex.load(); }
    void setVariantVersions(const std::vector<std::string>& versions) override;
    void setMyPicture(const PlayerPicture& picture) override;
    void setAvailableServersChangeListener(const ServersListener& listener) override;
    void setConnectedPlayersListener(const PlayersListener& listener) override;
    void startBrowsing() override;
    void connect(const std::string& serverUuid, const ErrorCallback& completion) override;
    void disconnect() override;
    void setDisconnectionListener(const ErrorCallback& listener) override;
    void sendOpaqueData(const Bytes& data, uint32_t index = 0) override;
    void receiveOpaqueData(const ReactionCallback& callback) override;
    void setOutgameMessagesListener(const OutgameMessagesListener& listener) override;
    void sendOutgameMessages(const OutgameMessages& messages) override;
    void setGameStartedListener(const SetupCallback& callback) override;
    void setGameUpdatedListener(const UpdatedListener& listener) override;
    void setGameStateListener(const BytesCallback& callback) override;
    int32_t getServerColorIndex() override { return fServerColorIndex.load(); }
    void getOpaqueState(const BytesCallback& callback) override;
    void sendTrophyUnlocked(int32_t trophy) override;
    void setNewerProtocolListener(const std::function<void()>& listener) override;

    // Read on the service thread.
    const std::vector<PlayerInfo>& players() const { return fPlayers; }

    // The key to this player's seat in the game of a host uuid (any thread);
    // a saved game keeps it so that a restarted program can return.
    void setSeatKey(const std::string& serverUuid, const std::string& key);
    std::string getSeatKey(const std::string& serverUuid) const;

    // The advertised game status: 1 to 3, 0 for anything else.
    static int32_t getGameStatus(const std::map<std::string, std::string>& records);

    // Drops what the last game left: reactions not yet taken and the
    // receiver that took them, which belonged to that game's engine (posted).
    void forgetGame();

    // How long a connected host may take to welcome (5 s; tests shorten it).
    static std::chrono::milliseconds welcomeTimeout();
    static void setWelcomeTimeoutForTesting(std::chrono::milliseconds timeout);

private:
    explicit LocalVRNClientImpl(asio::io_context& io);
    template <typename F>
    void _dispatch(F&& work);
    template <typename F>
    void _post(F&& work);

    void _connect(const std::string& uuid, const ErrorCallback& completion);
    void _onConnect(const ErrorCallback& completion);
    void _armWelcomeTimer();
    void _onWelcomeTimeout();
    void _sendHello();
    void _receiveNext();
    void _onReceive(const Bytes& bytes);
    void _onWelcome(const com::vornhale::local::WelcomeEvent& welcome);
    void _onKickOut();
    void _onConnectedPlayers(const com::vornhale::local::ConnectedPlayersEvent& event);
    void _onGameStarted();
    void _onGameUpdated(const com::vornhale::local::GameUpdatedEvent& event);
    void _onGameReaction(const com::vornhale::local::FromServerAction& action);
    void _onOutgameMessagesReceived(const com::vornhale::local::OutgameMessagesEvent& event);
    void _sendGameEvent(const Bytes& data, uint32_t index);
    void _sendOutgameMessages(const OutgameMessages& messages);
    void _serversUpdated(const std::vector<LocalClient::ServerInfo>& servers, const std::error_code& ec);
    bool _listed(const std::string& uuid) const;
    void _send(const std::string& bytes);

    asio::io_context& fIo;
    asio::steady_timer fRetryTimer;
    asio::steady_timer fWelcomeTimer;
    std::shared_ptr<LocalClient> fTransport;
    std::string fServiceName;
    std::string fMyName;
    std::string fMyUuid;
    std::atomic<int32_t> fMyColorIndex{-1};
    PlayerPicture fMyPicture;
    PlayersListener fConnectedPlayersListener;
    ServersListener fAvailableServersChangeListener;
    std::vector<LocalClient::ServerInfo> fServers;
    SetupCallback fGameStartedCallback;
    UpdatedListener fGameUpdatedListener;
    OutgameMessagesListener fOutgameMessagesListener;
    BytesCallback fGameStateCallback;
    Bytes fOpaqueOptions;
    Bytes fOpaqueSummary;
    std::deque<std::pair<Bytes, uint32_t>> fPendingReactions;
    ReactionCallback fReactionCallback;
    std::atomic<int32_t> fServerColorIndex{-1};
    ErrorCallback fDisconnectionListener;
    Bytes fOpaqueState;
    bool fWelcomed = false;
    BytesCallback fPendingStateCallback;
    std::function<void()> fNewerProtocolCallback;
    Bytes fLastGameState;
    std::vector<std::string> fVariantVersions;
    std::string fServerUuid;
    mutable std::mutex fSeatKeyMutex;
    std::string fSeatKeyServer;
    std::string fSeatKey;
};

} // namespace VRN

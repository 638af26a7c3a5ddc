/*
 * Keeps all traffic in memory, so a test can read what was sent and choose when a packet arrives.
 * A registered receiver serves for one packet: receiveOpaqueData stores it, deliver takes it out,
 * and the next packet needs a new registration. The host flag decides whether setOpaqueState
 * stores anything. One mutex guards the recorded data and the receiver, while the seats are fixed
 * at construction. The rest of the interface does nothing or returns fixed values.
 */
#pragma once
// A local service without a network: it keeps the seat table, the state the
// host would keep, and every packet the engine sends, and hands packets to
// the registered receiver when the test delivers them.
#include <vrnlocal/LocalService.h>

#include <mutex>

namespace localengine_test {

// The name doubles as the uuid, so players that must be told apart by uuid need different names.
// Colour and picture values are -1 or empty.
class FakePlayer : public VRN::LocalGamePlayer {
public:
    FakePlayer(std::string name, bool local, bool connected = true)
        : _name(std::move(name)), _local(local), _connected(connected)
    {}
    std::string getName() const override { return _name; }
    bool isLocal() const override { return _local; }
    std::string getBotType() const override { return {}; }
    bool isConnected() const override { return _connected; }
    bool isMaster() const override { return false; }
    int32_t getColorIndex() const override { return -1; }
    std::string getPictureData() const override { return {}; }
    int32_t getPictureLength() const override { return -1; }
    std::string getPictureFormat() const override { return {}; }
    int32_t getPictureWidth() const override { return -1; }
    int32_t getPictureHeight() const override { return -1; }
    const std::string& getUuid() const override { return _name; }
    const std::vector<std::string>& getVariantVersions() const override { return _variants; }

private:
    std::string _name;
    bool _local;
    bool _connected;
    std::vector<std::string> _variants;
};

class FakeLocalService : public VRN::LocalService {
public:
    // An empty name makes a null seat, and later seats keep their index. With {"A", "", "B"} and
    // localIndex 2, seat 0 is a remote player, seat 1 is null and seat 2 is local. An index that
    // matches no named seat, such as -1, leaves no player local.
    FakeLocalService(const std::vector<std::string>& names, int localIndex, bool host) : _host(host)
    {
        for (size_t i = 0; i < names.size(); ++i)
            _seats.push_back(
                names[i].empty() ? nullptr : std::make_shared<FakePlayer>(names[i], static_cast<int>(i) == localIndex));
    }

    // Returns a copy made under the lock, so the caller can walk through it while another thread
    // goes on sending.
    std::vector<Bytes> sent()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _sent;
    }
    // The index each packet of sent() went with.
    std::vector<uint32_t> sentIndexes()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _sentIndexes;
    }
    Bytes state()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _state;
    }
    int gameOverCalls()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _gameOver;
    }
    // Ignores the host flag, unlike setOpaqueState, so a test can also give a non-host a state to
    // read.
    void setStoredState(const Bytes& bytes)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _state = bytes;
    }
    // Hands one packet, with the index it was sent with, to the receiver
    // registered last, as the service thread would.
    bool deliver(const Bytes& bytes, uint32_t index = 0)
    {
        VRN::LocalVRNClient::ReactionCallback receiver;
        {
            // The receiver is taken out under the lock but called after its release. It may send a
            // packet or register again, and both lock this same non-recursive mutex, so calling it
            // here would deadlock.
            std::lock_guard<std::mutex> lock(_mutex);
            receiver = std::move(_receiver);
            // A moved-from std::function has an unspecified value; the explicit null makes a
            // second deliver without a new registration return false.
            _receiver = nullptr;
        }
        // Without a receiver the packet is neither queued nor recorded, so a caller that gets
        // false has to deliver it again later.
        if (!receiver)
            return false;
        receiver(bytes, index);
        return true;
    }

    void sendOpaqueData(const Bytes& data, int32_t index) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Both lists grow under one lock, so entry i of one belongs to entry i of the other. The
        // cast wraps negative indexes: -1 is recorded as 4294967295.
        _sent.push_back(data);
        _sentIndexes.push_back(static_cast<uint32_t>(index));
    }
    void receiveOpaqueData(const VRN::LocalVRNClient::ReactionCallback& callback) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Replaces a receiver that has not been used yet; there is no list of them.
        _receiver = callback;
    }
    bool setOpaqueState(const Bytes& state) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // On a non-host the stored state stays as it was and the caller gets false.
        if (_host)
            _state = state;
        return _host;
    }
    void getOpaqueState(const VRN::LocalVRNClient::BytesCallback& callback) override
    {
        // Calls back at once on the caller's thread. state() has released the mutex by then, so
        // the callback may use this service again. Before anything is stored it receives empty
        // bytes.
        if (callback)
            callback(state());
    }
    void setGameOver() override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_gameOver;
    }
    // Needs no lock because _seats does not change after the constructor.
    VRN::LocalSeatList getSeatPlayers() override { return _seats; }

    void resetService() override {}
    void reservedOperation() override {}
    void startServer(const Bytes&, const Bytes&, const VRN::PlayerColor*, int32_t) override {}
    // This listener and those of the other empty setters below are not kept, so the fake never
    // calls them.
    void setSeatAssignmentListener(const SeatAssignmentListener&) override {}
    void updateSeatAssignment(int16_t) override {}
    // Counts seats, null ones included: {"A", "", "B"} gives 3.
    int32_t getPlayerCount() override { return static_cast<int32_t>(_seats.size()); }
    int32_t getHumanPlayerCount() override { return getPlayerCount(); }
    int32_t getBotPlayerCount() override { return 0; }
    void setAvailableServersListener(const AvailableServersListener&) override {}
    void startBrowsing() override {}
    void connectToServer(const std::shared_ptr<const VRN::LocalServerInfo>&) override {}
    void commitSetup() override {}
    void setSetupCommitedListener(const SetupCommitedListener&) override {}
    bool commitGameUpdate() override { return false; }
    void setGameUpdatedListener(const GameUpdatedListener&) override {}
    void sendOutgameMessagesToServer(const VRN::OutgameMessages&) override {}
    void sendOutgameMessagesToAllClients(const VRN::OutgameMessages&) override {}
    void sendOutgameMessagesToClient(uint16_t, const VRN::OutgameMessages&) override {}
    void setOutgameMessagesListener(const OutgameListener&) override {}
    void setResumeGameListener(const ResumeGameListener&) override {}
    void setPlayerReturnedListener(const std::function<void(uint16_t)>&) override {}
    Bytes getOpaqueSummary() override { return {}; }
    Bytes getSavedOpaqueState() override { return {}; }
    Bytes getOpaqueOptions() override { return {}; }
    bool isServer() override { return _host; }
    void setPlayerName(const std::string&) override {}
    void setColorIndex(int32_t) override {}
    void setPicture(const VRN::PlayerPicture&) override {}
    int32_t getColorIndex() override { return -1; }
    const std::vector<std::string>& getVariantVersions() override { return _variants; }
    void setVariantVersions(const std::vector<std::string>&) override {}
    void pauseNetwork() override {}
    void resumeNetwork() override {}
    void resumeBrowsing() override {}
    std::string getServerName() override { return {}; }
    const std::string& getServerUuid() override { return _uuid; }
    const VRN::PlayerColor* getServerColor() override { return nullptr; }
    Bytes saveService() override { return {}; }
    void loadService(const Bytes&, const Bytes&) override {}
    void setSeatPlayer(uint16_t, const std::string&) override {}
    void setPlatformSpecific(bool) override {}
    bool isPlatformSpecificAvailable() override { return false; }
    bool isPlatformSpecific() override { return false; }
    bool updateOpaqueOptionsAndSummary(const Bytes&, const Bytes&) override { return false; }
    void setAvailableColorIndexes(const std::vector<int32_t>&) override {}
    void notifyGameStateReady(uint16_t, const Bytes&) override {}
    void sendTrophyUnlocked(int32_t) override {}
    void setNewerProtocolListener(const NewerProtocolListener&) override {}
    void setConnectionEventListener(const ConnectionEventListener&) override {}
    // Null even when a seat is local; the local player is found through isLocal() on the seats.
    std::shared_ptr<const VRN::LocalGamePlayer> getMyPlayer() override { return nullptr; }
    void setServerIsObserver(bool) override {}
    bool getServerIsObserver() override { return false; }

private:
    bool _host;
    VRN::LocalSeatList _seats;
    std::mutex _mutex;
    std::vector<Bytes> _sent;
    std::vector<uint32_t> _sentIndexes;
    Bytes _state;
    int _gameOver = 0;
    VRN::LocalVRNClient::ReactionCallback _receiver;
    std::vector<std::string> _variants;
    std::string _uuid;
};

} // namespace localengine_test

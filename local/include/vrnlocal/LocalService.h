/*
 * Gives the program a single interface for both roles, host and joiner, with read-only records for
 * seats and hosts. A host calls startServer, follows the seats through the seat listener and then
 * commits the setup; a joiner starts browsing, picks a record from the servers listener and passes
 * it to connectToServer. Once a game runs, its moves and state travel as opaque bytes that this
 * interface does not interpret, next to the key-value outgame messages. Much of the outcome comes
 * back through listeners and not as return values, so register a listener before the call whose
 * result it should hear.
 */
#pragma once
// The one object through which the program reaches local-network play: it
// hosts, browses, joins, keeps the seat table and relays the game's data.
// Its network work runs on its own thread, "LocalService".
#include "vrnlocal/LocalGameTypes.h"
#include "vrnlocal/LocalVRNClient.h"

#include <VRN/Version.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {

// A forward declaration is enough because colors appear here only as pointers; code that looks
// inside one must include its definition.
class PlayerColor;

// Read-only view of one seat. The lists carry it as a shared pointer to const, so a receiver may
// keep it but not change it.
class LocalGamePlayer {
public:
    virtual ~LocalGamePlayer() = default;
    virtual std::string getName() const = 0;
    virtual bool isLocal() const = 0;
    virtual std::string getBotType() const = 0;
    virtual bool isConnected() const = 0;
    virtual bool isMaster() const = 0;
    virtual int32_t getColorIndex() const = 0;
    virtual std::string getPictureData() const = 0;
    virtual int32_t getPictureLength() const = 0;
    virtual std::string getPictureFormat() const = 0;
    virtual int32_t getPictureWidth() const = 0;
    virtual int32_t getPictureHeight() const = 0;
    virtual const std::string& getUuid() const = 0;
    virtual const std::vector<std::string>& getVariantVersions() const = 0;
};

// Holds its own values and has no setters, so it is a snapshot: a later change in the seat table
// shows up in a new object, not in this one.
class LocalGamePlayerImpl : public LocalGamePlayer {
public:
    // Whether the player is local is passed separately because PlayerInfo has no such field; that
    // record only describes the seat.
    LocalGamePlayerImpl(const LocalVRNClient::PlayerInfo& info, bool local);
    std::string getName() const override { return fName; }
    bool isLocal() const override { return fLocal; }
    std::string getBotType() const override { return fBotType; }
    bool isConnected() const override { return fConnected; }
    bool isMaster() const override { return fMaster; }
    int32_t getColorIndex() const override { return fColorIndex; }
    std::string getPictureData() const override { return fPicture.data; }
    // Length, width and height start at -1 in PlayerPicture, so a picture that was never filled in
    // reports -1 here. Check for that before using them as sizes.
    int32_t getPictureLength() const override { return fPicture.length; }
    std::string getPictureFormat() const override { return fPicture.format; }
    int32_t getPictureWidth() const override { return fPicture.width; }
    int32_t getPictureHeight() const override { return fPicture.height; }
    // Returned by reference, like the variant versions below, so the result must not outlive the
    // player object.
    const std::string& getUuid() const override { return fUuid; }
    const std::vector<std::string>& getVariantVersions() const override { return fVariantVersions; }

private:
    bool fLocal;
    std::string fName;
    std::string fBotType;
    bool fConnected;
    bool fMaster;
    std::string fUuid;
    // PlayerInfo starts this at -1, which is not a usable index; test it before looking up a
    // color.
    int32_t fColorIndex;
    PlayerPicture fPicture;
    std::vector<std::string> fVariantVersions;
};

// Describes one advertised host as a joiner sees it. Browsing hands out whole lists of these, so
// compare entries of two lists with isSameServer and not by pointer.
class LocalServerInfo {
public:
    virtual ~LocalServerInfo() = default;
    virtual bool isSameServer(const std::shared_ptr<const LocalServerInfo>& other) const = 0;
    virtual int32_t getAvailability() const = 0;
    virtual Version getVersion() const = 0;
    virtual std::string getName() const = 0;
    virtual std::vector<uint8_t> getOpaqueData() const = 0;
    virtual bool isExpected() const = 0;
    virtual const std::string& getUuid() const = 0;
    virtual int32_t getGameStatus() const = 0;
};

class LocalServerInfoImpl : public LocalServerInfo {
public:
    // The availability comes as its own argument because AdvertizedInfo carries no such value.
    LocalServerInfoImpl(const LocalVRNClient::AdvertizedInfo& info, int32_t availability);
    bool isSameServer(const std::shared_ptr<const LocalServerInfo>& other) const override
    {
        // A null argument gives false. Only the uuid counts: two records with the same uuid but
        // different names or game statuses are the same server, while two hosts that share a name
        // stay distinct.
        return other && other->getUuid() == fUuid;
    }
    int32_t getAvailability() const override { return fAvailability; }
    // Builds a Version from the stored text on each call, so keep the result when comparing it
    // repeatedly.
    Version getVersion() const override { return Version(fVersionText); }
    std::string getName() const override { return fName; }
    std::vector<uint8_t> getOpaqueData() const override { return fOpaque; }
    bool isExpected() const override { return fExpected; }
    const std::string& getUuid() const override { return fUuid; }
    // LocalVRNClientImpl::getGameStatus reduces an advertised status to 1, 2 or 3, and to 0 for
    // anything else, so treat 0 as no known status.
    int32_t getGameStatus() const override { return fGameStatus; }

private:
    std::string fUuid;
    std::vector<uint8_t> fOpaque;
    std::string fName;
    std::string fVersionText;
    bool fCompatible;
    bool fExpected;
    int32_t fGameStatus;
    int32_t fAvailability;
};

using LocalSeatList = std::vector<std::shared_ptr<const LocalGamePlayer>>;
using LocalServerList = std::vector<std::shared_ptr<const LocalServerInfo>>;

// Abstract so that callers depend on neither the sockets nor the service thread; instances come
// from the two create functions below.
class LocalService {
public:
    enum ConnectionEvent { kConnectionClosed = 0 };
    using Bytes = std::vector<uint8_t>;
    using SeatAssignmentListener = std::function<void(const LocalSeatList&, int16_t, const std::error_code&)>;
    using AvailableServersListener = std::function<void(LocalServerList, const std::error_code&)>;
    using SetupCommitedListener = std::function<void(const LocalSeatList&)>;
    using GameUpdatedListener = std::function<void(bool)>;
    using OutgameListener =
        std::function<void(const OutgameMessages&, std::shared_ptr<const LocalGamePlayer>, const std::error_code&)>;
    using ResumeGameListener = std::function<void(const Bytes&)>;
    using NewerProtocolListener = std::function<void(bool)>;
    using ConnectionEventListener = std::function<void(ConnectionEvent)>;

    // Needed because callers own the service through a unique_ptr to this base, and destroying it
    // must reach the implementation.
    virtual ~LocalService() = default;
    virtual void resetService() = 0;
    virtual void reservedOperation() = 0;
    virtual void startServer(const Bytes& options, const Bytes& summary, const PlayerColor* color, int32_t seats) = 0;
    virtual void setSeatAssignmentListener(const SeatAssignmentListener& listener) = 0;
    virtual void updateSeatAssignment(int16_t modifiedSeat) = 0;
    // The list is returned by value with shared entries, so it stays readable after the seats
    // change but no longer reflects them; call again for the current table.
    virtual LocalSeatList getSeatPlayers() = 0;
    virtual int32_t getPlayerCount() = 0;
    virtual int32_t getHumanPlayerCount() = 0;
    virtual int32_t getBotPlayerCount() = 0;
    virtual void setAvailableServersListener(const AvailableServersListener& listener) = 0;
    virtual void startBrowsing() = 0;
    // The shared pointer keeps the chosen record valid even when a newer server list has replaced
    // the one it came from.
    virtual void connectToServer(const std::shared_ptr<const LocalServerInfo>& server) = 0;
    virtual void commitSetup() = 0;
    virtual void setSetupCommitedListener(const SetupCommitedListener& listener) = 0;
    virtual bool commitGameUpdate() = 0;
    virtual void setGameUpdatedListener(const GameUpdatedListener& listener) = 0;
    // index: the engine's count of the game's batches, handed to the receivers with the data.
    virtual void sendOpaqueData(const Bytes& data, int32_t index) = 0;
    // The callback receives the bytes together with the sender's index. Treat the index as a hint:
    // a peer that sends none appears as 0, so two different batches can both carry 0.
    virtual void receiveOpaqueData(const LocalVRNClient::ReactionCallback& callback) = 0;
    virtual void sendOutgameMessagesToServer(const OutgameMessages& messages) = 0;
    virtual void sendOutgameMessagesToAllClients(const OutgameMessages& messages) = 0;
    // Addresses one client by its seat index, not by its uuid or its position in a list of
    // connected players.
    virtual void sendOutgameMessagesToClient(uint16_t seatIndex, const OutgameMessages& messages) = 0;
    virtual void setOutgameMessagesListener(const OutgameListener& listener) = 0;
    virtual void setResumeGameListener(const ResumeGameListener& listener) = 0;
    virtual void setPlayerReturnedListener(const std::function<void(uint16_t)>& listener) = 0;
    virtual Bytes getOpaqueSummary() = 0;
    virtual Bytes getSavedOpaqueState() = 0;
    virtual Bytes getOpaqueOptions() = 0;
    virtual bool setOpaqueState(const Bytes& state) = 0;
    // The state arrives through the callback, possibly after this call has returned, so whatever
    // the callback captures must still be alive when it runs.
    virtual void getOpaqueState(const LocalVRNClient::BytesCallback& callback) = 0;
    virtual bool isServer() = 0;
    virtual void setPlayerName(const std::string& name) = 0;
    virtual void setColorIndex(int32_t index) = 0;
    virtual void setPicture(const PlayerPicture& picture) = 0;
    virtual int32_t getColorIndex() = 0;
    // A reference, not a copy: copy the list if it is needed beyond the next setVariantVersions.
    virtual const std::vector<std::string>& getVariantVersions() = 0;
    virtual void setVariantVersions(const std::vector<std::string>& versions) = 0;
    virtual void pauseNetwork() = 0;
    virtual void resumeNetwork() = 0;
    virtual void resumeBrowsing() = 0;
    virtual std::string getServerName() = 0;
    virtual const std::string& getServerUuid() = 0;
    virtual const PlayerColor* getServerColor() = 0;
    virtual Bytes saveService() = 0;
    // Takes the bytes from saveService and the game's opaque state as two separate arguments, so a
    // saved game has to store both.
    virtual void loadService(const Bytes& saved, const Bytes& opaqueState) = 0;
    virtual void setSeatPlayer(uint16_t seatIndex, const std::string& botType) = 0;
    virtual void setPlatformSpecific(bool platformSpecific) = 0;
    virtual bool isPlatformSpecificAvailable() = 0;
    virtual bool isPlatformSpecific() = 0;
    // Options and summary are passed together, as in startServer, so that the two keep describing
    // the same game.
    virtual bool updateOpaqueOptionsAndSummary(const Bytes& options, const Bytes& summary) = 0;
    virtual void setAvailableColorIndexes(const std::vector<int32_t>& indexes) = 0;
    virtual void notifyGameStateReady(uint16_t seatIndex, const Bytes& state) = 0;
    virtual void sendTrophyUnlocked(int32_t trophy) = 0;
    virtual void setNewerProtocolListener(const NewerProtocolListener& listener) = 0;
    // ConnectionEvent has one value, kConnectionClosed; a listener should still test it, so that a
    // value added later is not taken for a closure.
    virtual void setConnectionEventListener(const ConnectionEventListener& listener) = 0;
    virtual void setGameOver() = 0;
    virtual std::shared_ptr<const LocalGamePlayer> getMyPlayer() = 0;
    virtual void setServerIsObserver(bool observer) = 0;
    virtual bool getServerIsObserver() = 0;
};

// Makes the service ("kv2vornhale", the device uuid, the program's version
// and the oldest host version it joins).
std::unique_ptr<LocalService> createLocalService(const std::string& serviceName, const std::string& myUuid,
                                                 const Version& appVersion, const Version& minHostVersion);
// The same, with a step run first on the service thread (tests use it to
// put the thread, and so every socket, into a private network namespace).
std::unique_ptr<LocalService> createLocalServiceForTesting(const std::string& serviceName, const std::string& myUuid,
                                                           const Version& appVersion, const Version& minHostVersion,
                                                           std::function<void()> onServiceThread);

} // namespace VRN

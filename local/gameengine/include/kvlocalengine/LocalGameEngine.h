#pragma once
// The engine of a game played by several devices on the local network. No
// device is the authority for good: the device whose seat acts runs the
// rules on its task thread, shows the events at once, sends them to the
// other devices through the local service, and commits the state with the
// game's replay at every wait; the device of the seat named next rebuilds
// the rules from that commit and carries on.
#include "kvdm/GameEngine.h"
#include "kvdm/ServerRulesEngine.h"

#include "kvlocalengine/ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace VRN {
class LocalService;
}

namespace pb {
class BatchEvents;
class ClientReplay;
class KV2Commit;
class KV2LocalPacket;
class KV2Multicast;
} // namespace pb

namespace kvdm {

class LocalGameEngine : public GameEngine, public std::enable_shared_from_this<LocalGameEngine> {
public:
    using Bytes = std::vector<uint8_t>;
    using EventListener = std::function<void(std::unique_ptr<GameEventToClient>)>;

    // What the engine holds right now, read on its task thread.
    struct Snapshot {
        bool hasRules = false;
        int actingSeat = -1;
        uint32_t packetIndex = 0;
        int replayActions = 0;
        int turn = -1;          // of the last commit, -1 before the first
        int commitActions = -1; // in the replay of the last commit
        Bytes committedBytes;
    };

    // The service is not owned and must outlive the engine.
    static std::shared_ptr<LocalGameEngine> create(VRN::LocalService* service);
    ~LocalGameEngine() override;

    void setGameBox(std::shared_ptr<GameBox> box) override;
    void setRandomSeed(int seed) override;
    GameOptions* getGameOptions() override;
    void start() override;
    void restoreGameState(const pb::GameState& state) override;
    void exportGameState(pb::GameState* state) override;
    bool isReadyForAction() override { return true; }
    void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) override;
    std::vector<int> getLocalSeats() override;
    const void* getSeatUser(int) override { return nullptr; }
    bool isBotSeat(int) override { return false; }
    int getSeatOfUser(const void*) override { return -1; }
    void addErrorListener(std::function<void(std::error_code)> listener) override;
    void setReadyListener(std::function<void(bool)>) override {}
    void confirmGameOutcome() override {}
    void requestStatistics(StatisticsCallback callback) override;
    std::shared_ptr<GameOptions> getGameBoxOptions() override;

    // Index, in the service's seat list, of this device's player.
    void setLocalSeat(int seat);
    void setEventListener(EventListener listener);
    // Called after each commit made or taken here, on the engine's or the
    // service's thread (a saved game is kept at the last commit this way).
    void setCommitListener(std::function<void()> listener);
    // Takes the next packet relayed from the other devices (one registration
    // per packet). Throws std::bad_weak_ptr when no shared pointer owns the engine.
    void listenToService();
    // Asks the service for the game's last commit, loads it when there is one
    // (else the fallback, when not empty), then listens. Throws
    // std::bad_weak_ptr when unowned.
    void requestInitialState(const Bytes& fallback = {});
    // Rebuilds the rules from a commit and shows the replay. A commit that
    // does not parse or does not fit the game is refused with std::system_error
    // and changes nothing.
    void loadCommittedState(const Bytes& bytes);
    // The last commit made or received here (empty before the first).
    Bytes committedState();
    // Puts the game back at a commit every device agrees on after someone
    // returned: the state is shown whole, the moves made since the commit
    // (by a device that then left, or while it was away) are dropped on
    // every device alike. Refused as loadCommittedState refuses.
    void resync(const Bytes& bytes);
    // The same with the host's state as the service has it from its last
    // welcome (this device rejoined): nothing happens when it has none or
    // when it is the commit this device holds.
    // done, when given, is called on the engine's thread once it is over,
    // with whether a state was taken.
    void resyncWithHost(std::function<void(bool)> done = {});
    // Handles one packet from another device, as the service delivers it,
    // and waits for the outcome. Refusals: std::system_error with "Game data
    // is corrupted" for unreadable or ill-fitting data, "Message received out
    // of band" for a packet out of step or sent while this device acts; a
    // refused packet changes nothing. With the sender's batch count (the
    // index the service delivers), packets are put in step with the commit
    // held here: one it already contains (a state taken on rejoining can
    // hold batches still on their way) is passed over, and a batch that
    // follows the held commit while more were counted here since (their
    // commit never came: its sender left) first puts the game back at
    // that commit. A batch with index 0 (what the host relays for a peer
    // that sends none) is taken as it comes; a commit is put in step by
    // its own next_reaction_index, whatever index it came with.
    void handlePacket(const Bytes& bytes);
    void handlePacket(const Bytes& bytes, uint32_t index);
    Snapshot snapshot();

private:
    explicit LocalGameEngine(VRN::LocalService* service);

    template <typename F>
    void _runOnTask(F&& work);
    void _post(std::function<void()> work);
    void _reportError(const std::error_code& code);
    void _deliver(std::unique_ptr<GameEventToClient> event);
    bool _isActing() const;
    int _playerCount() const;
    std::vector<PlayerInfo> _addPlayersToRules() const;
    std::unique_ptr<ServerRulesEngine> _makeRules(ServerRulesEngine::PlayerPredicate hasLeft) const;
    ServerRulesEngine::PlayerPredicate _serviceHasLeft() const;

    void _startNewGame();
    void _applyAction(const std::shared_ptr<pb::GameEvent>& action, unsigned player);
    void _handleServerEvents(ServerRulesEngine::Events events);
    void _publishEvents(ServerRulesEngine::Events events);
    void _multicastEvents(const pb::BatchEvents& batch);
    void _fillCommit(pb::KV2Commit& commit);
    void _sendCommit(const pb::KV2Commit& commit, bool turnPasses);
    void _onOpaqueData(const Bytes& bytes, uint32_t index);
    void _onInitialState(const Bytes& bytes, const Bytes& fallback);
    void _handlePacket(const Bytes& bytes, std::optional<uint32_t> index = std::nullopt);
    void _readPacket(const Bytes& bytes, std::optional<uint32_t> index);
    enum class Step { Apply, PassOver, BackToCommit };
    Step _stepOf(const pb::KV2LocalPacket& packet, uint32_t index) const;
    std::optional<uint32_t> _committedIndex() const;
    void _handleMulticast(const pb::KV2Multicast& multicast);
    void _handleCommit(const pb::KV2Commit& commit);
    void _validateCommit(const pb::KV2Commit& commit);
    void _loadCommittedState(const Bytes& bytes, bool stateOnly = false);
    void _readCommittedState(const Bytes& bytes, bool stateOnly);

    VRN::LocalService* _service;
    std::unique_ptr<ServerRulesEngine> _rules;
    std::shared_ptr<GameBox> _gameBox;
    std::unique_ptr<pb::ClientReplay> _replay;
    std::atomic<int> _localSeat{-3};
    int _actingSeat = -1;
    uint32_t _packetIndex = 0;
    std::function<void(std::error_code)> _errorListener;
    EventListener _eventListener;
    std::function<void()> _commitListener;
    void _committed();
    std::shared_ptr<ThreadManager> _taskThread; // "LocalGameEngine"; runs what is queued at stop
    Bytes _committedBytes;
    // Mirrors of what only the task thread changes, for queries from other threads.
    std::atomic<bool> _hasRules{false};
};

// Registers the local-network engine with the engine factory for play mode
// 3, bound to the program's local service, at start-up. A new engine relays
// through the service and hands its events to the game it serves (the caller
// still sets the local seat); resuming a saved local game resets the service
// and loads it from the record's local and state bytes, which takes the game
// on from there. The service is not owned: it must outlive the registration
// and every engine made.
void registerLocalGameEngine(VRN::LocalService& service);

} // namespace kvdm

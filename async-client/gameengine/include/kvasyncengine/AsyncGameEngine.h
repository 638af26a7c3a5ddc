#pragma once
// The engine of an online (turn-based) game. The online service keeps no
// rules: the client whose seat acts (its user's, or a seat whose computer
// player it hosts) rebuilds the rules from the committed state, applies the
// actions, shows their events, multicasts each batch to the other clients
// and, when the rules wait for another seat, commits the state and a
// summary; the service then hands the turn to that seat's client.
// Contract: always owned by a std::shared_ptr; every action, received
// message, commit and game-over report runs on the session's IO thread
// (startFromReport/resumeFromReport run on the caller's thread right after
// creation); the seat queries (getSeatUser, getSeatOfUser, isBotSeat,
// hasPlayerLeft) answer on any thread, and a user getSeatUser hands out
// stays readable for the engine's life. Data from the service is checked
// before use: an unreadable or ill-fitting commit or multicast, an event
// naming an unknown seat and an action the rules refuse are refused with
// std::system_error ("Game data is corrupted", "Message received out of
// band") and change nothing; on the IO thread they reach the error
// listener, never escape. A failed commit keeps
// the rules and the turn and is retried with growing delays; one refused
// every time is sent again by retry.
#include <asyncclient/AsyncSession.h>
#include <asyncclient/ValueTypes.h>
#include <kvdm/GameEngine.h>
#include <kvdm/ServerRulesEngine.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pb {
class AsyncCommitData;
class BatchEvents;
class ClientReplay;
class GameEvent;
} // namespace pb

namespace com::vornhale::async {
class ActionRequiredRequest;
class ClientDataRequest;
} // namespace com::vornhale::async

namespace kvdm {

class BotManager;
class Game;
class EndOfGameOutcome;

class AsyncGameEngine : public GameEngine, public std::enable_shared_from_this<AsyncGameEngine> {
public:
    struct Seat {
        std::string name;
        std::int32_t playerId = 0;
        bool bot = false;
        std::shared_ptr<void> handle; // always empty here
        bool hasLeft = false;
    };
    using EventListener = std::function<void(std::unique_ptr<GameEventToClient>)>;

    static std::shared_ptr<AsyncGameEngine> create(std::shared_ptr<async::AsyncSession> session,
                                                   std::weak_ptr<Game> game, std::shared_ptr<GameBox> box,
                                                   int localSeat, const async::OnlinePlayers& players,
                                                   const std::shared_ptr<async::StatusReport>& report);
    ~AsyncGameEngine() override;

    // Engine slots.
    void setGameBox(std::shared_ptr<GameBox> box) override;
    void setRandomSeed(int) override {}
    GameOptions* getGameOptions() override;
    void start() override;
    void restoreGameState(const pb::GameState&) override {}
    void exportGameState(pb::GameState*) override {}
    bool isReadyForAction() override;
    void sendEventToServer(std::unique_ptr<GameEventToServer> event, unsigned player) override;
    std::vector<int> getLocalSeats() override;
    const void* getSeatUser(int seat) override;
    bool isBotSeat(int seat) override;
    int getSeatOfUser(const void* user) override;
    void addErrorListener(std::function<void(std::error_code)> listener) override;
    void setReadyListener(std::function<void(bool)> listener) override;
    void confirmGameOutcome() override;
    std::shared_ptr<GameOptions> getGameBoxOptions() override;
    // Sends the commit the service refused every time again (on the session's
    // thread); nothing when none is pending.
    void retry() override;

    static AsyncGameEngine* findByGameId(std::int64_t gameId);
    // The engine of that game played through that session (a process may
    // hold one per session, as tests with several clients do).
    static AsyncGameEngine* findByGameId(std::int64_t gameId, const async::AsyncSession* session);
    static void assignSeats(OpaqueEngine* engine, const async::OnlinePlayers& players);
    void setSeats(std::vector<Seat> seats);
    void setLocalSeat(int seat) { _localSeat = seat; }
    int getLocalSeat() const { return _localSeat; }
    void setGameId(std::int64_t gameId);
    std::int64_t gameId() const { return _gameId; }
    void setEventListener(EventListener listener);
    void registerSessionHandlers();
    bool hasPlayerLeft(const Player& player) const;
    void setPlayerLeft(int seat, bool left);
    // The service's robot standing in for a seat's player (any thread);
    // seats outside the game are ignored and never robots.
    void setSeatRobot(int seat, bool robot);
    bool isSeatRobot(int seat) const;
    // Commit retries: the protocol's 1 s and 5 attempts unless a test shortens them.
    void setCommitRetry(std::chrono::milliseconds delay, int attempts);

    // A game the service holds no state for yet: the client whose seat is to
    // play (or which hosts that seat's computer player) starts it and commits
    // the start, so that every other client can resume from it; any other
    // client waits for the acting client's multicasts.
    void startFromReport(const async::StatusReport& report, int localSeat);
    void resumeFromReport(const async::StatusReportWithState& report);
    // Taking over a turn (the service asks this client to act for the seat).
    void resumeFromState(const std::string& state, int seat);
    // Seats a first-generation computer player for the seat (suspended
    // until resumeBots); a seat outside the game is refused (false).
    bool hostBot(int seat);
    void resumeBots();

    // What the engine holds, for tests and tools (IO thread or quiet engine).
    bool hasRules() const { return _rules != nullptr; }
    int actingSeat() const { return _actingSeat; }
    std::uint32_t reactionIndex() const { return _reactionIndex; }
    std::string lastCommittedState() const;

    void onClientData(const com::vornhale::async::ClientDataRequest& message);
    void onActionRequired(const com::vornhale::async::ActionRequiredRequest& message);

private:
    explicit AsyncGameEngine(std::shared_ptr<async::AsyncSession> session);

    int _playerCount() const;
    int _seatCount() const;
    std::vector<PlayerInfo> _playersForRules() const;
    std::unique_ptr<ServerRulesEngine> _makeRules() const;
    void _reportError(const std::error_code& code);
    void _applyAction(const pb::GameEvent& action, unsigned player);
    void _handleServerEvents(ServerRulesEngine::Events events);
    void _dispatch(std::unique_ptr<GameEventToClient> event, bool visible);
    void _publishEvents(ServerRulesEngine::Events events);
    void _multicastEvents(const pb::BatchEvents& batch);
    int _startNewGame(int defaultFirst);
    void _snapshot();
    void _commitTurn(int nextSeat);
    void _fillCommitData(pb::AsyncCommitData& data);
    struct PendingCommit {
        std::uint16_t seat = 0;
        std::vector<std::uint16_t> nextSeats;
        std::string state;
        std::string summary;
        bool passes = false;
    };
    void _sendCommit(int nextSeat, std::string state, std::string summary, bool passes);
    void _transmitCommit(PendingCommit commit);
    void _onCommitted(const std::error_code& error, bool passes);
    void _loadCommitData(const pb::AsyncCommitData& data);
    void _replay(ServerRulesEngine& rules, bool visible);
    void _reportGameOver(const GameEvent& event);
    void _setBusy(bool busy);

    std::shared_ptr<async::AsyncSession> _session;
    std::shared_ptr<async::StatusReport> _gameRecord;
    // The seats and the hosted bots' seats are read on the main thread (the
    // game's screens) while the IO thread replaces them.
    mutable std::mutex _seatsMutex;
    std::vector<Seat> _seats;
    std::set<std::int32_t> _seatUsers; // every id handed out by getSeatUser, for the engine's life
    bool _hostsBots = false;           // while the bot manager exists
    std::vector<int> _hostedBots;
    EventListener _eventListener;
    int _localSeat = -3;
    std::int64_t _gameId = -1;
    std::unique_ptr<ServerRulesEngine> _rules;
    std::shared_ptr<GameBox> _gameBox;
    std::unique_ptr<pb::ClientReplay> _replayRecord;
    std::function<void(std::error_code)> _errorListener;
    std::uint32_t _reactionIndex = 0;
    std::unique_ptr<BotManager> _botManager;
    int _actingSeat = -1;
    std::chrono::milliseconds _retryDelay{1000};
    int _retryAttempts = 5;
    std::string _lastCommitted;
    mutable std::mutex _mutex; // guards busy count, ready listener, the last and the refused commit
    int _busyCount = 0;
    std::function<void(bool)> _readyListener;
    std::optional<PendingCommit> _failedCommit;
    std::vector<int> _robotSeats;
};

// Registers the online engine with the engine factory for play mode 2,
// bound to the program's online session (an engine for a game the caller
// then seats and starts or resumes).
void registerAsyncGameEngine(std::shared_ptr<async::AsyncSession> session);

} // namespace kvdm

namespace kvapp {

// Hands a dropped online seat to a computer player on this client: finds
// the game's engine, seats a bot there, takes the turn over from the state
// and lets the bot play. A game without a local engine, or a seat outside
// it, is ignored; refused state is logged, never thrown on the IO thread.
struct HotSwapBot {
    void operator()(std::int64_t gameId, std::uint16_t seat, std::shared_ptr<async::AsyncSession> session,
                    const std::string& state) const;
};

} // namespace kvapp

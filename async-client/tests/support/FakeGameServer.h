#pragma once
// A small online game server for tests and for checks that run whole
// program instances: the loopback TLS test server with a world behind it
// (testserver.proto World: accounts, games, behaviours).
//
// What it serves:
// - sign-in: a connection signing in with an account's token (or login)
//   becomes that account; unknown tokens are refused (ACCESS_DENIED);
//   an account signed in again is served on its newest connection, and an
//   older one signing out leaves it signed in; pings are echoed;
// - lobby: enter and leave, the player list and the open games to everyone
//   in the lobby (again at each change),
//   create, join until full (then "GameCreatedRequest" to every seat),
//   leave an open game (the seats after the leaver's move up one, the
//   players still seated hear who left; the last player out closes it);
// - chat rooms (the lobby and each game) with their history;
// - presence: subscriptions, registrations, and updates when registered
//   accounts sign in or out; buddy lists with presence, adding and removing;
//   in a game, the seats signed in, away, or with the game on screen (the
//   client's switched-to-game), told to the game's players at each change;
// - games: status reports (one game or all of an account's), clocks,
//   invitations to games with friends (a friend 0 is a computer player's
//   seat, in the game from the start) and their answers, forfeits, turns
//   committed (the seat to play is also the active player), multicasts
//   relayed to their recipients' connections, game-over reports (the game
//   is then over), and the replacement of a player who let the turn time
//   out;
// - behaviours per request type: answers held until released, delayed,
//   refused with an error, or dropped; or requests kept unread until
//   released (then acted on for the account that sent them, even one
//   signed out since).
//
// Contract: everything runs on the server's thread; the accessors copy
// under a lock and may be called from any thread. Requests that need a
// signed-in connection are ignored without one.
#include "TestTlsServer.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace asyncclient::test {

class FakeGameServer {
public:
    // worldText: an asyncclient.test.World in protobuf text; throws
    // std::invalid_argument when it does not parse.
    // port: as TestTlsServer's (0: the system picks one).
    FakeGameServer(const std::string& certFile, const std::string& keyFile, const std::string& worldText = "",
                   unsigned short port = 0);
    FakeGameServer(const FakeGameServer&) = delete;
    FakeGameServer& operator=(const FakeGameServer&) = delete;

    unsigned short port() const { return _tls.port(); }
    TestTlsServer& tls() { return _tls; }

    // Replaces the behaviour of one request type (request_number 0: none).
    void setBehaviour(const Behaviour& behaviour);
    // Acts on every kept request (at once, under the server's lock), then sends
    // every held answer, oldest first.
    void releaseHeld();
    // While held, a turn's time-out does not run; letting go gives each
    // waiting turn its whole time from then (a check arms the clock once
    // its players watch).
    void holdTurnTimeouts();
    void startHeldTurnTimeouts();

    // What the server saw and holds now.
    std::vector<com::vornhale::async::AnswerInvitationRequest> invitationAnswers() const;
    std::set<int> registeredBy(int accountId) const;
    std::set<int> lobbyMembers() const;
    std::set<std::int64_t> openLobbyGames() const;
    bool game(std::int64_t gameId, com::vornhale::async::StatusReport& out) const;
    std::vector<com::vornhale::async::ChatHistoryEntry> chatHistory(std::int64_t room) const;
    // The game-over reports received, oldest first; the multicasts relayed.
    std::vector<com::vornhale::async::GameOverRequest> gameOvers() const;
    int relayedMulticasts() const;

private:
    using Packet = com::vornhale::async::Packet;
    using Message = com::vornhale::mm::Message;
    struct Held {
        std::size_t connection;
        Packet packet;
    };
    struct Deferred {
        std::size_t connection;
        int accountId;
        Packet request;
    };

    void _handle(const Packet& request, std::size_t connection, const TestTlsServer::Reply& reply);
    void _dispatch(const Packet& request, std::size_t connection);
    void _dispatchFor(const Packet& request, int me, std::size_t connection);
    void _answer(std::size_t connection, std::int64_t requestId, int requestNumber, Message message);
    void _push(int accountId, Message message);
    int _accountOf(std::size_t connection) const;
    const Account* _account(int accountId) const;
    com::vornhale::Player _player(int accountId, int seat) const;
    com::vornhale::Player _computerPlayer(int seat) const;
    template <typename Ask>
    com::vornhale::async::StatusReport _newGame(const Ask& ask, com::vornhale::async::GameStatus status, int me);

    void _signIn(const Packet& request, std::size_t connection);
    void _signOut(std::size_t connection);
    void _presenceChanged(int accountId, bool connected);
    void _handleGames(const Packet& request, int me, std::size_t connection);
    void _handleLobby(const Packet& request, int me, std::size_t connection);
    void _lobbyJoin(const Packet& request, int me, std::size_t connection);
    void _lobbyLeave(std::int64_t gameId, int me);
    void _handleChat(const Packet& request, int me, std::size_t connection);
    void _handlePresence(const Packet& request, int me, std::size_t connection);
    void _handleBuddies(const Packet& request, int me, std::size_t connection);
    void _handleInvitations(const Packet& request, int me, std::size_t connection);
    void _handleTurns(const Packet& request, int me, std::size_t connection);
    void _handleInGame(const Packet& request, int me);
    void _switchedToGame(int me, std::int64_t gameId);
    void _announceGamePresence(std::int64_t gameId);
    void _announcePresenceInGamesOf(int accountId);
    void _sendPlayerList();
    void _sendGameList();
    void _startTurn(std::int64_t gameId);
    void _armTurnTimeout(std::int64_t gameId, int turn);
    void _turnTimedOut(std::int64_t gameId, int turn);
    void _pushToPlayers(const com::vornhale::async::StatusReport& game, const Message& message, int except = 0);
    void _pushToLobby(const Message& message);
    int _seatOf(const com::vornhale::async::StatusReport& game, int accountId) const;
    Message _error(com::vornhale::async::ErrorCode code, std::int64_t gameId) const;

    mutable std::mutex _mutex;
    World _world;
    std::map<std::size_t, int> _accountByConnection;
    std::map<int, std::size_t> _connectionByAccount;
    std::map<std::int64_t, com::vornhale::async::StatusReport> _games;
    std::map<std::int64_t, std::string> _passwords;
    std::set<std::int64_t> _openLobbyGames;
    std::set<int> _lobby;
    std::map<std::int64_t, std::vector<com::vornhale::async::ChatHistoryEntry>> _chats;
    std::set<int> _subscribers;
    std::map<int, std::set<int>> _registrations;
    std::map<int, std::set<int>> _buddies;
    std::map<int, Behaviour> _behaviours;
    std::vector<Held> _held;
    std::vector<Deferred> _deferred;
    bool _turnTimeoutsHeld = false;
    std::vector<std::pair<std::int64_t, int>> _waitingTimeouts; // game, turn
    std::vector<com::vornhale::async::AnswerInvitationRequest> _invitationAnswers;
    std::vector<com::vornhale::async::GameOverRequest> _gameOvers;
    std::map<int, std::int64_t> _gameOnScreen; // account -> game it shows
    int _relayed = 0;
    std::int64_t _nextGameId = 1000;
    std::int64_t _clock = 0; // the last chat line's time stamp (ms since 1970)
    TestTlsServer _tls;      // last: its thread stops before the world goes
};

} // namespace asyncclient::test

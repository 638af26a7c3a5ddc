/*
 * Plays the game service for client tests: it loads accounts and games from a text world, then
 * reacts to protobuf requests arriving over a TLS test server. A request enters at _handle, which
 * takes _mutex, and goes by its request number to the handler that knows it. Results leave through
 * _answer, which carries the request's id and obeys the configured behaviours, or through _push,
 * which sends to another account without an id. Apart from _handle, the functions with a leading
 * underscore take no lock and need _mutex held already. The public functions and the turn timers
 * lock it themselves.
 */
#include "FakeGameServer.h"

#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace asyncclient::test {

namespace cva = com::vornhale::async;

namespace {
const char* kEchoPings = "rule { request_number: 777 echo: true }";

// Wraps a value in a Message. The request number is taken from the extension itself, so the number
// and the payload cannot disagree; the handlers below choose by number before they read an
// extension.
template <typename T, typename Ext>
void put(com::vornhale::mm::Message& message, const Ext& extension, const T& value)
{
    message.set_request_number(extension.number());
    *message.MutableExtension(extension) = value;
}
// Lobby lists travel gzip-compressed, as the service sends them.
std::string compressed(const std::string& bytes)
{
    // The inner scope destroys both streams before the string is returned, so nothing still writes
    // into it at that point.
    std::string out;
    {
        google::protobuf::io::StringOutputStream sink(&out);
        google::protobuf::io::GzipOutputStream::Options options;
        options.format = google::protobuf::io::GzipOutputStream::GZIP;
        google::protobuf::io::GzipOutputStream zipped(&sink, options);
        void* chunk = nullptr;
        int size = 0;
        std::size_t done = 0;
        // Next lends a buffer of a size the stream chooses. If it lends 64 bytes and 10 are left
        // to write, n is 10 and BackUp returns 54; without that the unused bytes would be
        // compressed as content. Empty input skips the loop altogether.
        while (done < bytes.size() && zipped.Next(&chunk, &size)) {
            const std::size_t n = std::min(bytes.size() - done, static_cast<std::size_t>(size));
            std::memcpy(chunk, bytes.data() + done, n);
            done += n;
            if (n < static_cast<std::size_t>(size))
                zipped.BackUp(size - static_cast<int>(n));
        }
        // Writes out what the compressor still holds and ends the gzip stream; a reader would
        // otherwise find it cut short.
        zipped.Close();
    }
    return out;
}

// What the lobby's lists and a game's announcements carry of it.
void describe(const cva::StatusReport& game, cva::GameDetails& details)
{
    // Neither the status nor the game data is copied, so a receiver that needs those gets them
    // from a status report or an action request.
    details.set_game_id(game.game_id());
    *details.mutable_players() = game.players();
    *details.mutable_configuration() = game.configuration();
}

// Tells one seat that the game exists (invitedBy 0: a lobby game, no one invited).
com::vornhale::mm::Message gameCreated(const cva::StatusReport& game, int seat, int invitedBy)
{
    // local_player_id differs for each receiver, so callers build one message per seat instead of
    // sending one to the whole game.
    cva::GameCreatedRequest created;
    created.set_local_player_id(seat);
    if (invitedBy)
        created.set_invited_by(invitedBy);
    describe(game, *created.mutable_details());
    com::vornhale::mm::Message message;
    put(message, cva::GameCreatedRequest::game_created_request, created);
    return message;
}

} // namespace

// Fills the working tables from the world text and throws std::invalid_argument if that text does
// not parse. Games, behaviours and buddies are copied out because they change during a test;
// accounts are read from _world directly.
FakeGameServer::FakeGameServer(const std::string& certFile, const std::string& keyFile, const std::string& worldText,
                               unsigned short port)
    : _tls(certFile, keyFile, kEchoPings, port)
{
    if (!google::protobuf::TextFormat::ParseFromString(worldText, &_world))
        throw std::invalid_argument("game server world does not parse");
    for (const auto& game : _world.game()) {
        _games[game.game_id()] = game;
        // Keeps new ids above the loaded ones: with games 3 and 7, _nextGameId ends at 8 or
        // higher, so _newGame cannot overwrite a loaded game.
        _nextGameId = std::max(_nextGameId, game.game_id() + 1);
    }
    // An id listed as open without a matching game is skipped. _sendGameList looks these ids up
    // with operator[], which would create an empty game for an unknown one.
    for (std::int64_t open : _world.open_lobby_game())
        if (_games.count(open))
            _openLobbyGames.insert(open);
    for (const auto& behaviour : _world.behaviour())
        _behaviours[behaviour.request_number()] = behaviour;
    for (const auto& account : _world.account())
        _buddies[account.id()].insert(account.buddy().begin(), account.buddy().end());
    // Installed last, so no request can reach _handle before the tables above are filled.
    _tls.setHandler([this](const Packet& request, std::size_t connection, const TestTlsServer::Reply& reply) {
        _handle(request, connection, reply);
    });
}

// --- plumbing ---

void FakeGameServer::setBehaviour(const Behaviour& behaviour)
{
    // Replaces the whole behaviour for that request number; fields of an earlier one are not
    // merged. The defer flag is read when a request arrives and the other flags when its answer is
    // sent, so a change can affect a request that is already deferred.
    std::lock_guard<std::mutex> lock(_mutex);
    _behaviours[behaviour.request_number()] = behaviour;
}

// Runs the deferred requests first and then sends the held answers. A replayed request whose
// answer is itself held adds to _held before the swap, so one call lets both out. Answers held
// earlier still go ahead of those.
void FakeGameServer::releaseHeld()
{
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<Deferred> deferred;
        // Swapping empties _deferred before the replay. _dispatchFor does not look at the defer
        // flag, so a replayed request is not put back.
        deferred.swap(_deferred);
        // Uses the account noted on arrival, so the request still acts for that player if the
        // connection has signed out or the account has moved to another connection since.
        for (const auto& kept : deferred)
            _dispatchFor(kept.request, kept.accountId, kept.connection);
        held.swap(_held);
    }
    for (const auto& h : held)
        _tls.sendTo(h.connection, h.packet);
}

// From here on new turn timeouts are queued instead of started. Timers that are already running
// are not stopped.
void FakeGameServer::holdTurnTimeouts()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _turnTimeoutsHeld = true;
}

void FakeGameServer::startHeldTurnTimeouts()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Must be cleared before the loop: with the flag still set, _armTurnTimeout would append to
    // _waitingTimeouts while it is being iterated, and would start nothing.
    _turnTimeoutsHeld = false;
    // Each timeout gets its full length counted from now. One whose turn has been played meanwhile
    // still starts, but _turnTimedOut ignores it because the turn index has moved on.
    for (const auto& [gameId, turn] : _waitingTimeouts)
        _armTurnTimeout(gameId, turn);
    _waitingTimeouts.clear();
}

void FakeGameServer::_handle(const Packet& request, std::size_t connection, const TestTlsServer::Reply&)
{
    // Held for the whole request, pushes included, so a test thread cannot read a half-made
    // change. The mutex is not recursive: nothing called from here may use a public function that
    // locks it.
    std::lock_guard<std::mutex> lock(_mutex);
    auto behaviour = _behaviours.find(request.payload().request_number());
    if (behaviour != _behaviours.end() && behaviour->second.defer()) {
        // The request is kept unexecuted, so unlike a held answer it changes no state until
        // releaseHeld.
        _deferred.push_back({connection, _accountOf(connection), request});
        return;
    }
    _dispatch(request, connection);
}

// Sends the reply to a request, shaped by the behaviour set for the request's number, not the
// reply's. The handler has usually changed its state by now, so a dropped or refused answer does
// not undo the work. Pushes do not pass through here and go out at once, even when the answer is
// held.
void FakeGameServer::_answer(std::size_t connection, std::int64_t requestId, int requestNumber, Message message)
{
    Packet packet;
    packet.set_id(requestId);
    auto behaviour = _behaviours.find(requestNumber);
    if (behaviour != _behaviours.end()) {
        const Behaviour& b = behaviour->second;
        // The flags are tried in this order: drop beats everything, refuse changes the content and
        // can be combined with hold or delay, and hold beats delay.
        if (b.drop())
            return;
        if (b.refuse())
            message = _error(b.error(), 0);
        *packet.mutable_payload() = message;
        if (b.hold()) {
            _held.push_back({connection, packet});
            return;
        }
        if (b.delay_ms() > 0) {
            // The packet is captured by value because the local one is gone when the timer fires.
            // The callback touches no shared tables and so takes no lock.
            _tls.runAfter(std::chrono::milliseconds(b.delay_ms()),
                          [this, connection, packet] { _tls.sendTo(connection, packet); });
            return;
        }
    }
    *packet.mutable_payload() = message;
    _tls.sendTo(connection, packet);
}

// Sends an unrequested message over the account's newest connection. Without one the message is
// lost, not queued; the player has to learn of the change by asking later. The packet's id stays
// unset, where an answer carries the id of its request.
void FakeGameServer::_push(int accountId, Message message)
{
    auto at = _connectionByAccount.find(accountId);
    if (at == _connectionByAccount.end())
        return;
    Packet packet;
    *packet.mutable_payload() = std::move(message);
    _tls.sendTo(at->second, packet);
}

// Returns 0 for a connection that has not signed in, and callers treat 0 as no account.
int FakeGameServer::_accountOf(std::size_t connection) const
{
    auto at = _accountByConnection.find(connection);
    return at == _accountByConnection.end() ? 0 : at->second;
}

// Returns a pointer into _world, or null for an unknown id, which callers must test for.
const Account* FakeGameServer::_account(int accountId) const
{
    for (const auto& account : _world.account())
        if (account.id() == accountId)
            return &account;
    return nullptr;
}

// Two numbers identify a player: id is the seat within a game, w_w_w_id the account. Outside a
// game the seat is passed as 0. An id with no account still gives a usable player, named for
// instance "player 12", with the other fields unset.
com::vornhale::Player FakeGameServer::_player(int accountId, int seat) const
{
    com::vornhale::Player player;
    const Account* account = _account(accountId);
    player.set_name(account ? account->name() : "player " + std::to_string(accountId));
    player.set_id(seat);
    player.set_w_w_w_id(accountId);
    if (account) {
        player.set_karma(account->karma());
        player.set_rank_score(account->rank_score());
        player.set_rank(account->rank());
        player.set_nb_games(account->nb_games());
        player.set_language(account->language());
    }
    return player;
}

// A computer player's seat: no account behind it.
com::vornhale::Player FakeGameServer::_computerPlayer(int seat) const
{
    com::vornhale::Player player;
    player.set_name("Computer " + std::to_string(seat));
    player.set_id(seat);
    // No account number stands here, and the is_bot flag below is what makes _pushToPlayers pass
    // over the seat.
    player.set_w_w_w_id(0);
    player.set_is_bot(true);
    return player;
}

FakeGameServer::Message FakeGameServer::_error(cva::ErrorCode code, std::int64_t gameId) const
{
    cva::ErrorRequest error;
    error.set_code(code);
    // A gameId of 0 leaves the field unset, for errors that concern no game.
    if (gameId)
        error.set_game_id(gameId);
    Message message;
    put(message, cva::ErrorRequest::error_request, error);
    return message;
}

// Returns the seat, counted from 1, or 0 when the account does not play in the game; callers use
// that 0 as the test for membership.
int FakeGameServer::_seatOf(const cva::StatusReport& game, int accountId) const
{
    for (const auto& player : game.players())
        if (player.w_w_w_id() == accountId)
            return player.id();
    return 0;
}

// The exception is an account id, not a seat. It is used where that player already gets the same
// news as the answer to his request. Seats marked as bots are skipped, including a player replaced
// after a timeout.
void FakeGameServer::_pushToPlayers(const cva::StatusReport& game, const Message& message, int except)
{
    for (const auto& player : game.players())
        if (player.w_w_w_id() != except && !player.is_bot())
            _push(player.w_w_w_id(), message);
}

// Reaches each account in _lobby, the one whose request caused the message included. Callers
// change _lobby first, so a player who has just left is not told.
void FakeGameServer::_pushToLobby(const Message& message)
{
    for (int id : _lobby)
        _push(id, message);
}

void FakeGameServer::_dispatch(const Packet& request, std::size_t connection)
{
    const int number = request.payload().request_number();
    // Sign-in has to come before the account check, since its connection has no account yet. Other
    // requests from such a connection are ignored without an answer.
    if (number == cva::AsyncAuthRequest::async_auth_request.number()) {
        _signIn(request, connection);
        return;
    }
    const int me = _accountOf(connection);
    if (!me)
        return;
    // Handled here and not in _dispatchFor because signing out concerns this connection, while the
    // handlers there act for an account.
    if (number == cva::AsyncDisconnectRequest::async_disconnect_request.number()) {
        _signOut(connection);
        return;
    }
    _dispatchFor(request, me, connection);
}

// Offers the request to each handler in turn. A handler returns without effect when the number is
// not one of its own, and extension numbers are unique within Message, so at most one acts. A
// number that none knows gets no answer.
void FakeGameServer::_dispatchFor(const Packet& request, int me, std::size_t connection)
{
    // Needed for replayed requests, whose account is 0 if they arrived before the connection
    // signed in.
    if (!me)
        return;
    _handleGames(request, me, connection);
    _handleLobby(request, me, connection);
    _handleChat(request, me, connection);
    _handlePresence(request, me, connection);
    _handleBuddies(request, me, connection);
    _handleInvitations(request, me, connection);
    _handleTurns(request, me, connection);
    _handleInGame(request, me);
}

// --- sign-in ---

void FakeGameServer::_signIn(const Packet& request, std::size_t connection)
{
    const auto& auth = request.payload().GetExtension(cva::AsyncAuthRequest::async_auth_request);
    const Account* found = nullptr;
    for (const auto& account : _world.account()) {
        // A request carrying a session token is matched by token alone; the login name counts only
        // when the token is empty. So an unknown token with a known name is refused. The first
        // matching account in the world wins.
        const bool byToken = !account.token().empty() && account.token() == auth.partner_token().sessiontoken();
        const bool byLogin =
            auth.partner_token().sessiontoken().empty() && !account.login().empty() && account.login() == auth.name();
        if (byToken || byLogin) {
            found = &account;
            break;
        }
    }
    Message message;
    if (!found) {
        cva::AsyncConnectionErrorRequest refused;
        refused.set_code(cva::AsyncConnectionErrorRequest::ACCESS_DENIED);
        put(message, cva::AsyncConnectionErrorRequest::async_connection_error_request, refused);
        _answer(connection, request.id(), request.payload().request_number(), message);
        return;
    }
    // Both maps are set before anything is sent, because _push and the presence messages look up
    // the newest connection. When an account signs in a second time, its pushes move to the new
    // connection, while requests on the old one still count as its own.
    _accountByConnection[connection] = found->id();
    _connectionByAccount[found->id()] = connection;
    cva::AsyncConnectedRequest connected;
    // Derived from the account, so it is the same at each sign-in: account 12 gets 5012.
    connected.mutable_session()->set_id(5000 + found->id());
    *connected.mutable_player() = _player(found->id(), 0);
    put(message, cva::AsyncConnectedRequest::async_connected_request, connected);
    _answer(connection, request.id(), request.payload().request_number(), message);
    // Follows the answer, so the client is sent its sign-in result ahead of any presence news this
    // causes.
    _presenceChanged(found->id(), true);
    _announcePresenceInGamesOf(found->id());
}

void FakeGameServer::_signOut(std::size_t connection)
{
    const int me = _accountOf(connection);
    _accountByConnection.erase(connection);
    // The account signed in again since: the lobby, presence and game screen
    // are the newer connection's now, and the account is still signed in.
    auto current = _connectionByAccount.find(me);
    if (current == _connectionByAccount.end() || current->second != connection)
        return;
    // The tables are cleared before the two announcements. _announceGamePresence looks at
    // _gameOnScreen first, so a leftover entry would report the player as in the game instead of
    // absent. _registrations is kept: after the next sign-in the account only has to subscribe
    // again.
    _connectionByAccount.erase(current);
    _lobby.erase(me);
    _subscribers.erase(me);
    _gameOnScreen.erase(me);
    _presenceChanged(me, false);
    _announcePresenceInGamesOf(me);
}

// --- games: reports and clocks ---

void FakeGameServer::_handleGames(const Packet& request, int me, std::size_t connection)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    Message message;
    if (number == cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request.number()) {
        const auto& ask = payload.GetExtension(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request);
        cva::GameStatusReportRequest answer;
        for (const auto& [id, game] : _games) {
            // Skips games the player has no seat in, and with a game id given also every other
            // game. Asking for 0 means all his games.
            if ((ask.game_id() != 0 && id != ask.game_id()) || !_seatOf(game, me))
                continue;
            auto* report = answer.add_reports();
            *report = game;
            // Works on the copy in the answer; the stored game keeps its data.
            if (ask.summary_data_only())
                report->clear_data();
        }
        // A named game that does not exist and one he does not play in look the same to the
        // player. With id 0 an empty result is a normal answer, not an error.
        if (ask.game_id() != 0 && answer.reports_size() == 0)
            message = _error(cva::UNKNOWN_GAME, ask.game_id());
        else
            put(message, cva::GameStatusReportRequest::game_status_report_request, answer);
    } else if (number == cva::GetClocksRequest::get_clocks_request.number()) {
        const auto& ask = payload.GetExtension(cva::GetClocksRequest::get_clocks_request);
        auto game = _games.find(ask.game_id());
        if (game == _games.end()) {
            message = _error(cva::UNKNOWN_GAME, ask.game_id());
        } else {
            cva::ClocksStatusRequest clocks;
            clocks.set_game_id(ask.game_id());
            *clocks.mutable_clock() = game->second.clock();
            put(message, cva::ClocksStatusRequest::clocks_status_request, clocks);
        }
    } else if (number == cva::GameForfeitRequest::game_forfeit_request.number()) {
        const auto& ask = payload.GetExtension(cva::GameForfeitRequest::game_forfeit_request);
        auto game = _games.find(ask.game_id());
        const int seat = game == _games.end() ? 0 : _seatOf(game->second, me);
        if (!seat) {
            message = _error(cva::UNKNOWN_GAME, ask.game_id());
        } else {
            // Records the seat but leaves status and turn alone. One message serves twice, as the
            // answer to the player who gives up and as a push to the others, which is why the push
            // leaves him out.
            game->second.add_forfeiters(seat);
            cva::GameForfeitedRequest forfeited;
            forfeited.set_game_id(ask.game_id());
            forfeited.set_player_id(seat);
            put(message, cva::GameForfeitedRequest::game_forfeited_request, forfeited);
            _pushToPlayers(game->second, message, me);
        }
    } else {
        return;
    }
    _answer(connection, request.id(), number, message);
}

// --- lobby ---

// A game the asking player opens in seat 1, as he configured it.
template <typename Ask>
cva::StatusReport FakeGameServer::_newGame(const Ask& ask, cva::GameStatus status, int me)
{
    // Takes a fresh id but does not store the game: the caller adds further seats and then puts it
    // into _games. Being a template, it serves lobby games and invitations alike, as both requests
    // carry a configuration and an optional initial state.
    cva::StatusReport game;
    game.set_game_id(_nextGameId++);
    game.set_status(status);
    *game.mutable_configuration() = ask.configuration();
    if (ask.has_initial_state())
        game.set_data(ask.initial_state());
    *game.add_players() = _player(me, 1);
    return game;
}

// Sends the full list to everybody in the lobby, not just the change, so call it after _lobby has
// been updated.
void FakeGameServer::_sendPlayerList()
{
    cva::LobbyPlayerListRequest::PlayerList list;
    for (int id : _lobby) {
        auto* small = list.add_players();
        const com::vornhale::Player player = _player(id, 0);
        small->set_w_w_w_id(id);
        small->set_name(player.name());
        small->set_karma(player.karma());
        small->set_rank_score(player.rank_score());
        small->set_rank(player.rank());
        small->set_nb_games(player.nb_games());
        small->set_language(player.language());
    }
    cva::LobbyPlayerListRequest request;
    request.set_player_list(compressed(list.SerializeAsString()));
    Message message;
    put(message, cva::LobbyPlayerListRequest::lobby_player_list_request, request);
    _pushToLobby(message);
}

// Sends all open games to the lobby. It relies on each id in _openLobbyGames being present in
// _games, so a game must be removed from both together.
void FakeGameServer::_sendGameList()
{
    cva::GameList list;
    for (std::int64_t id : _openLobbyGames)
        describe(_games[id], *list.add_games());
    cva::LobbyGameListRequest request;
    request.set_game_list(compressed(list.SerializeAsString()));
    Message message;
    put(message, cva::LobbyGameListRequest::lobby_game_list_request, request);
    _pushToLobby(message);
}

void FakeGameServer::_handleLobby(const Packet& request, int me, std::size_t connection)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    Message message;
    if (number == cva::EnterLobbyRequest::enter_lobby_request.number()) {
        // The player joins the set before the lists go out, or he would miss them. His answer is
        // sent first, unless a behaviour holds or delays it.
        _lobby.insert(me);
        put(message, cva::LobbyEnteredRequest::lobby_entered_request, cva::LobbyEnteredRequest());
        _answer(connection, request.id(), number, message);
        _sendPlayerList();
        _sendGameList();
    } else if (number == cva::ExitLobbyRequest::exit_lobby_request.number()) {
        _lobby.erase(me);
        put(message, cva::LobbyExitedRequest::lobby_exited_request, cva::LobbyExitedRequest());
        _answer(connection, request.id(), number, message);
        _sendPlayerList();
    } else if (number == cva::LobbyCreateGameRequest::lobby_create_game_request.number()) {
        const auto& ask = payload.GetExtension(cva::LobbyCreateGameRequest::lobby_create_game_request);
        const cva::StatusReport game = _newGame(ask, cva::NOT_STARTED, me);
        _games[game.game_id()] = game;
        // Kept apart from the StatusReport, which is copied out to players in reports.
        _passwords[game.game_id()] = ask.password();
        _openLobbyGames.insert(game.game_id());
        cva::LobbyGameCreatedRequest created;
        describe(game, *created.mutable_game());
        put(message, cva::LobbyGameCreatedRequest::lobby_game_created_request, created);
        _answer(connection, request.id(), number, message);
        _sendGameList();
    } else if (number == cva::LobbyJoinGameRequest::lobby_join_game_request.number()) {
        _lobbyJoin(request, me, connection);
    } else if (number == cva::LobbyLeaveGameRequest::lobby_leave_game_request.number()) {
        // The leaver gets no answer of his own; what he sees of it is the new game list, if he is
        // in the lobby.
        _lobbyLeave(payload.GetExtension(cva::LobbyLeaveGameRequest::lobby_leave_game_request).game_id(), me);
    }
}

// A player leaving an open game frees the seat, and the players still seated hear who left; the last one out
// closes it.
void FakeGameServer::_lobbyLeave(std::int64_t gameId, int me)
{
    auto found = _games.find(gameId);
    if (found == _games.end() || !_openLobbyGames.count(gameId))
        return;
    auto* players = found->second.mutable_players();
    cva::LobbyPlayerLeftGameRequest left;
    // Runs backwards so that removing an entry does not shift one that is still to be checked.
    for (int i = players->size() - 1; i >= 0; --i)
        if (players->Get(i).w_w_w_id() == me) {
            *left.mutable_leaving_player() = players->Get(i);
            // The leaver is out of the game from here on, so the push further down reaches just
            // those who stay. With seats 1, 2 and 3, when seat 1 leaves, 2 becomes 1 and 3 becomes
            // 2.
            players->DeleteSubrange(i, 1);
        }
    // The seats are the players' places in the game: those after the leaver move up one.
    for (int i = 0; i < players->size(); ++i)
        players->Mutable(i)->set_id(i + 1);
    if (players->empty()) {
        // Erased from both tables, so _sendGameList does not bring the game back through
        // operator[]. After this neither found nor players may be used.
        _openLobbyGames.erase(gameId);
        _games.erase(found);
    } else if (left.has_leaving_player()) {
        describe(found->second, *left.mutable_game());
        Message message;
        put(message, cva::LobbyPlayerLeftGameRequest::lobby_player_left_game_request, left);
        _pushToPlayers(found->second, message);
    }
    _sendGameList();
}

void FakeGameServer::_lobbyJoin(const Packet& request, int me, std::size_t connection)
{
    const auto& ask = request.payload().GetExtension(cva::LobbyJoinGameRequest::lobby_join_game_request);
    auto found = _games.find(ask.game_id());
    Message message;
    cva::LobbyJoinDeniedRequest denied;
    denied.set_game_id(ask.game_id());
    // The first matching cause wins: a player already seated who sends a wrong password is told
    // PASSWORD_MISMATCH, not PLAYER_DUPLICATE. The presence of a cause is what marks the join as
    // denied below.
    if (found == _games.end() || !_openLobbyGames.count(ask.game_id()))
        denied.set_cause(cva::LobbyJoinDeniedRequest::UNKNOWN_GAME);
    else if (_passwords[ask.game_id()] != ask.password())
        denied.set_cause(cva::LobbyJoinDeniedRequest::PASSWORD_MISMATCH);
    else if (_seatOf(found->second, me))
        denied.set_cause(cva::LobbyJoinDeniedRequest::PLAYER_DUPLICATE);
    if (denied.has_cause()) {
        put(message, cva::LobbyJoinDeniedRequest::lobby_join_denied_request, denied);
        _answer(connection, request.id(), request.payload().request_number(), message);
        return;
    }
    cva::StatusReport& game = found->second;
    // The next number is free because _lobbyLeave closes the gaps in the seats. Without that
    // renumbering two players could share a seat.
    const int seat = game.players_size() + 1;
    *game.add_players() = _player(me, seat);
    cva::LobbyNewPlayerRequest joined;
    describe(game, *joined.mutable_game());
    joined.set_joining_player(seat);
    put(message, cva::LobbyNewPlayerRequest::lobby_new_player_request, joined);
    _answer(connection, request.id(), request.payload().request_number(), message);
    _pushToPlayers(game, message, me);
    _sendGameList();
    // A game needs at least two seats, also when max_players is unset and reads 0. With
    // max_players 4, the join that makes three players returns below and the fourth starts the
    // game.
    const int seats = std::max(2, game.configuration().max_players());
    if (game.players_size() < seats)
        return;
    // Full: the game starts and every seat hears of it.
    _openLobbyGames.erase(game.game_id());
    _sendGameList();
    game.set_status(cva::IN_PROGRESS);
    // Play opens with seat 1, the player who has been in the game longest. turn_id and
    // active_player are changed together here and after each commit.
    game.set_turn_id(1);
    game.set_active_player(1);
    for (const auto& player : game.players())
        _push(player.w_w_w_id(), gameCreated(game, player.id(), 0));
    // Comes after the game-created pushes, so seat 1 is told of the game before it is asked to
    // play in it.
    _startTurn(game.game_id());
}

// --- chat ---

void FakeGameServer::_handleChat(const Packet& request, int me, std::size_t connection)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    if (number == cva::MulticastChatRequest::multicast_chat_request.number()) {
        const auto& said = payload.GetExtension(cva::MulticastChatRequest::multicast_chat_request);
        // Room 0 is the lobby; any other room is the game with that id. A line said in a game
        // needs a seat there and is otherwise dropped without an answer.
        const std::int64_t room = said.game_id();
        auto game = _games.find(room);
        const int seat = game == _games.end() ? 0 : _seatOf(game->second, me);
        if (room != 0 && !seat)
            return;
        const com::vornhale::Player sender = _player(me, seat);
        cva::ChatHistoryEntry entry;
        entry.set_from(sender.name());
        entry.set_text(said.text());
        // In a game this is the seat, in the lobby the account id, because lobby players have no
        // seats.
        entry.set_player_id(room ? seat : me);
        // The time it was said, and later than the line before, so the history keeps its order.
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // Keeps the stamps strictly rising even when two lines fall in one millisecond or the
        // system clock steps back. After 1000, a line at 1000 or at 900 gets 1001, and one at 1500
        // gets 1500. The counter is shared by all rooms.
        _clock = std::max(now, _clock + 1);
        entry.set_timestamp(_clock);
        _chats[room].push_back(entry);
        cva::ClientChatRequest heard;
        if (room)
            heard.set_game_id(room);
        heard.set_text(said.text());
        *heard.mutable_sender() = sender;
        // There is no answer to the request itself. The speaker gets his own line back through the
        // same push as the others.
        Message message;
        put(message, cva::ClientChatRequest::client_chat_request, heard);
        if (room)
            _pushToPlayers(game->second, message);
        else
            _pushToLobby(message);
    } else if (number == cva::GetChatHistoryRequest::get_chat_history_request.number()) {
        const auto& ask = payload.GetExtension(cva::GetChatHistoryRequest::get_chat_history_request);
        Message message;
        // The lobby's history is given only to players who are in the lobby at that moment.
        if (ask.game_id() == 0 && !_lobby.count(me)) {
            message = _error(cva::PLAYER_NOT_IN_LOBBY, 0);
        } else {
            cva::ClientChatHistoryRequest history;
            if (ask.game_id())
                history.set_game_id(ask.game_id());
            // A room without any lines gives an empty history, not an error; operator[] merely
            // adds an empty entry for it.
            for (const auto& entry : _chats[ask.game_id()])
                *history.add_entry() = entry;
            put(message, cva::ClientChatHistoryRequest::client_chat_history_request, history);
        }
        _answer(connection, request.id(), number, message);
    }
}

// --- presence and buddies ---

void FakeGameServer::_presenceChanged(int accountId, bool connected)
{
    cva::AsyncBuddyPresencePartialUpdateRequest update;
    if (connected)
        update.add_present(accountId);
    else
        update.add_absent(accountId);
    Message message;
    put(message, cva::AsyncBuddyPresencePartialUpdateRequest::async_buddy_presence_partial_update_request, update);
    for (int subscriber : _subscribers)
        if (subscriber != accountId && _registrations[subscriber].count(accountId))
            _push(subscriber, message);
}

void FakeGameServer::_handlePresence(const Packet& request, int me, std::size_t)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    if (number == cva::SubscribePresenceServiceRequest::subscribe_presence_service_request.number()) {
        // Turns the pushes on but sends nothing yet. The current state of registered ids comes
        // with a registration, so a client that registers first and subscribes afterwards hears
        // just later changes.
        _subscribers.insert(me);
    } else if (number == cva::UnsubscribePresenceServiceRequest::unsubscribe_presence_service_request.number()) {
        _subscribers.erase(me);
    } else if (number == cva::RegisterPresenceRequest::register_presence_request.number()) {
        const auto& ids = payload.GetExtension(cva::RegisterPresenceRequest::register_presence_request).player_ids();
        cva::AsyncBuddyPresencePartialUpdateRequest update;
        for (int id : ids) {
            // Remembered even while the player is not subscribed, so the registration takes effect
            // once he is.
            _registrations[me].insert(id);
            if (_connectionByAccount.count(id))
                update.add_present(id);
            else
                update.add_absent(id);
        }
        if (_subscribers.count(me)) {
            Message message;
            put(message, cva::AsyncBuddyPresencePartialUpdateRequest::async_buddy_presence_partial_update_request,
                update);
            _push(me, message);
        }
    } else if (number == cva::UnregisterPresenceRequest::unregister_presence_request.number()) {
        for (int id : payload.GetExtension(cva::UnregisterPresenceRequest::unregister_presence_request).player_ids())
            _registrations[me].erase(id);
    }
}

void FakeGameServer::_handleBuddies(const Packet& request, int me, std::size_t connection)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    Message message;
    if (number == cva::AsyncBuddyListRequest::async_buddy_list_request.number()) {
        cva::AsyncBuddyListContentRequest content;
        auto* list = content.mutable_buddies();
        for (int id : _buddies[me]) {
            // Buddies and players are added in step, one of each per id. The present list holds
            // connected ids only, so its positions do not match the other two.
            list->add_buddy()->set_player_id(id);
            *list->add_player() = _player(id, 0);
            if (_connectionByAccount.count(id))
                list->add_present(id);
        }
        put(message, cva::AsyncBuddyListContentRequest::async_buddy_list_content_request, content);
    } else if (number == cva::AsyncBuddyManagementRequest::async_buddy_management_request.number()) {
        const auto& change = payload.GetExtension(cva::AsyncBuddyManagementRequest::async_buddy_management_request);
        const int id = change.buddy().player_id();
        // Checked for additions and removals alike. Changes are one-sided: adding 12 to my list
        // does not put me on the list of 12. They live in _buddies and leave _world as loaded.
        if (!_account(id)) {
            message = _error(cva::UNKNOWN_PLAYER, 0);
        } else if (change.operation() == cva::AsyncBuddyManagementRequest::ADD) {
            _buddies[me].insert(id);
            cva::AsyncBuddyAddedRequest added;
            *added.mutable_added_buddy() = _player(id, 0);
            put(message, cva::AsyncBuddyAddedRequest::async_buddy_added_request, added);
        } else {
            _buddies[me].erase(id);
            cva::AsyncBuddyRemovedRequest removed;
            *removed.mutable_removed_buddy() = change.buddy();
            put(message, cva::AsyncBuddyRemovedRequest::async_buddy_removed_request, removed);
        }
    } else {
        return;
    }
    _answer(connection, request.id(), number, message);
}

// --- invitations ---

void FakeGameServer::_handleInvitations(const Packet& request, int me, std::size_t connection)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    if (number == cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number()) {
        const auto& ask = payload.GetExtension(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request);
        cva::StatusReport game = _newGame(ask, cva::WAITING_INVITATION, me);
        // Seats follow the order of the friends, and a friend id of 0 asks for a computer player.
        // For friends 12 and 0, account 12 gets seat 2 and "Computer 3" seat 3. The right side of
        // an assignment is evaluated first, so players_size() does not yet count the seat being
        // added.
        for (int friendId : ask.friends())
            *game.add_players() =
                friendId == 0 ? _computerPlayer(game.players_size() + 1) : _player(friendId, game.players_size() + 1);
        auto* invitation = game.mutable_invitation();
        // A seat, not an account: _newGame puts the inviter in seat 1.
        invitation->set_invited_by(1);
        // The inviter and the computer players are in from the start.
        for (const auto& player : game.players()) {
            if (player.id() != 1 && !player.is_bot())
                continue;
            auto* confirmation = invitation->add_confirmation();
            confirmation->set_player_id(player.id());
            confirmation->set_accepted(true);
        }
        _games[game.game_id()] = game;
        for (const auto& player : game.players()) {
            // The inviter receives his message as the answer to the request, the friends theirs as
            // a push. A friend who is offline misses the push but has his seat, so the game shows
            // up when he asks for his reports.
            const Message message = gameCreated(game, player.id(), 1);
            if (player.w_w_w_id() == me)
                _answer(connection, request.id(), number, message);
            else
                _push(player.w_w_w_id(), message);
        }
    } else if (number == cva::AnswerInvitationRequest::answer_invitation_request.number()) {
        const auto& answer = payload.GetExtension(cva::AnswerInvitationRequest::answer_invitation_request);
        // Recorded before any check, so a test also sees answers to games that are unknown or no
        // longer waiting.
        _invitationAnswers.push_back(answer);
        auto found = _games.find(answer.game_id());
        const int seat = found == _games.end() ? 0 : _seatOf(found->second, me);
        // Once the game has started or been aborted, further answers change nothing.
        if (!seat || found->second.status() != cva::WAITING_INVITATION)
            return;
        cva::StatusReport& game = found->second;
        auto* confirmation = game.mutable_invitation()->add_confirmation();
        confirmation->set_player_id(seat);
        confirmation->set_accepted(answer.accept());
        cva::InvitationAnsweredRequest answered;
        answered.set_game_id(game.game_id());
        answered.set_accept(answer.accept());
        *answered.mutable_invitee() = _player(me, seat);
        Message message;
        put(message, cva::InvitationAnsweredRequest::invitation_answered_request, answered);
        _pushToPlayers(game, message, me);
        // One refusal ends the game for everyone; the others have been told by the push above.
        if (!answer.accept()) {
            game.set_status(cva::ABORTED);
            return;
        }
        // Starts when there are as many confirmations as seats. With an inviter, one friend and
        // one computer player, two are there from the beginning and the friend's yes makes three.
        if (game.invitation().confirmation_size() < game.players_size())
            return;
        game.set_status(cva::IN_PROGRESS);
        game.set_turn_id(1);
        game.set_active_player(1);
        _startTurn(game.game_id());
    }
}

// --- turns ---

void FakeGameServer::_handleTurns(const Packet& request, int me, std::size_t connection)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    if (number != cva::CommitActionRequest::commit_action_request.number())
        return;
    const auto& commit = payload.GetExtension(cva::CommitActionRequest::commit_action_request);
    auto found = _games.find(commit.game_id());
    Message message;
    if (found == _games.end()) {
        message = _error(cva::UNKNOWN_GAME, commit.game_id());
    } else if (found->second.turn_id() != _seatOf(found->second, me)) {
        message = _error(cva::NOT_YOUR_TURN, commit.game_id());
    } else {
        cva::StatusReport& game = found->second;
        // The server does not interpret the move: it stores the state the client computed and
        // passes it on to the next player.
        game.set_data(commit.next_state());
        // Moving the index also disarms the timeout of the turn just played, which compares its
        // own index with this one.
        game.set_turn_index(game.turn_index() + 1);
        // The client may name the next seat; only the first one named is used. Otherwise the turn
        // goes round: with three players seat 2 gives 2 % 3 + 1 = 3, and seat 3 gives 3 % 3 + 1 =
        // 1.
        game.set_turn_id(commit.next_player_ids_size() ? commit.next_player_ids(0)
                                                       : game.turn_id() % game.players_size() + 1);
        game.set_active_player(game.turn_id());
        if (commit.has_next_summary_data())
            game.set_summary_data(commit.next_summary_data());
        cva::ActionCommitedRequest committed;
        committed.set_game_id(game.game_id());
        committed.set_turn_index(game.turn_index());
        put(message, cva::ActionCommitedRequest::action_commited_request, committed);
        // Sent before _startTurn, so a player who is also next has his commit confirmed ahead of
        // the new request, provided no behaviour holds or delays the answer.
        _answer(connection, request.id(), number, message);
        _startTurn(game.game_id());
        return;
    }
    _answer(connection, request.id(), number, message);
}

// Asks the seat in turn_id to play and arms its timeout. The game must exist and have its new
// turn_id, data and turn_index already, since all three go into the message.
void FakeGameServer::_startTurn(std::int64_t gameId)
{
    cva::StatusReport& game = _games[gameId];
    cva::ActionRequiredRequest required;
    required.set_game_id(gameId);
    required.set_state(game.data());
    *required.mutable_players() = game.players();
    required.add_next_player_ids(game.turn_id());
    // Announces the index the turn will have once committed. At index 0 the player is asked for
    // turn 1, and his commit is then confirmed with 1. The timeout below uses the stored index, 0
    // in this example.
    required.set_turn_index(game.turn_index() + 1);
    Message message;
    put(message, cva::ActionRequiredRequest::action_required_request, required);
    for (const auto& player : game.players())
        if (player.id() == game.turn_id())
            _push(player.w_w_w_id(), message);
    // A timeout of 0 or less, as when the world sets none, lets turns last for ever.
    if (_world.turn_timeout_ms() <= 0)
        return;
    _armTurnTimeout(gameId, game.turn_index());
}

void FakeGameServer::_armTurnTimeout(std::int64_t gameId, int turn)
{
    if (_turnTimeoutsHeld) {
        _waitingTimeouts.emplace_back(gameId, turn);
        return;
    }
    // Captures the id and the index, not the game, which may be gone by then. The callback runs
    // later, outside _handle, so it takes the lock that _turnTimedOut needs.
    _tls.runAfter(std::chrono::milliseconds(_world.turn_timeout_ms()), [this, gameId, turn] {
        std::lock_guard<std::mutex> lock(_mutex);
        _turnTimedOut(gameId, turn);
    });
}

void FakeGameServer::_turnTimedOut(std::int64_t gameId, int turn)
{
    auto found = _games.find(gameId);
    // Timers are not cancelled, so one that comes too late must be recognised here. A timer armed
    // at index 3 does nothing after a commit has moved the game to 4, nor when the game is over or
    // removed.
    if (found == _games.end() || found->second.status() != cva::IN_PROGRESS || found->second.turn_index() != turn)
        return;
    cva::StatusReport& game = found->second;
    const int seat = game.turn_id();
    game.add_timed_out_players(seat);
    // Everyone hears of it, the replaced player too (before it counts as a bot).
    const cva::StatusReport before = game;
    for (auto& player : *game.mutable_players())
        if (player.id() == seat)
            player.set_is_bot(true);
    cva::PlayerReplacedRequest replaced;
    replaced.set_game_id(gameId);
    replaced.set_player_id(seat);
    replaced.set_become_robot(true);
    replaced.set_status(cva::PlayerTimeoutRequest::TIMEOUT);
    Message message;
    put(message, cva::PlayerReplacedRequest::player_replaced_request, replaced);
    _pushToPlayers(before, message);
}

// --- multicasts and game overs ---

void FakeGameServer::_handleInGame(const Packet& request, int me)
{
    const auto& payload = request.payload();
    const int number = payload.request_number();
    if (number == cva::SwitchedToGameRequest::switched_to_game_request.number()) {
        _switchedToGame(me, payload.GetExtension(cva::SwitchedToGameRequest::switched_to_game_request).game_id());
    } else if (number == cva::MulticastDataRequest::multicast_data_request.number()) {
        const auto& multicast = payload.GetExtension(cva::MulticastDataRequest::multicast_data_request);
        auto found = _games.find(multicast.game_id());
        if (found == _games.end() || !_seatOf(found->second, me))
            return;
        cva::ClientDataRequest data;
        data.set_game_id(multicast.game_id());
        data.set_data(multicast.data());
        *data.mutable_sender() = _player(me, _seatOf(found->second, me));
        Message message;
        put(message, cva::ClientDataRequest::client_data_request, data);
        // Recipients are named by seat. The sender and computer players are passed over even when
        // named.
        for (int seat : multicast.recipient_ids())
            for (const auto& player : found->second.players())
                if (player.id() == seat && player.w_w_w_id() != me && !player.is_bot()) {
                    _push(player.w_w_w_id(), message);
                    // Counts each recipient a message was meant for, also one who is offline and
                    // whose push goes nowhere.
                    ++_relayed;
                }
    } else if (number == cva::GameOverRequest::game_over_request.number()) {
        const auto& over = payload.GetExtension(cva::GameOverRequest::game_over_request);
        auto found = _games.find(over.game_id());
        if (found == _games.end() || !_seatOf(found->second, me))
            return;
        // Each player's report is kept, so a game can appear more than once. If several bring
        // data, the last one's stays in the game.
        _gameOvers.push_back(over);
        found->second.set_status(cva::OVER);
        if (over.has_data())
            found->second.set_data(over.data());
    }
}

void FakeGameServer::_switchedToGame(int me, std::int64_t gameId)
{
    auto before = _gameOnScreen.find(me);
    const std::int64_t previous = before == _gameOnScreen.end() ? 0 : before->second;
    // A game id of 0 means the player is looking at no game. The map is updated before the
    // announcements because they read it.
    if (gameId)
        _gameOnScreen[me] = gameId;
    else
        _gameOnScreen.erase(me);
    // Both games have something to tell: going from 7 to 9 announces 7, which he left, and 9,
    // which he entered. Going from 7 to 0 announces 7 alone.
    for (std::int64_t game : {previous, gameId})
        if (game)
            _announceGamePresence(game);
}

// Puts each seat in exactly one of three lists and sends the result to the game's players. Having
// this game on screen comes before merely being connected, and the rest are absent. The lists hold
// seats, not accounts.
void FakeGameServer::_announceGamePresence(std::int64_t gameId)
{
    auto found = _games.find(gameId);
    if (found == _games.end())
        return;
    cva::PlayerPresenceUpdateRequest update;
    update.set_game_id(gameId);
    for (const auto& player : found->second.players()) {
        const int account = player.w_w_w_id();
        auto screen = _gameOnScreen.find(account);
        if (screen != _gameOnScreen.end() && screen->second == gameId)
            update.add_in_game(player.id());
        else if (_connectionByAccount.count(account))
            update.add_present(player.id());
        else
            update.add_absent(player.id());
    }
    Message message;
    put(message, cva::PlayerPresenceUpdateRequest::player_presence_update_request, update);
    _pushToPlayers(found->second, message);
}

// Visits the games the account has a seat in. _announceGamePresence does not add or remove games,
// so the loop over _games stays valid.
void FakeGameServer::_announcePresenceInGamesOf(int accountId)
{
    for (const auto& [id, game] : _games)
        if (_seatOf(game, accountId))
            _announceGamePresence(id);
}

// --- accessors ---

std::vector<cva::AnswerInvitationRequest> FakeGameServer::invitationAnswers() const
{
    // Like the other accessors, returns a copy made under the lock, so a test can look at it while
    // the server goes on working.
    std::lock_guard<std::mutex> lock(_mutex);
    return _invitationAnswers;
}

std::set<int> FakeGameServer::registeredBy(int accountId) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Uses find because a const function cannot insert; an account that registered nobody gives an
    // empty set.
    auto at = _registrations.find(accountId);
    return at == _registrations.end() ? std::set<int>() : at->second;
}

std::set<int> FakeGameServer::lobbyMembers() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lobby;
}

std::set<std::int64_t> FakeGameServer::openLobbyGames() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _openLobbyGames;
}

// Returns false and leaves out untouched when there is no such game, for instance after the last
// player left an open one.
bool FakeGameServer::game(std::int64_t gameId, cva::StatusReport& out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto at = _games.find(gameId);
    if (at == _games.end())
        return false;
    out = at->second;
    return true;
}

std::vector<cva::ChatHistoryEntry> FakeGameServer::chatHistory(std::int64_t room) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Room 0 gives the lobby's lines; a room where nothing was said gives an empty list.
    auto at = _chats.find(room);
    return at == _chats.end() ? std::vector<cva::ChatHistoryEntry>() : at->second;
}

} // namespace asyncclient::test

namespace asyncclient::test {

std::vector<cva::GameOverRequest> FakeGameServer::gameOvers() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _gameOvers;
}

int FakeGameServer::relayedMulticasts() const
{
    // The count covers the whole life of the server and all games together, so a test interested
    // in one step compares it before and after.
    std::lock_guard<std::mutex> lock(_mutex);
    return _relayed;
}

} // namespace asyncclient::test

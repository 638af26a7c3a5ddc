#pragma once
// A small online game service for the engine tests, on top of the test TLS
// server: seat i is the i-th client to connect (account 100 + i); it signs
// clients in, echoes pings, relays multicasts to their recipients, stores
// each commit and hands the turn on (ActionRequired to the next seat's
// client, or, for a seat it dropped, a player time-out to the next live
// client so that it hosts a computer player there), and records game-over
// reports. All of it runs on the server's own thread.
#include "TestTlsServer.h"

#include <testsupport/TestCertificates.h>

#include <async.pb.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace asyncengine_test {

namespace cva = com::vornhale::async;
using asyncclient::test::TestTlsServer;

inline const testsupport::TestCertificates& certificates()
{
    static testsupport::TestCertificates made;
    return made;
}

class OnlineGameServer {
public:
    static constexpr std::int64_t kGameId = 55;

    explicit OnlineGameServer(int seats, std::string rules = "")
        : _seats(seats), _server(certificates().serverCert(), certificates().serverKey(),
                                 rules + "rule { request_number: 777 echo: true }")
    {
        _server.setHandler([this](const cva::Packet& request, std::size_t connection,
                                  const TestTlsServer::Reply& reply) { _onRequest(request, connection, reply); });
    }

    TestTlsServer& tls() { return _server; }
    unsigned short port() const { return _server.port(); }

    // The seat is dropped right after its n-th commit that passes the turn.
    void dropSeatAfterCommits(int seat, int commits)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _dropSeat = seat;
        _dropAfter = commits;
    }
    // Asks seat 0 to start the game.
    void startGame() { _server.sendTo(0, actionRequired(std::string())); }

    std::string lastState()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _state;
    }
    std::vector<std::string> gameOvers()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _gameOvers;
    }
    int commits()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _commits;
    }
    int hotSwaps()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _hotSwaps;
    }
    std::string relayed()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string text;
        for (const auto& [seat, n] : _relayed)
            text += " " + std::to_string(seat) + ":" + std::to_string(n);
        return text;
    }
    bool dropped(int seat)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _dropped.count(seat) != 0;
    }

    cva::Packet actionRequired(const std::string& state) const
    {
        cva::Packet packet;
        packet.mutable_payload()->set_request_number(500);
        auto* m = packet.mutable_payload()->MutableExtension(cva::ActionRequiredRequest::action_required_request);
        m->set_game_id(kGameId);
        if (!state.empty())
            m->set_state(state);
        addPlayers(*m->mutable_players());
        return packet;
    }
    void addPlayers(google::protobuf::RepeatedPtrField<com::vornhale::Player>& players) const
    {
        for (int seat = 0; seat < _seats; ++seat) {
            auto* p = players.Add();
            p->set_name("player" + std::to_string(seat));
            p->set_id(seat + 1);
            p->set_w_w_w_id(100 + seat);
        }
    }

private:
    void _onRequest(const cva::Packet& request, std::size_t connection, const TestTlsServer::Reply& reply)
    {
        const auto& envelope = request.payload();
        const int seat = static_cast<int>(connection);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_dropped.count(seat))
                return; // a dropped client is no longer heard
        }
        cva::Packet answer;
        answer.set_id(request.id());
        auto* out = answer.mutable_payload();
        switch (envelope.request_number()) {
        case 400: {
            out->set_request_number(406);
            auto* connected = out->MutableExtension(cva::AsyncConnectedRequest::async_connected_request);
            connected->mutable_session()->set_id(1000 + seat);
            connected->mutable_player()->set_name("player" + std::to_string(seat));
            connected->mutable_player()->set_id(1);
            connected->mutable_player()->set_w_w_w_id(100 + seat);
            reply(answer);
            break;
        }
        case 502:
            _relay(envelope.GetExtension(cva::MulticastDataRequest::multicast_data_request));
            break;
        case 501: {
            out->set_request_number(523);
            out->MutableExtension(cva::ActionCommitedRequest::action_commited_request)->set_game_id(kGameId);
            reply(answer);
            _onCommit(seat, envelope.GetExtension(cva::CommitActionRequest::commit_action_request));
            break;
        }
        case 507: {
            std::lock_guard<std::mutex> lock(_mutex);
            _gameOvers.push_back(envelope.GetExtension(cva::GameOverRequest::game_over_request).data());
            break;
        }
        default:
            break;
        }
    }

    void _relay(const cva::MulticastDataRequest& multicast)
    {
        cva::Packet packet;
        packet.mutable_payload()->set_request_number(503);
        auto* data = packet.mutable_payload()->MutableExtension(cva::ClientDataRequest::client_data_request);
        data->set_game_id(multicast.game_id());
        data->set_data(multicast.data());
        for (int id : multicast.recipient_ids()) {
            std::lock_guard<std::mutex> lock(_mutex);
            if (id >= 1 && id <= _seats && !_dropped.count(id - 1)) {
                _server.sendTo(static_cast<std::size_t>(id - 1), packet);
                _relayed[id - 1]++;
            }
        }
    }

    void _onCommit(int connection, const cva::CommitActionRequest& commit)
    {
        const int actingSeat = commit.player_id() - 1;
        const int next = commit.next_player_ids_size() ? commit.next_player_ids(0) - 1 : -1;
        std::unique_lock<std::mutex> lock(_mutex);
        _state = commit.next_state();
        ++_commits;
        if (next < 0 || next >= _seats)
            return;
        if (actingSeat == _dropSeat && connection == _dropSeat && next != actingSeat && --_dropAfter == 0)
            _dropped.insert(_dropSeat);
        if (!_dropped.count(next)) {
            lock.unlock();
            _server.sendTo(static_cast<std::size_t>(next), actionRequired(commit.next_state()));
            return;
        }
        // The next live seat hosts a computer player for the dropped one.
        int host = (next + 1) % _seats;
        while (_dropped.count(host))
            host = (host + 1) % _seats;
        ++_hotSwaps;
        lock.unlock();
        cva::Packet packet;
        packet.mutable_payload()->set_request_number(504);
        auto* timeout = packet.mutable_payload()->MutableExtension(cva::PlayerTimeoutRequest::player_timeout_request);
        timeout->set_game_id(kGameId);
        timeout->set_offender_id(next + 1);
        timeout->set_state(commit.next_state());
        addPlayers(*timeout->mutable_players());
        _server.sendTo(static_cast<std::size_t>(host), packet);
    }

    int _seats;
    std::mutex _mutex;
    std::string _state;
    std::vector<std::string> _gameOvers;
    std::set<int> _dropped;
    int _dropSeat = -1;
    int _dropAfter = 0;
    int _commits = 0;
    int _hotSwaps = 0;
    std::map<int, int> _relayed;
    // Last, so that it is destroyed first: its thread runs _onRequest on the members above.
    TestTlsServer _server;
};

} // namespace asyncengine_test
